// zarnook-atlas's page in a real headless Chromium: it loads from a file
// with no error and no request beyond itself, lists every bubble, sorts,
// finds, filters, and draws the bubble of an opened row.
//
// The reports are written here by zarnook: the bundled 5000-sector sample
// (44 bubbles), its fake bubbles (/f), and a generated universe searched
// with up to three entrances. What each page must show is taken from the
// atlas's JSON export of the same report (which the GoogleTest suite checks
// against the report reader) and from the report's own detail lines.
//
// Environment: ZARNOOK, GENUNIVERSE, ZARNOOK_ATLAS (the built programs),
// EXAMPLES (the samples' directory), CHROMIUM (the browser).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "./chromium.mjs";

const env = process.env;
const work = mkdtempSync(join(tmpdir(), "zarnook-atlas-browser-"));
let browser;

function run(program, args) {
  return execFileSync(program, args, { cwd: work, encoding: "utf8",
                                       stdio: ["ignore", "pipe", "pipe"] });
}

// A report written by zarnook, its page and its JSON.
function atlasOf(name, zarnookArgs, mapArgs) {
  run(env.ZARNOOK, zarnookArgs.concat(["/o" + name + ".lst"]));
  run(env.ZARNOOK_ATLAS, mapArgs.concat(["-o", name + ".html", name + ".lst"]));
  const json = JSON.parse(run(env.ZARNOOK_ATLAS,
                              mapArgs.concat(["--json", name + ".lst"])));
  return { page: join(work, name + ".html"), bubbles: json.bubbles,
           report: readFileSync(join(work, name + ".lst"), "utf8") };
}

// For each block of a report, the distinct sectors its detail lines name:
// the bubble's own sectors and its outside neighbours.
function sectorsDrawn(report) {
  return report.split(/^-{80}$/m).filter((block) => /Sector /.test(block))
    .map((block) => {
      const named = new Set();
      for (const line of block.split("\n").filter((l) => l.startsWith("Sector ")))
        for (const number of line.slice(6).match(/\d+/g)) named.add(Number(number));
      return named.size;
    });
}

const reports = {};

before(() => {
  const sectors = join(env.EXAMPLES, "sectors.txt");
  reports.sample = atlasOf("sample", ["/m6", "/x25", "/n5000", "/s" + sectors],
                           ["--sectors", sectors]);
  reports.fake = atlasOf("fake", ["/m6", "/x25", "/n5000", "/f", "/s" + sectors], []);
  run(env.GENUNIVERSE, ["--size=3000", "--seed=11", "--sectors=generated.txt"]);
  reports.generated = atlasOf("generated",
    ["/m4", "/x40", "/e3", "/n3000", "/r1000000", "/sgenerated.txt"],
    ["--sectors", "generated.txt", "--home", "7"]);
  return launchChromium().then((b) => { browser = b; });
});

after(async () => {
  if (browser) await browser.close();
  rmSync(work, { recursive: true, force: true });
});

// Opens a page and collects every console error, page error and request.
async function open(report) {
  const page = await browser.newPage();
  const problems = [];
  const requests = [];
  page.on("console", (m) => { if (m.type() === "error") problems.push(m.text()); });
  page.on("pageerror", (e) => problems.push(e.message));
  page.on("request", (r) => requests.push(r.url()));
  await page.goto("file://" + report.page, { waitUntil: "load" });
  return { page, problems, requests };
}

const visibleRows = (page) => page.$$eval("#bubbles tbody tr:not([hidden])",
  (rows) => rows.map((r) => Number(r.dataset.index)));

const firstSectors = (page) => page.$eval("#bubbles tbody tr",
  (row) => Number(row.dataset.sectors));

const indexesWhere = (bubbles, keep) =>
  bubbles.map((b, i) => (keep(b) ? i : -1)).filter((i) => i >= 0);

