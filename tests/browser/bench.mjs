// The atlas's benchmark (make bench-atlas): zarnook-atlas on the report of
// a sparse 65535-sector universe searched with /x200 /e5, thousands of
// bubbles. Shows the page's size in all and per bubble, the time to write
// it (and the JSON), the time from opening the page in headless Chromium
// until every row is in the table, and the time to lay out and draw the
// largest bubble; then the time to draw a 1024-sector bubble (half of a
// 2047-sector binary tree); medians of five.
//
//   node tests/browser/bench.mjs BUILD_DIR
// BUILD_DIR holds zarnook, tools/genuniverse and tools/zarnook-atlas; the
// universe and its report are kept in BUILD_DIR/atlas-bench.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, statSync } from "node:fs";
import { join, resolve } from "node:path";
import { launchChromium } from "./chromium.mjs";

const build = resolve(process.argv[2] || "build-bench");
const dir = join(build, "atlas-bench");
const runs = 5;
mkdirSync(dir, { recursive: true });

function run(program, args) {
  const start = process.hrtime.bigint();
  execFileSync(program, args, { cwd: dir, stdio: ["ignore", "ignore", "inherit"] });
  return Number(process.hrtime.bigint() - start) / 1e9;
}

const median = (values) => values.slice().sort((a, b) => a - b)[values.length >> 1];

if (!existsSync(join(dir, "sparse.db")))
  run(join(build, "tools/genuniverse"), ["--size=65535", "--seed=1",
    "--degree=2.0", "--explored=0.88", "--database=sparse.db"]);
if (!existsSync(join(dir, "bubbles.lst")))
  run(join(build, "zarnook"), ["/bsparse.db", "/x200", "/e5", "/r100000000",
                               "/obubbles.lst"]);
if (!existsSync(join(dir, "tree.lst"))) {
  run(join(build, "tools/genuniverse"), ["--size=2047", "--shape=tree", "--sectors=tree.txt"]);
  run(join(build, "zarnook"), ["/m1000", "/x1100", "/n2047", "/stree.txt", "/otree.lst"]);
}

const atlas = join(build, "tools/zarnook-atlas");
const write = [], json = [];
for (let i = 0; i < runs; ++i) {
  write.push(run(atlas, ["--db", "sparse.db", "-o", "atlas.html", "bubbles.lst"]));
  json.push(run(atlas, ["--db", "sparse.db", "--json", "-o", "atlas.json",
                        "bubbles.lst"]));
}
run(atlas, ["-o", "tree.html", "tree.lst"]);

// Seconds to open the page's first row (sorted as the page stands), lay its
// bubble out and draw it.
const drawFirst = (page) => page.evaluate(() => {
  const start = performance.now();
  document.querySelector("#bubbles tbody tr").click();
  document.querySelector("#drawing svg").getBoundingClientRect();
  return (performance.now() - start) / 1000;
});

const browser = await launchChromium();
const load = [], draw = [], big = [];
let bigSectors = 0;
let rows = 0;
try {
  for (let i = 0; i < runs; ++i) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1360, height: 860 });
    await page.goto("file://" + join(dir, "atlas.html"), { waitUntil: "domcontentloaded" });
    // Milliseconds from the start of the navigation until the table is full.
    await page.waitForFunction(() => document.querySelectorAll("#bubbles tbody tr").length > 0,
                               { polling: "raf" });
    load.push(await page.evaluate(() => performance.now()) / 1000);
    rows = await page.$$eval("#bubbles tbody tr", (r) => r.length);
    await page.click('th[data-sort="sectors"] button');
    draw.push(await drawFirst(page));
    await page.goto("file://" + join(dir, "tree.html"), { waitUntil: "load" });
    big.push(await drawFirst(page));
    bigSectors = await page.$eval("#drawing h2", (h) => parseInt(h.textContent, 10));
    await page.close();
  }
} finally {
  await browser.close();
}

const mb = (file) => (statSync(join(dir, file)).size / 1e6).toFixed(2) + " MB";
const s = (values) => median(values).toFixed(3) + " s";
console.log(`Report: ${mb("bubbles.lst")}, ${rows} bubbles (sparse 65535 sectors, /x200 /e5)`);
const perBubble = (statSync(join(dir, "atlas.html")).size / rows).toFixed(0) + " bytes";
console.log(`| Page | Per bubble | Written in | JSON | Written in | Rows in the table | Largest bubble drawn | ${bigSectors}-sector bubble drawn |`);
console.log(`|---|---|---|---|---|---|---|---|`);
console.log(`| ${mb("atlas.html")} | ${perBubble} | ${s(write)} | ${mb("atlas.json")} | ${s(json)} | ${s(load)} | ${s(draw)} | ${s(big)} |`);
