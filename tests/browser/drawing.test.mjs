// zarnook-atlas's drawing of a bubble, and the page by keyboard and on a
// phone-sized screen, in a real headless Chromium: what is drawn, that
// labels stay readable (the drawing scrolls instead), zoom and pan by
// buttons, wheel, drag and keys, the found sector marked and in sight,
// rows and sectors reached from the keyboard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import {
  inSight, makeReports, open, painted, seenText, startBrowser, stopBrowser,
} from "./pages.mjs";

const reports = makeReports();
before(startBrowser);
after(stopBrowser);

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

const row = (i) => `#bubbles tbody tr[data-index="${i}"]`;
const node = (sector) => `#drawing svg g.node[data-sector="${sector}"]`;

// The sectors drawn that a person can see in the drawing's frame.
const nodesInSight = (page) => page.$$eval("#drawing svg g.node", (nodes) => {
  const frame = document.querySelector("#drawing .view").getBoundingClientRect();
  return nodes.filter((g) => {
    const box = g.getBoundingClientRect();
    return box.right > frame.left && box.left < frame.right &&
           box.bottom > frame.top && box.top < frame.bottom;
  }).length;
});

// Labels are never drawn below 10 pixels (give or take rounding).
const READABLE = 9.99;

// The height in screen pixels of the smallest label drawn.
const smallestLabel = (page) => page.$$eval("#drawing svg text", (texts) =>
  Math.min(...texts.map((t) => parseFloat(getComputedStyle(t).fontSize) * t.getScreenCTM().a)));

// Where a sector is on screen.
const centre = (page, sector) => page.$eval(node(sector), (g) => {
  const box = g.getBoundingClientRect();
  return { x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2 };
});

const frameScroll = (page) => page.$eval("#drawing .view", (v) =>
  ({ left: v.scrollLeft, top: v.scrollTop, wide: v.scrollWidth > v.clientWidth,
     most: v.scrollWidth - v.clientWidth }));

for (const name of ["sample", "generated"]) {
  test(`${name}: an opened row draws its sectors and outside neighbours`, async () => {
    const report = reports[name];
    const drawn = sectorsDrawn(report.report);
    const { page, problems } = await open(report.page);
    // The largest bubble, one with several entrances, one with a real exit.
    const pick = new Set([
      report.bubbles.reduce((best, b, i) =>
        (b.members.length > report.bubbles[best].members.length ? i : best), 0),
      report.bubbles.findIndex((b) => b.entrances.length > 1),
      report.bubbles.findIndex((b) => b.exits.length > 0),
    ].filter((i) => i >= 0));
    for (const i of pick) {
      await page.click(row(i));
      const b = report.bubbles[i];
      assert.match(await seenText(page, "#drawing h2"),
                   new RegExp(`^${b.members.length}-sector bubble with`));
      assert.equal(await page.$$eval("#drawing svg g.node", (g) => g.length), drawn[i]);
      assert.equal(await page.$$eval("#drawing svg g.node.inside", (g) => g.length),
                   b.members.length + b.entrances.length);
      assert.equal(await page.$$eval("#drawing svg .link.exit", (l) => l.length),
                   b.exits.length);
      assert.ok(await inSight(page, "#drawing .view"), "the drawing's frame is in sight");
      assert.ok(await nodesInSight(page) > 0);
      // Pointing at a sector tells its warps.
      const sector = b.members[0];
      await page.$eval(node(sector), (g) => g.scrollIntoView({ block: "center", inline: "center" }));
      await page.hover(node(sector));
      assert.match(await seenText(page, "#sector-info"),
                   new RegExp(`^Sector ${sector} \\(member.*warps to`));
    }
    assert.ok(await smallestLabel(page) >= READABLE);
    assert.deepEqual(problems, []);
    await page.closeAll();
  });
}

test("a real exit is drawn apart from a one-way warp between members", async () => {
  const { page, problems } = await open(reports.handmade.page);
  await page.click(row(0));
  const twelve = await page.$eval(node(12),
    (g) => [g.getAttribute("class"), g.querySelector("text").textContent]);
  assert.match(twelve[0], /back-door/);
  assert.match(twelve[0], /unexplored/);
  assert.equal(twelve[1], "([12])");
  assert.equal(await page.$$eval("#drawing svg .link.exit", (l) => l.length), 1);
  assert.equal(await page.$$eval("#drawing svg .link.one-way:not(.exit)", (l) => l.length), 1);
  assert.deepEqual(await page.$eval(row(0), (r) =>
    Array.from(r.cells).map((c) => c.innerText).slice(4, 8)), ["3", "2", "1", "1"]);
  assert.deepEqual(problems, []);
  await page.closeAll();
});

// A 512-sector bubble (half a binary tree): its widest row holds 256
// sectors, far wider than any window.
const treeHalf = 0;
const half = reports.tree.bubbles[treeHalf];

