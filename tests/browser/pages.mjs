// What the page tests share: reports written by zarnook and their atlases,
// a headless Chromium, and ways to read what a person sees on a page (rows
// that are laid out and painted, elements inside the viewport), never what
// the page's own attributes claim.
//
// Environment: ZARNOOK, GENUNIVERSE, ZARNOOK_ATLAS (the built programs),
// EXAMPLES (the samples' directory), CHROMIUM (the browser).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "./chromium.mjs";

const env = process.env;
export const work = mkdtempSync(join(tmpdir(), "zarnook-atlas-browser-"));

export function run(program, args) {
  return execFileSync(program, args, { cwd: work, encoding: "utf8",
                                       stdio: ["ignore", "pipe", "pipe"] });
}

export function atlas(args) { return run(env.ZARNOOK_ATLAS, args); }

// The page and the JSON of a report already in `work`.
export function atlasOfReport(name, mapArgs) {
  atlas(mapArgs.concat(["-o", name + ".html", name + ".lst"]));
  const json = JSON.parse(atlas(mapArgs.concat(["--json", name + ".lst"])));
  return { page: join(work, name + ".html"), bubbles: json.bubbles, json,
           report: readFileSync(join(work, name + ".lst"), "utf8") };
}

// A report written by zarnook, its page and its JSON.
export function atlasOf(name, zarnookArgs, mapArgs) {
  run(env.ZARNOOK, zarnookArgs.concat(["/o" + name + ".lst"]));
  return atlasOfReport(name, mapArgs);
}

// Two bubbles written as zarnook writes them: behind 10, member 11 has a
// one-way warp to member 12 only, while 12, a back door and unexplored, has
// a one-way warp out to 30 (a real exit); behind 20, two plain members.
const handmadeReport = `3-sector bubble with entrance at 10.

Sectors in bubble:
(11)  (12)   13${"  "}

Sector    10  -     5      11    [   12]
Sector    11  -  {   10}(   12)   13${"  "}
Sector    12  -  {   10}(   30)
Sector    13  -    11${"  "}

${"-".repeat(80)}

2-sector bubble with entrance at 20.

Sectors in bubble:
   21     22${"  "}

Sector    20  -     6      21${"  "}
Sector    21  -  {   20}   22${"  "}
Sector    22  -    21${"  "}

${"-".repeat(80)}

`;

// The reports the tests browse: the bundled 5000-sector sample (44
// bubbles, with a map), its fake bubbles (/f, no map), a generated universe
// searched with up to three entrances, and a 1023-sector binary tree whose
// two halves are bubbles of 512 sectors, and the handmade report above.
export function makeReports() {
  const sectors = join(env.EXAMPLES, "sectors.txt");
  const reports = {};
  reports.sample = atlasOf("sample", ["/m6", "/x25", "/n5000", "/s" + sectors],
                           ["--sectors", sectors]);
  reports.fake = atlasOf("fake", ["/m6", "/x25", "/n5000", "/f", "/s" + sectors], []);
  run(env.GENUNIVERSE, ["--size=3000", "--seed=11", "--sectors=generated.txt"]);
  reports.generated = atlasOf("generated",
    ["/m4", "/x40", "/e3", "/n3000", "/r1000000", "/sgenerated.txt"],
    ["--sectors", "generated.txt", "--home", "7"]);
  run(env.GENUNIVERSE, ["--size=1023", "--shape=tree", "--sectors=tree.txt"]);
  reports.tree = atlasOf("tree", ["/m200", "/x600", "/n1023", "/stree.txt"],
                         ["--sectors", "tree.txt"]);
  writeFileSync(join(work, "handmade.lst"), handmadeReport);
  reports.handmade = atlasOfReport("handmade", []);
  return reports;
}

let browser;
export async function startBrowser() { browser = await launchChromium(); return browser; }
export async function stopBrowser() {
  if (browser) await browser.close();
  rmSync(work, { recursive: true, force: true });
}

// Opens a page in a browser context of its own (its own local storage) and
// collects every console error, page error and request.
// With `downloads`, a file the page downloads goes into that directory.
export async function open(file, { width = 1360, height = 860, hash = "", downloads } = {}) {
  const context = await browser.createBrowserContext(downloads ?
    { downloadBehavior: { policy: "allow", downloadPath: downloads } } : {});
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("dialog", (d) => { problems.push("dialog: " + d.message()); d.dismiss(); });
  page.on("request", (r) => requests.push(r.url()));
  await page.setViewport({ width, height });
  await page.goto("file://" + file + hash, { waitUntil: "load" });
  page.closeAll = () => context.close();
  return { page, problems, requests, context };
}

