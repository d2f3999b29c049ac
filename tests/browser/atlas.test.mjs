// zarnook-atlas's page in a real headless Chromium, as a person sees it:
// it loads from a file with no error and no request beyond itself, lists
// every bubble, sorts, finds and filters (the rows painted on screen match
// the count the page shows), keeps its view in the address, pins bubbles,
// downloads the rows shown, and survives hostile report names.
//
// What each page must show is taken from the atlas's JSON export of the
// same report (which the GoogleTest suite checks against the report reader).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, writeFileSync }
  from "node:fs";
import { join } from "node:path";
import { execFileSync } from "node:child_process";
import {
  accessibilityProblems, atlas, editPageData, indexesWhere, inSight,
  makeReports, open, painted, paintedRows, seenText, showingCount, shownRows, startBrowser,
  stopBrowser, work,
} from "./pages.mjs";

const reports = makeReports();
before(startBrowser);
after(stopBrowser);

// Tall enough for every row of the sample and the generated report, so
// that the rows painted can be matched one for one with the count shown.
const TALL = { width: 1360, height: 2600 };

// The text on screen in a column of the rows shown, in order.
async function columnText(page, key) {
  await painted(page);
  return page.evaluate((key) => {
    const headers = Array.from(document.querySelectorAll("#bubbles thead th"));
    let column = 0;
    for (const th of headers) {
      if (th.dataset.sort === key) break;
      column += th.colSpan;
    }
    return Array.from(document.querySelectorAll("#bubbles tbody tr"))
      .filter((r) => r.checkVisibility()).map((r) => r.cells[column].innerText);
  }, key);
}

for (const name of ["sample", "generated"]) {
  test(`${name}: loads alone, without errors, one row per bubble on screen`, async () => {
    const report = reports[name];
    const { page, problems, requests } = await open(report.page, TALL);
    assert.ok(report.bubbles.length > 10, "a report worth browsing");
    assert.deepEqual(await shownRows(page), report.bubbles.map((_, i) => i));
    assert.equal(await showingCount(page), report.bubbles.length);
    const painted = await paintedRows(page);
    assert.deepEqual(painted.rows, report.bubbles.map((_, i) => i));
    assert.deepEqual(await columnText(page, "entrance"),
                     report.bubbles.map((b) => String(b.entrances[0])));
    assert.deepEqual(await columnText(page, "distance"),
                     report.bubbles.map((b) => (b.distance === null ? "\u2014" : String(b.distance))));
    assert.deepEqual(problems, []);
    assert.deepEqual(requests, ["file://" + report.page]);
    await page.closeAll();
  });

  test(`${name}: sorting by sectors, by mouse and by keyboard`, async () => {
    const sizes = reports[name].bubbles.map((b) => b.members.length);
    const { page } = await open(reports[name].page, TALL);
    await page.click('th[data-sort="sectors"] button');
    assert.deepEqual((await columnText(page, "sectors")).map(Number),
                     sizes.slice().sort((a, b) => b - a));
    await page.click('th[data-sort="sectors"] button');
    assert.deepEqual((await columnText(page, "sectors")).map(Number),
                     sizes.slice().sort((a, b) => a - b));
    // A header is a button: Tab reaches it, Enter sorts.
    await page.focus('th[data-sort="entrance"] button');
    await page.keyboard.press("Enter");
    const entrances = (await columnText(page, "entrance")).map(Number);
    assert.deepEqual(entrances, entrances.slice().sort((a, b) => a - b));
    await page.keyboard.press("Space");
    assert.deepEqual((await columnText(page, "entrance")).map(Number),
                     entrances.slice().sort((a, b) => b - a));
    await page.closeAll();
  });

  test(`${name}: the find box shows exactly the bubbles holding a sector`, async () => {
    const bubbles = reports[name].bubbles;
    const { page } = await open(reports[name].page, TALL);
    const holds = (s) => (b) => b.members.includes(s) || b.entrances.includes(s);
    const held = new Set(bubbles.flatMap((b) => b.members.concat(b.entrances)));
    let nowhere = 1;
    while (held.has(nowhere)) ++nowhere;
    // A member of a middle bubble, and a sector that is an entrance.
    const member = bubbles[Math.floor(bubbles.length / 2)].members[0];
    const entrance = bubbles[bubbles.length - 1].entrances[0];
    for (const sector of [member, entrance]) {
      await page.click("#find", { count: 3 });
      await page.keyboard.press("Backspace");
      await page.type("#find", String(sector));
      const expected = indexesWhere(bubbles, holds(sector));
      assert.deepEqual(await shownRows(page), expected);
      assert.deepEqual((await paintedRows(page)).rows, expected);
      assert.equal(await showingCount(page), expected.length);
      assert.match(await seenText(page, "#find-result"),
                   new RegExp(`^Sector ${sector} is in \\d+ bubbles?`));
    }
    await page.click("#find", { count: 3 });
    await page.type("#find", String(nowhere));
    assert.deepEqual(await shownRows(page), []);
    assert.deepEqual((await paintedRows(page)).rows, []);
    assert.equal(await showingCount(page), 0);
    assert.equal(await seenText(page, "#find-result"), `Sector ${nowhere} is in no bubble.`);
    await page.click("#find", { count: 3 });
    await page.keyboard.press("Backspace");
    assert.equal((await paintedRows(page)).rows.length, bubbles.length);
    await page.closeAll();
  });
}

