// Times the page's route finder (tools/atlas/page/routes.js) in Node.js on
// a large map: the size of the map's compact form, the time to read it
// back, and the time to find every bubble's distance, route and way back
// from a new home (both searches and every route); medians of nine runs.
//
//   node tests/browser/routes.bench.mjs ATLAS_MAPCODE ZARNOOK_ATLAS DB REPORT [HOME...]
import { execFileSync } from "node:child_process";
import { createRequire } from "node:module";
import { performance } from "node:perf_hooks";

const require = createRequire(import.meta.url);
const routes = require("../../tools/atlas/page/routes.js");
const [mapcode, atlasProgram, db, report, ...homeArgs] = process.argv.slice(2);
const homes = homeArgs.length ? homeArgs.map(Number) : [1, 1000, 30000, 65535];

const options = { encoding: "utf8", maxBuffer: 1 << 30 };
const code = execFileSync(mapcode, ["--db", db], options).trim();
const atlas = JSON.parse(execFileSync(atlasProgram, ["--db", db, "--json", report], options));
const entrances = atlas.bubbles.map((b) => b.entrances);

const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];
function time(run) {
  const spent = [];
  for (let i = 0; i < 9; ++i) {
    const start = performance.now();
    run();
    spent.push(performance.now() - start);
  }
  return median(spent).toFixed(1) + " ms";
}

const map = routes.decodeMap(code);
console.log(`${db}: ${map.universe} sectors, ${map.targets.length} warps, ` +
            `${entrances.length} bubbles; compact map ${(code.length / 1e3).toFixed(0)} kB`);
console.log(`read back: ${time(() => routes.decodeMap(code))}`);
for (const home of homes) {
  let reached = 0;
  const spent = time(() => {
    const found = routes.bubbleRoutes(routes.searchHome(map, home), entrances);
    reached = found.filter((r) => r.route).length;
  });
  console.log(`home ${home}: every bubble's route and way back in ${spent} ` +
              `(${reached} bubbles reached)`);
}
