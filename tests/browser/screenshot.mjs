// The README's picture of the atlas: the sample's page sorted by size and
// filtered to bubbles of 12 sectors or more, with the bubble behind sector
// 151 open (it has a back door with a real exit) and that back door
// pointed at. Before it writes the picture it checks what it shows: as
// many rows painted as the page says it shows, the drawing and the sector
// in sight, no error; else it writes nothing and exits 1.
//
//   node tests/browser/screenshot.mjs PAGE PNG
import { resolve } from "node:path";
import { launchChromium } from "./chromium.mjs";
import { inSight, paintedRows, showingCount } from "./seen.mjs";

const [page, picture] = process.argv.slice(2);
const browser = await launchChromium();
const faults = [];
try {
  const tab = await browser.newPage();
  tab.on("pageerror", (e) => faults.push(e.message));
  await tab.setViewport({ width: 1440, height: 900 });
  await tab.goto("file://" + resolve(page), { waitUntil: "load" });
  await tab.click('th[data-sort="sectors"] button');
  await tab.type("#min-size", "12");
  await tab.click('#bubbles tbody tr[data-entrance="151"]');
  await tab.hover('#drawing svg g.node[data-sector="3233"]');
  const shown = await showingCount(tab);
  const rows = (await paintedRows(tab)).rows.length;
  if (!(shown > 1 && rows === shown))
    faults.push(`${rows} rows painted, but the page says it shows ${shown}`);
  if (!(await inSight(tab, '#drawing svg g.node[data-sector="3233"]', "#drawing .view")))
    faults.push("sector 3233 is not in sight in the drawing");
  if (faults.length === 0) await tab.screenshot({ path: picture });
} finally {
  await browser.close();
}
if (faults.length) {
  console.error("screenshot.mjs: " + faults.join("; "));
  process.exit(1);
}