// Each filter, on each report: the rows a person sees are exactly the
// bubbles it keeps, in the table's order, and as many as "Showing N" says.
function median(values) { return values.slice().sort((a, b) => a - b)[values.length >> 1]; }
const filterCases = (bubbles) => {
  const sizes = bubbles.map((b) => b.members.length);
  const distances = bubbles.map((b) => b.distance).filter((d) => typeof d === "number");
  const size = median(sizes), far = median(distances);
  const cases = [
    ["one entrance only", { click: "#only-single" }, (b) => b.entrances.length === 1],
    ["no unexplored sector", { click: "#no-unexplored" }, (b) => b.unexplored.length === 0],
    ["no real exit", { click: "#no-exit" }, (b) => b.exits.length === 0],
    ["hide bogus bubbles", { click: "#hide-bogus" }, (b) => !b.bogus],
    [`sectors from ${size}`, { type: ["#min-size", size] }, (b) => b.members.length >= size],
    [`sectors to ${size}`, { type: ["#max-size", size] }, (b) => b.members.length <= size],
  ];
  if (distances.length)
    cases.push([`distance at most ${far}`, { type: ["#max-distance", far] },
                (b) => b.distance !== null && b.distance <= far]);
  return cases;
};

async function applyFilter(page, how) {
  if (how.click) await page.click(how.click);
  else await page.type(how.type[0], String(how.type[1]));
}

for (const name of ["sample", "generated", "handmade"]) {
  const bubbles = reports[name].bubbles;
  for (const [label, how, keep] of filterCases(bubbles)) {
    test(`${name}: "${label}" hides on screen what it says`, async () => {
      const { page } = await open(reports[name].page, TALL);
      await applyFilter(page, how);
      const expected = indexesWhere(bubbles, keep);
      assert.deepEqual(await shownRows(page), expected, label);
      const painted = await paintedRows(page);
      assert.ok(painted.room >= expected.length, "the window has room for every row");
      assert.deepEqual(painted.rows, expected, label);
      assert.equal(await showingCount(page), expected.length, label);
      await page.closeAll();
    });
  }
}

// The cases mean something: each hides some bubbles and keeps some of one
// of the reports (hiding bogus bubbles is tried on the fake bubbles below,
// and only the handmade report has an unexplored sector).
test("each filter hides some bubbles of a report, and keeps some", () => {
  filterCases(reports.sample.bubbles).forEach(([label], i) => {
    const bites = ["sample", "generated", "handmade"].some((name) => {
      const bubbles = reports[name].bubbles;
      const cases = filterCases(bubbles);
      const kept = i < cases.length ? indexesWhere(bubbles, cases[i][2]).length : 0;
      return kept > 0 && kept < bubbles.length;
    });
    assert.ok(bites || label === "hide bogus bubbles", label);
  });
});

test("fake bubbles: hiding bogus bubbles hides every row on screen", async () => {
  const bubbles = reports.fake.bubbles;
  assert.ok(bubbles.length > 0 && bubbles.every((b) => b.bogus));
  const { page, problems } = await open(reports.fake.page, TALL);
  assert.equal((await paintedRows(page)).rows.length, bubbles.length);
  await page.click("#hide-bogus");
  assert.deepEqual(await shownRows(page), []);
  assert.deepEqual((await paintedRows(page)).rows, []);
  assert.equal(await showingCount(page), 0);
  assert.equal(await page.$("th[data-sort=distance]"), null, "no map, no distance");
  assert.equal(await seenText(page, "#max-distance"), null, "no map, no distance filter");
  assert.deepEqual(problems, []);
  await page.closeAll();
});

