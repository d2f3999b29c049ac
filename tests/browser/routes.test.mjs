// The page's route finder (tools/atlas/page/routes.js) against
// zarnook-atlas: the map's compact form written by the program
// (tests/support/MapCodeTool.cpp) and read back by the script gives, from
// several homes, exactly the distances, routes, ways back and one-way
// steps of the program's JSON, on a small fixture with one-way warps and
// on the 5000-sector sample.
//
//   ZARNOOK=... ZARNOOK_ATLAS=... ATLAS_MAPCODE=... EXAMPLES=... \
//   FIXTURES=... node --test tests/browser/routes.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";

const require = createRequire(import.meta.url);
const routes = require("../../tools/atlas/page/routes.js");
const env = process.env;

function withReport(search, body) {
  const dir = mkdtempSync(join(tmpdir(), "zarnook-routes-"));
  try {
    execFileSync(env.ZARNOOK, [...search, "/obubbles.lst"], { cwd: dir, stdio: "ignore" });
    body(join(dir, "bubbles.lst"));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function mapCode(map) {
  return execFileSync(env.ATLAS_MAPCODE, map, { encoding: "utf8" }).trim();
}

function expectSameRoutes(map, report, homes) {
  const decoded = routes.decodeMap(mapCode(map));
  for (const home of homes) {
    const atlas = JSON.parse(execFileSync(env.ZARNOOK_ATLAS,
      [...map, "--json", "--home", String(home), report], { encoding: "utf8" }));
    const found = routes.bubbleRoutes(routes.searchHome(decoded, home),
                                      atlas.bubbles.map((b) => b.entrances));
    atlas.bubbles.forEach((bubble, i) => {
      const { distance, route, routeOneWay, routeBack, routeBackOneWay } = bubble;
      assert.deepEqual(found[i], { distance, route, routeOneWay, routeBack, routeBackOneWay },
                       `home ${home}, bubble at ${bubble.entrances[0]}`);
    });
  }
}

test("the compact map reads back as the sector data file says", () => {
  const file = join(env.FIXTURES, "after.txt");
  const map = routes.decodeMap(mapCode(["--universe", "100", "--sectors", file]));
  assert.equal(map.universe, 100);
  const lines = new Map(readFileSync(file, "utf8").trim().split("\n")
    .map((line) => line.split(" ").map(Number)).map(([s, ...t]) => [s, t]));
  for (let s = 1; s <= 100; ++s) {
    const targets = Array.from(map.targets.subarray(map.first[s], map.first[s + 1]));
    assert.deepEqual(targets, (lines.get(s) || []).slice().sort((a, b) => a - b), `sector ${s}`);
    assert.equal(map.explored[s], lines.has(s) ? 1 : 0, `sector ${s} explored`);
  }
  assert.throws(() => routes.decodeMap("8!"), /bad symbol/);
  assert.throws(() => routes.decodeMap("9A"), /bad symbol/);
  assert.throws(() => routes.decodeMap("7"), /more than six warps/);
});

test("routes on a small universe with one-way warps match the program's", () => {
  const sectors = join(env.FIXTURES, "after.txt");
  withReport(["/n100", "/m2", "/x10", "/e2", "/s" + sectors], (report) =>
    // 31 leaves its bubble one way; 33 and 51 lie inside bubbles; 99 is
    // nowhere, and reaches nothing.
    expectSameRoutes(["--universe", "100", "--sectors", sectors], report,
                     [1, 2, 7, 31, 33, 51, 99]));
});

test("routes on the sample match the program's", () => {
  const sectors = join(env.EXAMPLES, "sectors.txt");
  withReport(["/m6", "/x25", "/n5000", "/s" + sectors], (report) =>
    expectSameRoutes(["--sectors", sectors], report, [1, 61, 2500, 4999]));
});