test("a large bubble keeps readable labels and scrolls; buttons zoom", async () => {
  const { page, problems } = await open(reports.tree.page);
  await page.click(row(treeHalf));
  assert.equal(half.members.length, 512);
  assert.equal(await page.$$eval("#drawing svg g.node.inside", (g) => g.length), 512 + 1);
  assert.ok(await smallestLabel(page) >= READABLE, "labels readable when it opens");
  assert.ok((await frameScroll(page)).wide, "the drawing scrolls");
  assert.ok(await inSight(page, node(half.entrances[0]), "#drawing .view"),
            "the entrance is in sight");
  const zoomOut = '#drawing button[aria-label="Zoom out"]';
  for (let i = 0; i < 6; ++i) await page.click(zoomOut);
  assert.ok(await smallestLabel(page) >= READABLE, "labels readable zoomed out as far as it goes");
  const least = await smallestLabel(page);
  await page.click('#drawing button[aria-label="Zoom in"]');
  await page.click('#drawing button[aria-label="Zoom in"]');
  assert.ok(Math.abs(await smallestLabel(page) / least - 1.5625) < 0.01, "two steps of 1.25");
  await page.click('#drawing button[aria-label="Fit the drawing to its frame"]');
  assert.ok(Math.abs(await smallestLabel(page) - least) < 0.01);
  assert.deepEqual(problems, []);
  await page.closeAll();
});

test("the wheel zooms about the pointer, dragging moves the drawing", async () => {
  const { page } = await open(reports.tree.page);
  await page.click(row(treeHalf));
  // The sector nearest the middle of the frame.
  const member = await page.$eval("#drawing .view", (v) => {
    const frame = v.getBoundingClientRect();
    const x = (frame.left + frame.right) / 2, y = (frame.top + frame.bottom) / 2;
    let best = null, distance = Infinity;
    for (const g of v.querySelectorAll("g.node")) {
      const box = g.getBoundingClientRect();
      const d = Math.hypot((box.left + box.right) / 2 - x, (box.top + box.bottom) / 2 - y);
      if (d < distance) { best = g; distance = d; }
    }
    return Number(best.dataset.sector);
  });
  const before = await centre(page, member);
  const label = await smallestLabel(page);
  await page.mouse.move(before.x, before.y);
  await page.mouse.wheel({ deltaY: -300 });
  await painted(page);
  assert.ok(await smallestLabel(page) > label * 1.3, "zoomed in");
  const after = await centre(page, member);
  assert.ok(Math.hypot(after.x - before.x, after.y - before.y) < 3,
            "the sector under the pointer stays under it");
  // Drag from an empty place a little left and up: the drawing follows.
  const frame = await page.$eval("#drawing .view", (v) => {
    const b = v.getBoundingClientRect();
    return { x: (b.left + b.right) / 2, y: (b.top + b.bottom) / 2 };
  });
  await page.mouse.move(frame.x, frame.y);
  await page.mouse.down();
  await page.mouse.move(frame.x - 60, frame.y - 40, { steps: 5 });
  await page.mouse.move(frame.x - 120, frame.y - 80, { steps: 5 });
  await page.mouse.up();
  const moved = await centre(page, member);
  assert.ok(Math.abs(moved.x - (after.x - 120)) < 2 && Math.abs(moved.y - (after.y - 80)) < 2,
            `the drawing moved with the pointer: ${JSON.stringify([after, moved])}`);
  await page.closeAll();
});

test("the found sector is marked in the drawing and brought into sight", async () => {
  const { page } = await open(reports.tree.page);
  // Sectors far from the entrance, on the widest row.
  const deep = half.members[half.members.length - 1];
  const other = half.members[half.members.length - 200];
  await page.type("#find", String(deep));
  await page.click(row(treeHalf));
  assert.ok(await inSight(page, node(deep), "#drawing .view"), "the found sector is in sight");
  const ring = await page.$eval(`${node(deep)} circle.found-ring`, (c) =>
    [getComputedStyle(c).stroke, c.checkVisibility()]);
  assert.deepEqual(ring, ["rgb(30, 132, 73)", true]);
  assert.equal(await page.$$eval("#drawing svg circle.found-ring", (c) => c.length), 1);
  assert.match(await seenText(page, "#sector-info"), new RegExp(`^Sector ${deep} \\(member\\)`));
  // Another sector found: the mark moves and the drawing follows.
  await page.click("#find", { count: 3 });
  await page.type("#find", String(other));
  assert.ok(await inSight(page, node(other), "#drawing .view"));
  assert.equal(await page.$$eval("#drawing svg circle.found-ring", (c) => c.length), 1);
  assert.equal(await page.$$eval(`${node(other)} circle.found-ring`, (c) => c.length), 1);
  await page.closeAll();
});