// The atlas marks a bubble whose warps in the map leave it other than
// through its entrances and real exits; the mark is an eighth number per
// bubble, absent in pages written before it.
test("a bubble the map disagrees with is marked, and can be hidden", async () => {
  const bubbles = reports.sample.bubbles;
  const marked = [1, 5];
  const file = editPageData(reports.sample.page, (data) => {
    for (const i of marked) data.bubbles[i][7] = 1;
  }, join(work, "disagrees.html"));
  const { page, problems } = await open(file, TALL);
  const marks = await page.$$eval("#bubbles tbody tr", (rows) => rows
    .filter((r) => { const m = r.querySelector(".warn-mark"); return m && m.checkVisibility(); })
    .map((r) => Number(r.dataset.index)));
  assert.deepEqual(marks, marked);
  assert.match(await seenText(page, "#summary"), /The map disagrees with 2 bubbles/);
  await page.click("#hide-disagreeing");
  const expected = indexesWhere(bubbles, (_, i) => !marked.includes(i));
  assert.deepEqual((await paintedRows(page)).rows, expected);
  assert.equal(await showingCount(page), expected.length);
  await page.click("#hide-disagreeing");
  await page.click(`#bubbles tbody tr:nth-child(${marked[0] + 1})`);
  assert.match(await seenText(page, "#drawing .warning"), /map disagrees/);
  assert.ok(await inSight(page, "#drawing .warning"));
  assert.deepEqual(problems, []);
  await page.closeAll();
});

