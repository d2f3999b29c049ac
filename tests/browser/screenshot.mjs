// The README's picture of the atlas: the sample's page sorted by size, with
// the bubble behind sector 151 open (it has a back door with a real exit)
// and one of its sectors pointed at.
//
//   node tests/browser/screenshot.mjs PAGE PNG
import { resolve } from "node:path";
import { launchChromium } from "./chromium.mjs";

const [page, picture] = process.argv.slice(2);
const browser = await launchChromium();
try {
  const tab = await browser.newPage();
  await tab.setViewport({ width: 1360, height: 860 });
  await tab.goto("file://" + resolve(page), { waitUntil: "load" });
  await tab.click('th[data-sort="sectors"]');
  await tab.click('#bubbles tbody tr[data-entrance="151"]');
  await tab.hover('#drawing svg g.node[data-sector="3233"]');
  await tab.screenshot({ path: picture });
} finally {
  await browser.close();
}
