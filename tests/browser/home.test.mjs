// The atlas's page as a player uses its routes and its comparison, in
// headless Chromium: a home typed in the box gives the distances and the
// routes zarnook-atlas --json gives for that home; a sparse map's home says
// it reaches few sectors and offers a better one; a page made with
// --previous shows each bubble's change, filters by it and lists the lost
// bubbles with their reasons.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import {
  accessibilityProblems, atlas, inSight, open, paintedRows, run, seenText, showingCount, startBrowser,
  stopBrowser, work,
} from "./pages.mjs";

const sectors = join(process.env.EXAMPLES, "sectors.txt");
const fixtures = join(process.env.EXAMPLES, "..", "tests", "atlas");
run(process.env.ZARNOOK, ["/m6", "/x25", "/n5000", "/s" + sectors, "/osample.lst"]);
atlas(["--sectors", sectors, "-o", "sample.html", "sample.lst"]);
const jsonFor = (home) => JSON.parse(atlas(["--sectors", sectors, "--home", String(home),
                                             "--json", "sample.lst"]));
before(startBrowser);
after(stopBrowser);

const TALL = { width: 1360, height: 2600 };
// Where the screenshots go, to be looked at: ZARNOOK_SHOTS, else the work
// directory (removed at the end).
const shots = process.env.ZARNOOK_SHOTS || work;

// The distance column as seen, by the bubble's place in the report.
const seenDistances = (page) => page.$$eval("#bubbles tbody tr", (rows) => {
  const column = Array.from(rows[0].closest("table").tHead.rows[0].cells)
    .findIndex((th) => th.dataset.sort === "distance") + 1;  // Entrances spans two
  const seen = {};
  for (const row of rows)
    if (row.checkVisibility()) seen[row.dataset.index] = row.cells[column].innerText;
  return seen;
});

async function typeHome(page, home) {
  await page.click("#home", { clickCount: 3 });
  await page.keyboard.press("Backspace");
  await page.type("#home", String(home));
}

