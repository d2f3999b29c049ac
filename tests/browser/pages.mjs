// What the page tests share: reports written by zarnook and their atlases,
// a headless Chromium, and (from seen.mjs) ways to read what a person sees.
//
// Environment: ZARNOOK, GENUNIVERSE, ZARNOOK_ATLAS (the built programs),
// EXAMPLES (the samples' directory), CHROMIUM (the browser).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "./chromium.mjs";

export * from "./seen.mjs";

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

export const indexesWhere = (bubbles, keep) =>
  bubbles.map((b, i) => (keep(b, i) ? i : -1)).filter((i) => i >= 0);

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