// The table is one stop for Tab; the arrow keys move between the rows
// shown; Enter opens; Tab goes on into the drawing, whose sectors the
// arrow keys walk, and whose keys zoom and move it.
test("rows and sectors are reached from the keyboard", async () => {
  const report = reports.sample;
  const { page } = await open(report.page);
  await page.click("#only-single");
  await page.focus('th[data-sort="distance"] button');
  await page.keyboard.press("Tab");
  const focused = () => page.evaluate(() => {
    const e = document.activeElement;
    return e.matches("tbody tr") ? "row " + e.dataset.index :
      e.matches(".node") ? "sector " + e.dataset.sector : e.tagName + " " + e.innerText;
  });
  assert.equal(await focused(), "row 0");
  for (let i = 0; i < 3; ++i) await page.keyboard.press("ArrowDown");
  assert.equal(await focused(), "row 3");
  await page.keyboard.press("ArrowUp");
  assert.equal(await focused(), "row 2");
  await page.keyboard.press("End");
  assert.equal(await focused(), "row " + (report.bubbles.length - 1));
  assert.ok(await inSight(page, "#bubbles tbody tr:focus", "#list"), "the last row scrolled into sight");
  await page.keyboard.press("Home");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("Enter");
  assert.match(await seenText(page, "#drawing h2"),
               new RegExp(`entrance at ${report.bubbles[1].entrances[0]}\\b`));
  // Shift+Tab from the table goes back to the headers, not to another row.
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  assert.match(await focused(), /^BUTTON Distance/);
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "row 1", "back into the table on the row it left");
  // On into the drawing: a few stops (pin, zoom, fit, close), then a sector.
  let stops = 0;
  do {
    await page.keyboard.press("Tab");
    ++stops;
  } while (!(await focused()).startsWith("sector") && stops < 10);
  const entrance = report.bubbles[1].entrances[0];
  assert.equal(await focused(), "sector " + entrance);
  assert.ok(stops <= 6, `${stops} stops from the table to the drawing`);
  await page.keyboard.press("ArrowDown");
  const next = await focused();
  assert.match(next, /^sector \d+$/);
  assert.notEqual(next, "sector " + entrance);
  assert.match(await seenText(page, "#sector-info"), new RegExp(`^${next.replace("sector", "Sector")} `));
  assert.ok(await inSight(page, "#drawing svg g.node:focus", "#drawing .view"));
  const label = await smallestLabel(page);
  await page.keyboard.press("+");
  assert.ok(await smallestLabel(page) > label * 1.2, "+ zooms in");
  const scroll = await frameScroll(page);
  await page.keyboard.down("Shift");
  await page.keyboard.press("ArrowRight");
  await page.keyboard.up("Shift");
  assert.ok(scroll.most > 0, "zoomed in, the drawing is wider than its frame");
  assert.equal((await frameScroll(page)).left, Math.min(scroll.most, scroll.left + 80),
               "Shift+arrow moves the drawing");
  await page.keyboard.down("Shift");
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.up("Shift");
  assert.equal((await frameScroll(page)).left, Math.max(0, Math.min(scroll.most, scroll.left + 80) - 80));
  await page.closeAll();
});

test("on a phone-sized screen: entrance, size and distance, and the drawing below", async () => {
  const report = reports.sample;
  const { page, problems } = await open(report.page, { width: 400, height: 800 });
  const headers = await page.$$eval("#bubbles thead th", (cells) => cells
    .filter((c) => c.checkVisibility()).map((c) => {
      const box = c.getBoundingClientRect();
      return [c.innerText.trim(), box.left >= 0 && box.right <= innerWidth];
    }));
  assert.deepEqual(headers, [["Mark", true], ["Entrance", true], ["Sectors", true],
                             ["Distance", true]]);
  const first = await page.$eval("#bubbles tbody tr", (r) => Array.from(r.cells)
    .filter((c) => c.checkVisibility()).map((c) => {
      const box = c.getBoundingClientRect();
      return box.left >= 0 && box.right <= innerWidth ? c.innerText : "out of sight";
    }));
  const b = report.bubbles[0];
  assert.deepEqual(first, ["", String(b.entrances[0]), String(b.members.length), String(b.distance)]);
  const noSideways = () => page.evaluate(() =>
    document.scrollingElement.scrollWidth <= innerWidth);
  assert.ok(await noSideways(), "nothing sideways to scroll to");
  await page.click("#bubbles tbody tr");
  await painted(page);
  assert.ok(await noSideways());
  const frame = await page.$eval("#drawing .view", (v) => {
    const box = v.getBoundingClientRect();
    return { left: box.left, right: box.right, top: box.top, bottom: box.bottom };
  });
  assert.ok(frame.left >= 0 && frame.right <= 400, "the drawing fits across");
  assert.ok(frame.top < 800 && frame.bottom > 0, "and opening the row brought it into sight");
  assert.ok(await nodesInSight(page) > 0);
  assert.ok(await inSight(page, "#drawing h2"));
  assert.deepEqual(problems, []);
  await page.closeAll();
});