test("a home typed in the box gives --json's distances and routes for it", async () => {
  const { page, problems } = await open(join(work, "sample.html"), TALL);
  for (const home of [2, 3415, 4000]) {
    await typeHome(page, home);
    const want = jsonFor(home);
    const seen = await seenDistances(page);
    assert.equal(Object.keys(seen).length, want.bubbles.length);
    want.bubbles.forEach((b, i) =>
      assert.equal(seen[i], b.distance === null ? "\u2014" : String(b.distance), `home ${home}, bubble ${i}`));
    assert.match(await seenText(page, "#summary"), new RegExp(`from home sector ${home},`));
    await page.screenshot({ path: join(shots, `home-${home}.png`) });
  }
  // One bubble opened: its route and way back as --json gives them, one-way
  // steps marked on screen.
  const want = jsonFor(4000);
  const i = want.bubbles.findIndex((b) => b.routeBackOneWay && b.routeBackOneWay.length);
  assert.ok(i >= 0);
  const b = want.bubbles[i];
  await page.click(`#bubbles tbody tr[data-index="${i}"]`);
  const lines = await page.$$eval("#drawing .route", (ps) => ps.map((p) => p.innerText));
  const steps = (route, oneWay) => route.slice(1).reduce((text, s, k) =>
    text + (oneWay.includes(route[k]) ? " \u21D2 " : " \u2192 ") + s, String(route[0]));
  assert.equal(lines[0], `Route from home 4000: ${steps(b.route, b.routeOneWay)} (` +
    `${b.route.length - 1} warps${b.routeOneWay.length ? ", " + b.routeOneWay.length + " one-way" : ""})`);
  assert.equal(lines[1], `Way back: ${steps(b.routeBack, b.routeBackOneWay)} (` +
    `${b.routeBack.length - 1} warps, ${b.routeBackOneWay.length} one-way)`);
  assert.ok(await inSight(page, "#drawing .route .one-way"));
  const color = await page.$eval("#drawing .route .one-way", (e) => getComputedStyle(e).color);
  assert.notEqual(color, await page.$eval("#drawing .route", (e) => getComputedStyle(e).color));
  await page.screenshot({ path: join(shots, "route.png") });
  assert.deepEqual(await accessibilityProblems(page), []);
  // The home is in the address: opened again, the page shows the same.
  assert.match(page.url(), /[#&]home=4000(&|$)/);
  const again = await open(join(work, "sample.html"), { ...TALL, hash: "#home=4000" });
  assert.deepEqual(await seenDistances(again.page), await seenDistances(page));
  assert.deepEqual(problems.concat(again.problems), []);
  await again.page.closeAll();
  await page.closeAll();
});

test("a home that reaches few sectors is said, and a better one offered", async () => {
  // Sector 1 warps only to 2, which warps back: home reaches 2 sectors.
  const { writeFileSync, readFileSync } = await import("node:fs");
  writeFileSync(join(work, "sparse.txt"),
                readFileSync(sectors, "utf8").replace(/^1 .*$/m, "1 2").replace(/^2 .*$/m, "2 1"));
  atlas(["--sectors", "sparse.txt", "-o", "sparse.html", "sample.lst"]);
  const { page } = await open(join(work, "sparse.html"), TALL);
  const note = await seenText(page, "#home-note");
  assert.match(note, /Home sector 1 reaches only 2 sectors of the \d+ explored\./);
  assert.ok(await inSight(page, "#better-home"));
  const offer = /Use sector (\d+)/.exec(await seenText(page, "#better-home"))[1];
  await page.click("#better-home");
  assert.equal(await page.$eval("#home", (e) => e.value), offer);
  assert.equal(await seenText(page, "#home-note"), "");
  assert.match(await seenText(page, "#summary"), new RegExp(`from home sector ${offer},`));
  await page.screenshot({ path: join(shots, "better-home.png") });
  await page.closeAll();
});

test("a page made with --previous shows the changes, filters them and lists the lost", async () => {
  const search = ["/n100", "/m2", "/x10", "/e2"];
  run(process.env.ZARNOOK, search.concat(["/s" + join(fixtures, "before.txt"),
    "/w" + join(fixtures, "before-plots.txt"), "/obefore.lst"]));
  run(process.env.ZARNOOK, search.concat(["/s" + join(fixtures, "after.txt"), "/oafter.lst"]));
  const maps = ["--universe", "100", "--sectors", join(fixtures, "after.txt"),
                "--previous", "before.lst", "--previous-sectors", join(fixtures, "before.txt"),
                "--previous-plots", join(fixtures, "before-plots.txt")];
  atlas(maps.concat(["-o", "changes.html", "after.lst"]));
  const want = JSON.parse(atlas(maps.concat(["--json", "after.lst"])));
  const { page, problems } = await open(join(work, "changes.html"), TALL);
  const changes = await page.$$eval("#bubbles tbody tr td.change", (cells) =>
    cells.filter((c) => c.checkVisibility()).map((c) => c.innerText));
  assert.deepEqual(changes, want.bubbles.map((b) => b.change));
  assert.match(await seenText(page, "#summary"),
               /Since the earlier report: 3 new, 4 changed, 1 unchanged, 2 lost\./);

  await page.select("#change-filter", "new");
  const fresh = want.bubbles.map((b, i) => (b.change === "new" ? i : -1)).filter((i) => i >= 0);
  assert.deepEqual((await paintedRows(page)).rows, fresh);
  assert.equal(await showingCount(page), fresh.length);
  assert.match(page.url(), /[#&]change=new(&|$)/);
  await page.screenshot({ path: join(shots, "changes-new.png") });

  await page.select("#change-filter", "changed");
  const changed = want.bubbles.findIndex((b) => b.change === "changed");
  await page.click(`#bubbles tbody tr[data-index="${changed}"]`);
  const why = await page.$$eval("#drawing .why li", (items) => items.map((li) => li.innerText));
  assert.deepEqual(why, want.bubbles[changed].why);

  // The lost bubbles: a section of their own, each with its reasons.
  assert.equal(await seenText(page, "#lost summary"), "2 bubbles lost since the earlier report");
  assert.equal(await seenText(page, "#lost ul"), null);
  await page.click("#lost summary");
  const lost = await page.$$eval("#lost li", (items) =>
    items.filter((li) => li.checkVisibility()).map((li) => li.innerText));
  assert.deepEqual(lost, want.lost.map((b) =>
    `${b.members.length}-sector bubble with ` +
    (b.entrances.length === 1 ? `entrance at ${b.entrances[0]}`
                              : `${b.entrances.length} entrances at ${b.entrances.join(", ")}`) +
    ": " + b.why.join("; ")));
  assert.ok(await inSight(page, "#lost li:last-child"));
  await page.screenshot({ path: join(shots, "changes-lost.png") });
  assert.deepEqual(await accessibilityProblems(page), []);
  assert.deepEqual(problems, []);
  await page.closeAll();
});