// The address holds the view: a bookmark or a shared link opens it again,
// and the back button steps back through it.
test("the view is kept in the address, shared and gone back through", async () => {
  const bubbles = reports.sample.bubbles;
  const { page } = await open(reports.sample.page, TALL);
  await page.click("#only-single");
  await page.type("#min-size", "15");
  await page.click('th[data-sort="sectors"] button');
  const keep = (b) => b.entrances.length === 1 && b.members.length >= 15;
  const expected = indexesWhere(bubbles, keep)
    .sort((a, b) => bubbles[b].members.length - bubbles[a].members.length || a - b);
  assert.deepEqual((await paintedRows(page)).rows, expected);
  await page.click(`#bubbles tbody tr[data-index="${expected[1]}"]`);
  const heading = await seenText(page, "#drawing h2");
  assert.match(heading, new RegExp(`entrance at ${bubbles[expected[1]].entrances[0]}\\b`));
  const url = page.url();
  assert.match(url, /#/);

  // Shared: the same address in another browser shows the same view.
  const other = await open(reports.sample.page, { ...TALL, hash: url.slice(url.indexOf("#")) });
  assert.deepEqual((await paintedRows(other.page)).rows, expected);
  assert.equal(await seenText(other.page, "#drawing h2"), heading);
  assert.equal(await other.page.$eval("#min-size", (e) => e.value), "15");
  assert.deepEqual(other.problems, []);
  await other.page.closeAll();

  // Back: the drawing closes, then the sort goes, then the size filter.
  await page.goBack();
  assert.equal(await seenText(page, "#drawing h2"), null);
  assert.match(await seenText(page, "#drawing"), /Open a row/);
  await page.goBack();
  assert.deepEqual((await paintedRows(page)).rows, indexesWhere(bubbles, keep));
  await page.goBack();
  assert.deepEqual((await paintedRows(page)).rows,
                   indexesWhere(bubbles, (b) => b.entrances.length === 1));
  assert.equal(await page.$eval("#min-size", (e) => e.value), "");
  await page.goForward();
  assert.equal(await showingCount(page), indexesWhere(bubbles, keep).length);
  await page.closeAll();
});

test("pinned bubbles keep their note and can be shown first", async () => {
  const bubbles = reports.sample.bubbles;
  const { page } = await open(reports.sample.page, TALL);
  await page.click('th[data-sort="sectors"] button');
  const smallest = bubbles.reduce((best, b, i) =>
    (b.members.length < bubbles[best].members.length ? i : best), 0);
  await page.click(`#bubbles tbody tr[data-index="${smallest}"]`);
  await page.click("#drawing .tools button");  // the pin
  await page.type("#drawing .tools input", "ore, \"two\" ports");
  const rowOf = `#bubbles tbody tr[data-index="${smallest}"]`;
  assert.equal(await seenText(page, `${rowOf} .pin-mark`), "\u2605");
  assert.equal(await seenText(page, `${rowOf} td.note`), "ore, \"two\" ports");
  // The next visit, the pin is there; asked, it comes first.
  await page.reload({ waitUntil: "load" });
  assert.equal(await seenText(page, `${rowOf} td.note`), "ore, \"two\" ports");
  assert.notEqual((await paintedRows(page)).rows[0], smallest);
  await page.click("#pinned-first");
  assert.equal((await paintedRows(page)).rows[0], smallest);
  assert.equal((await paintedRows(page)).rows.length, bubbles.length);
  // Unpinned, it goes back among the others.
  await page.click(rowOf);
  await page.click("#drawing .tools button");
  assert.equal(await seenText(page, `${rowOf} .pin-mark`), null);
  assert.notEqual((await paintedRows(page)).rows[0], smallest);
  await page.closeAll();
});

test("the download buttons give the rows shown as CSV and JSON", async () => {
  const report = reports.sample;
  const downloads = mkdtempSync(join(work, "downloads-"));
  const { page } = await open(report.page, { ...TALL, downloads });
  await page.click("#only-single");
  await page.type("#max-size", "12");
  await page.click('th[data-sort="sectors"] button');
  const shown = await shownRows(page);
  assert.ok(shown.length > 3);
  async function fetch(button, file) {
    await page.click(button);
    const path = join(downloads, file);
    for (let i = 0; i < 100 && !existsSync(path); ++i) await new Promise((r) => setTimeout(r, 50));
    return readFileSync(path, "utf8");
  }
  // The CSV is --csv's header and its rows of the bubbles shown, in their
  // order on screen, byte for byte: the routes the page found included.
  const csv = await fetch("#download-csv", "sample.csv");
  const rows = atlas(["--sectors", join(process.env.EXAMPLES, "sectors.txt"), "--csv",
                      "sample.lst"]).split("\r\n");
  assert.equal(csv, [rows[0]].concat(shown.map((i) => rows[i + 1])).join("\r\n") + "\r\n");
  assert.match(rows[0], /,route,routeOneWay,routeBack,routeBackOneWay$/);
  const json = JSON.parse(await fetch("#download-json", "sample.json"));
  assert.deepEqual(json, { universe: report.json.universe, home: report.json.home,
                           bubbles: shown.map((i) => report.bubbles[i]) });
  assert.deepEqual(readdirSync(downloads).sort(), ["sample.csv", "sample.json"]);
  await page.closeAll();
});

// Report names that try to end the data block, open a comment in it, break
// out of a string or a line: the page still shows every row and the
// summary, and runs nothing of theirs.
test("hostile report names neither break the page nor run a script", async () => {
  const names = [
    "x<!--<script>.lst",
    "x</script><script>window.injected=1</script>.lst",
    "q\"u'o\\te<img src=x onerror=\"window.injected=2\">.lst",
    "line\u2028para\u2029.lst",
  ];
  const bubbles = reports.sample.bubbles;
  for (const name of names) {
    const path = join(work, name);
    mkdirSync(join(path, ".."), { recursive: true });
    writeFileSync(path, reports.sample.report);
    atlas(["-o", "hostile.html", name]);
    const { page, problems } = await open(join(work, "hostile.html"), TALL);
    assert.deepEqual((await paintedRows(page)).rows, bubbles.map((_, i) => i), name);
    assert.equal(await showingCount(page), bubbles.length);
    assert.equal(await seenText(page, "#summary"),
      `${bubbles.length} bubbles in ${name}: ${bubbles.length} with one entrance.`);
    assert.equal(await page.title(), "Atlas of bubbles: " + name);
    assert.equal(await page.evaluate(() => window.injected), undefined, name);
    assert.deepEqual(problems, [], name);
    await page.closeAll();
  }
});

test("the page passes an accessibility audit, closed and with a bubble open",
  async () => {
    const { page } = await open(reports.sample.page);
    assert.deepEqual(await accessibilityProblems(page), []);
    await page.click("#bubbles tbody tr");
    await page.type("#find", String(reports.sample.bubbles[0].members[0]));
    assert.deepEqual(await accessibilityProblems(page), []);
    await page.closeAll();
    const small = await open(reports.sample.page, { width: 400, height: 800 });
    await small.page.click("#bubbles tbody tr");
    assert.deepEqual(await accessibilityProblems(small.page), []);
    await small.page.closeAll();
  });

// The README's picture is made by screenshot.mjs, which checks what it
// shows before it writes it.
test("the README's picture shows the rows it counts", () => {
  const picture = join(work, "atlas.png");
  execFileSync("node", [new URL("./screenshot.mjs", import.meta.url).pathname,
                        reports.sample.page, picture], { stdio: "pipe" });
  const png = readFileSync(picture);
  assert.equal(png.readUInt32BE(16), 1440);
  assert.equal(png.readUInt32BE(20), 900);
});