for (const name of ["sample", "generated"]) {
  test(`${name}: loads alone, without errors, one row per bubble`, async () => {
    const report = reports[name];
    const { page, problems, requests } = await open(report);
    assert.ok(report.bubbles.length > 10, "a report worth browsing");
    assert.deepEqual(await visibleRows(page), report.bubbles.map((_, i) => i));
    const entrances = await page.$$eval("#bubbles tbody tr",
      (rows) => rows.map((r) => Number(r.dataset.entrance)));
    assert.deepEqual(entrances, report.bubbles.map((b) => b.entrances[0]));
    const distances = await page.$$eval("#bubbles tbody tr",
      (rows) => rows.map((r) => r.dataset.distance));
    assert.deepEqual(distances, report.bubbles.map((b) =>
      (b.distance === null ? "" : String(b.distance))));
    assert.deepEqual(problems, []);
    assert.deepEqual(requests, ["file://" + report.page]);
    await page.close();
  });

  test(`${name}: sorting by sectors puts a largest bubble first, then a smallest`,
    async () => {
      const sizes = reports[name].bubbles.map((b) => b.members.length);
      const { page } = await open(reports[name]);
      await page.click('th[data-sort="sectors"]');
      assert.equal(await firstSectors(page), Math.max(...sizes));
      const all = await page.$$eval("#bubbles tbody tr", (rows) =>
        rows.map((r) => Number(r.dataset.sectors)));
      assert.deepEqual(all, sizes.slice().sort((a, b) => b - a));
      await page.click('th[data-sort="sectors"]');
      assert.equal(await firstSectors(page), Math.min(...sizes));
      await page.close();
    });

  test(`${name}: the find box shows exactly the bubbles holding a sector`,
    async () => {
      const bubbles = reports[name].bubbles;
      const { page } = await open(reports[name]);
      const holds = (s) => (b) => b.members.includes(s) || b.entrances.includes(s);
      const held = new Set(bubbles.flatMap((b) => b.members.concat(b.entrances)));
      let nowhere = 1;
      while (held.has(nowhere)) ++nowhere;
      // A member of a middle bubble, and a sector that is an entrance.
      const member = bubbles[Math.floor(bubbles.length / 2)].members[0];
      const entrance = bubbles[bubbles.length - 1].entrances[0];
      for (const sector of [member, entrance]) {
        await page.$eval("#find", (box) => { box.value = ""; });
        await page.type("#find", String(sector));
        assert.deepEqual(await visibleRows(page), indexesWhere(bubbles, holds(sector)));
        assert.match(await page.$eval("#find-result", (e) => e.textContent),
                     new RegExp(`^Sector ${sector} is in \\d+ bubbles?`));
      }
      await page.$eval("#find", (box) => { box.value = ""; });
      await page.type("#find", String(nowhere));
      assert.deepEqual(await visibleRows(page), []);
      assert.equal(await page.$eval("#find-result", (e) => e.textContent),
                   `Sector ${nowhere} is in no bubble.`);
      await page.click("#find", { count: 3 });
      await page.keyboard.press("Backspace");
      assert.equal((await visibleRows(page)).length, bubbles.length);
      await page.close();
    });

  test(`${name}: each filter hides what it says`, async () => {
    const bubbles = reports[name].bubbles;
    const { page } = await open(reports[name]);
    const cases = [["#only-single", (b) => b.entrances.length === 1],
                   ["#no-unexplored", (b) => b.unexplored.length === 0],
                   ["#hide-bogus", (b) => !b.bogus]];
    for (const [box, keep] of cases) {
      await page.click(box);
      assert.deepEqual(await visibleRows(page), indexesWhere(bubbles, keep), box);
      await page.click(box);
      assert.equal((await visibleRows(page)).length, bubbles.length);
    }
    await page.close();
  });

  test(`${name}: an opened row draws its sectors and outside neighbours`,
    async () => {
      const report = reports[name];
      const drawn = sectorsDrawn(report.report);
      const { page, problems } = await open(report);
      // The largest bubble, one with several entrances, one with a real exit.
      const pick = new Set([
        report.bubbles.reduce((best, b, i) =>
          (b.members.length > report.bubbles[best].members.length ? i : best), 0),
        report.bubbles.findIndex((b) => b.entrances.length > 1),
        report.bubbles.findIndex((b) => b.exits.length > 0),
      ].filter((i) => i >= 0));
      for (const i of pick) {
        await page.click(`#bubbles tbody tr[data-index="${i}"]`);
        const nodes = await page.$$eval("#drawing svg g.node", (g) => g.length);
        assert.equal(nodes, drawn[i], `bubble ${i}`);
        const inside = await page.$$eval("#drawing svg g.node.inside", (g) => g.length);
        const b = report.bubbles[i];
        assert.equal(inside, b.members.length + b.entrances.length);
        assert.equal(await page.$$eval("#drawing svg .link.exit", (l) => l.length),
                     b.exits.length);
        const sector = b.members[0];
        await page.hover(`#drawing svg g.node[data-sector="${sector}"]`);
        assert.match(await page.$eval("#sector-info", (e) => e.textContent),
                     new RegExp(`^Sector ${sector} \\(member.*warps to`));
      }
      assert.deepEqual(problems, []);
      await page.close();
    });
}

// A bubble behind 10 whose member 11 has a one-way warp to member 12 only,
// while 12, a back door and unexplored, has a one-way warp out to 30.
const exitReport = `3-sector bubble with entrance at 10.

Sectors in bubble:
(11)  (12)   13${"  "}

Sector    10  -     5      11    [   12]
Sector    11  -  {   10}(   12)   13${"  "}
Sector    12  -  {   10}(   30)
Sector    13  -    11${"  "}

${"-".repeat(80)}

`;

test("a real exit is drawn apart from a one-way warp between members",
  async () => {
    writeFileSync(join(work, "exit.lst"), exitReport);
    run(env.ZARNOOK_ATLAS, ["-o", "exit.html", "exit.lst"]);
    const { page, problems } = await open({ page: join(work, "exit.html") });
    await page.click("#bubbles tbody tr");
    const twelve = await page.$eval('#drawing svg g.node[data-sector="12"]',
      (g) => [g.getAttribute("class"), g.querySelector("text").textContent]);
    assert.match(twelve[0], /back-door/);
    assert.match(twelve[0], /unexplored/);
    assert.equal(twelve[1], "([12])");
    assert.equal(await page.$$eval("#drawing svg .link.exit", (l) => l.length), 1);
    assert.equal(await page.$$eval("#drawing svg .link.one-way:not(.exit)",
                                   (l) => l.length), 1);
    assert.deepEqual(await page.$$eval("#bubbles tbody td", (cells) =>
      cells.map((c) => c.textContent)).then((c) => c.slice(3, 7)),
      ["3", "2", "1", "1"]);
    assert.deepEqual(problems, []);
    await page.close();
  });

test("fake bubbles: hiding bogus bubbles hides them all", async () => {
  const bubbles = reports.fake.bubbles;
  assert.ok(bubbles.length > 0 && bubbles.every((b) => b.bogus));
  const { page, problems } = await open(reports.fake);
  assert.equal((await visibleRows(page)).length, bubbles.length);
  await page.click("#hide-bogus");
  assert.deepEqual(await visibleRows(page), []);
  assert.equal(await page.$("th[data-sort=distance]"), null, "no map, no distance");
  assert.deepEqual(problems, []);
  await page.close();
});
