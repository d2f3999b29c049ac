// Routes over the atlas's map, for the page: the map's compact form read
// back (tools/atlas/AtlasMapCode.h says how it is written), and from any
// home sector the distances and the routes to and from each bubble, the
// same as zarnook-atlas gives in its JSON (tools/atlas/AtlasRoutes.h):
//
//  - a distance is the fewest warps from home, warps followed in their
//    direction only;
//  - of several shortest routes from A to B, the one chosen is the
//    smallest in dictionary order of its sectors read from A;
//  - a bubble's route leads from home to its nearest entrance (of equally
//    near ones the lowest-numbered), its way back from that entrance home;
//  - a route's one-way steps are named by the sectors they leave.
//
// Loaded as a classic script it defines AtlasRoutes; under Node.js it is a
// CommonJS module with the same functions.
"use strict";
(function (exports) {
  const SYMBOLS =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
  const VALUE = new Int8Array(128).fill(-1);
  for (let i = 0; i < SYMBOLS.length; ++i) VALUE[SYMBOLS.charCodeAt(i)] = i;
  const EXPLORED = 8;
  const UNREACHABLE = -1;

  function symbol(code, at) {
    const value = at < code.length ? VALUE[code.charCodeAt(at)] : -1;
    if (value === undefined || value < 0)
      throw new Error("map code: bad symbol at " + at);
    return value;
  }

  // The map: sector s (1 to universe) warps to targets[first[s]] up to
  // targets[first[s + 1] - 1], lowest first; explored[s] is 1 or 0.
  function decodeMap(code) {
    let universe = 0;
    let warps = 0;
    for (let at = 0; at < code.length; ++universe) {
      const count = symbol(code, at) & 7;
      if (count > 6) throw new Error("map code: more than six warps at " + at);
      warps += count;
      at += 1 + 3 * count;
    }
    const first = new Uint32Array(universe + 2);
    const targets = new Uint16Array(warps);
    const explored = new Uint8Array(universe + 1);
    let at = 0;
    let next = 0;
    for (let s = 1; s <= universe; ++s) {
      const head = symbol(code, at++);
      explored[s] = head & EXPLORED ? 1 : 0;
      first[s] = next;
      for (let k = head & 7; k > 0; --k, at += 3)
        targets[next++] =
          (symbol(code, at) << 12) | (symbol(code, at + 1) << 6) | symbol(code, at + 2);
    }
    first[universe + 1] = next;
    return { universe, first, targets, explored, reverse: null };
  }

  function hasWarp(map, from, to) {
    for (let k = map.first[from]; k < map.first[from + 1]; ++k)
      if (map.targets[k] === to) return true;
    return false;
  }

  // The warps reversed, made once per map: sources of the warps into s.
  function reversed(map) {
    if (map.reverse) return map.reverse;
    const first = new Uint32Array(map.universe + 2);
    for (let k = 0; k < map.targets.length; ++k) ++first[map.targets[k] + 1];
    for (let s = 1; s <= map.universe + 1; ++s) first[s] += first[s - 1];
    const fill = first.slice();
    const sources = new Uint16Array(map.targets.length);
    for (let s = 1; s <= map.universe; ++s)
      for (let k = map.first[s]; k < map.first[s + 1]; ++k)
        sources[fill[map.targets[k]]++] = s;
    map.reverse = { first, targets: sources };
    return map.reverse;
  }

  // Breadth-first from `home` over `warps` ({first, targets}); with
  // `parent`, each sector keeps the first sector that reaches it. Since the
  // targets are lowest first, the sectors at each distance leave the queue
  // in the dictionary order of their routes, and the first parent ends the
  // smallest route.
  function breadthFirst(warps, universe, home, parent) {
    const distance = new Int32Array(universe + 1).fill(UNREACHABLE);
    const queue = new Uint16Array(universe);
    let head = 0;
    let tail = 0;
    distance[home] = 0;
    queue[tail++] = home;
    while (head < tail) {
      const at = queue[head++];
      for (let k = warps.first[at]; k < warps.first[at + 1]; ++k) {
        const next = warps.targets[k];
        if (distance[next] !== UNREACHABLE) continue;
        distance[next] = distance[at] + 1;
        if (parent) parent[next] = at;
        queue[tail++] = next;
      }
    }
    return distance;
  }

  // Everything needed for routes from and to `home`: two searches.
  function searchHome(map, home) {
    const parent = new Uint16Array(map.universe + 1);
    return {
      map,
      home,
      fromHome: breadthFirst(map, map.universe, home, parent),
      parent,
      toHome: breadthFirst(reversed(map), map.universe, home, null),
    };
  }

  function routeFromHome(search, to) {
    if (search.fromHome[to] === UNREACHABLE) return null;
    const route = new Array(search.fromHome[to] + 1);
    for (let i = route.length - 1; i >= 0; --i, to = search.parent[to]) route[i] = to;
    return route;
  }

  // Each step to the lowest-numbered sector one warp nearer home.
  function routeToHome(search, from) {
    const { map, toHome } = search;
    if (toHome[from] === UNREACHABLE) return null;
    const route = [from];
    for (let at = from; at !== search.home; route.push(at)) {
      for (let k = map.first[at]; k < map.first[at + 1]; ++k)
        if (toHome[map.targets[k]] === toHome[at] - 1) {
          at = map.targets[k];
          break;
        }
    }
    return route;
  }

  function oneWaySteps(map, route) {
    if (!route) return null;
    const from = [];
    for (let i = 1; i < route.length; ++i)
      if (!hasWarp(map, route[i], route[i - 1])) from.push(route[i - 1]);
    return from;
  }

  // For each bubble, given by its entrances, what the JSON gives:
  // {distance, route, routeOneWay, routeBack, routeBackOneWay}, null where
  // there is none.
  function bubbleRoutes(search, bubbles) {
    return bubbles.map((entrances) => {
      let nearest = 0;
      for (const e of entrances) {
        const d = e <= search.map.universe ? search.fromHome[e] : UNREACHABLE;
        if (d === UNREACHABLE) continue;
        const best = nearest ? search.fromHome[nearest] : UNREACHABLE;
        if (!nearest || d < best || (d === best && e < nearest)) nearest = e;
      }
      if (!nearest)
        return { distance: null, route: null, routeOneWay: null, routeBack: null,
                 routeBackOneWay: null };
      const route = routeFromHome(search, nearest);
      const routeBack = routeToHome(search, nearest);
      return {
        distance: search.fromHome[nearest],
        route,
        routeOneWay: oneWaySteps(search.map, route),
        routeBack,
        routeBackOneWay: oneWaySteps(search.map, routeBack),
      };
    });
  }

  Object.assign(exports, {
    decodeMap, searchHome, routeFromHome, routeToHome, bubbleRoutes, UNREACHABLE,
  });
})(typeof module === "object" && module.exports ? module.exports
                                                 : (globalThis.AtlasRoutes = {}));