// Waits until the browser has painted what the last action changed (rows
// brought into sight by a sort are laid out at the next frame).
export const painted = (page) => page.evaluate(() =>
  new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))));

// The rows a person can see, in the order of the table: laid out (not
// display: none, with an offset parent) and visible by checkVisibility.
export const shownRows = async (page) => await painted(page) || page.$$eval("#bubbles tbody tr", (rows) =>
  rows.filter((r) => getComputedStyle(r).display !== "none" && r.offsetParent !== null &&
                     r.checkVisibility({ visibilityProperty: true, opacityProperty: true }))
    .map((r) => Number(r.dataset.index)));

// The rows painted in the list's visible area, top to bottom, found by
// asking the browser what is under points down the Entrance column, and
// how many rows the area has room for.
export const paintedRows = async (page) => await painted(page) || page.evaluate(() => {
  const list = document.getElementById("list");
  list.scrollTop = 0;
  const area = list.getBoundingClientRect();
  const head = document.querySelector("#bubbles thead").getBoundingClientRect();
  const column = document.querySelector("#bubbles th[data-sort=entrance]")
    .getBoundingClientRect();
  const x = (column.left + column.right) / 2;
  const bottom = Math.min(area.bottom, innerHeight);
  const painted = [];
  for (let y = head.bottom + 1; y < bottom; y += 4) {
    const hit = document.elementFromPoint(x, y);
    const row = hit && hit.closest("tbody tr");
    if (row && painted[painted.length - 1] !== row) painted.push(row);
  }
  const rowHeight = painted.length ? painted[0].getBoundingClientRect().height : 26;
  return { rows: painted.map((r) => Number(r.dataset.index)),
           room: Math.floor((bottom - head.bottom) / rowHeight) };
});

// N of "Showing N of M bubbles."
export const showingCount = (page) => page.$eval("#shown", (e) => {
  const match = /^Showing (\d+) of \d+ bubbles?\.$/.exec(e.innerText);
  return match ? Number(match[1]) : NaN;
});

export const indexesWhere = (bubbles, keep) =>
  bubbles.map((b, i) => (keep(b, i) ? i : -1)).filter((i) => i >= 0);

// Whether the element matched by `selector` is seen: laid out, visible, and
// wholly inside the viewport (and inside `within`'s box when given).
export const inSight = (page, selector, within) => page.evaluate((selector, within) => {
  const element = document.querySelector(selector);
  if (!element || !element.checkVisibility({ visibilityProperty: true })) return false;
  const box = element.getBoundingClientRect();
  const frames = [{ left: 0, top: 0, right: innerWidth, bottom: innerHeight }];
  if (within) frames.push(document.querySelector(within).getBoundingClientRect());
  return box.width > 0 && box.height > 0 && frames.every((f) =>
    box.left >= f.left - 0.5 && box.right <= f.right + 0.5 &&
    box.top >= f.top - 0.5 && box.bottom <= f.bottom + 0.5);
}, selector, within);

// The visible text of an element, or null when it is not seen at all.
export const seenText = (page, selector) => page.evaluate((selector) => {
  const element = document.querySelector(selector);
  return element && element.checkVisibility({ visibilityProperty: true }) ?
    element.innerText : null;
}, selector);

// Replaces a page's data block by `edit`'s change to the parsed data,
// escaped as zarnook-atlas escapes it.
export function editPageData(file, edit, out) {
  const html = readFileSync(file, "utf8");
  const start = html.indexOf('type="application/json">') + 'type="application/json">'.length;
  const end = html.indexOf("</script>", start);
  const data = JSON.parse(html.slice(start, end));
  edit(data);
  const text = JSON.stringify(data).replace(/</g, "\\u003c");
  writeFileSync(out, html.slice(0, start) + text + html.slice(end));
  return out;
}

// axe-core's audit of the page as it is: the serious and critical
// violations, each as "rule: target".
export async function accessibilityProblems(page) {
  const require = createRequire(import.meta.url);
  await page.addScriptTag({ path: require.resolve("axe-core/axe.min.js") });
  const result = await page.evaluate(() => axe.run(document, { resultTypes: ["violations"] }));
  return result.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
    .flatMap((v) => v.nodes.map((n) => v.id + ": " + n.target.join(" ")));
}
