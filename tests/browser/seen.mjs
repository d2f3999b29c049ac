// What a person sees on an atlas page: rows that are laid out and painted,
// elements inside the viewport, the text on screen; never what the page's
// own attributes claim. Used by the tests and by the README's picture.

// Waits until the browser has painted what the last action changed (rows
// brought into sight by a sort are laid out at the next frame).
export const painted = (page) => page.evaluate(() =>
  new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))));

// The rows a person can see, in the order of the table: laid out (not
// display: none, with an offset parent) and visible by checkVisibility.
export async function shownRows(page) {
  await painted(page);
  return page.$$eval("#bubbles tbody tr", (rows) => rows
    .filter((r) => getComputedStyle(r).display !== "none" && r.offsetParent !== null &&
                   r.checkVisibility({ visibilityProperty: true, opacityProperty: true }))
    .map((r) => Number(r.dataset.index)));
}

// The rows painted in the list's visible area, top to bottom, found by
// asking the browser what is under points down the Entrance column, and
// how many rows the area has room for.
export async function paintedRows(page) {
  await painted(page);
  return page.evaluate(() => {
    const list = document.getElementById("list");
    list.scrollTop = 0;
    const area = list.getBoundingClientRect();
    const head = document.querySelector("#bubbles thead").getBoundingClientRect();
    const column = document.querySelector("#bubbles th[data-sort=entrance]")
      .getBoundingClientRect();
    const x = (column.left + column.right) / 2;
    const bottom = Math.min(area.bottom, innerHeight);
    const rows = [];
    for (let y = head.bottom + 1; y < bottom; y += 4) {
      const hit = document.elementFromPoint(x, y);
      const row = hit && hit.closest("tbody tr");
      if (row && rows[rows.length - 1] !== row) rows.push(row);
    }
    const rowHeight = rows.length ? rows[0].getBoundingClientRect().height : 26;
    return { rows: rows.map((r) => Number(r.dataset.index)),
             room: Math.floor((bottom - head.bottom) / rowHeight) };
  });
}

// N of "Showing N of M bubbles."
export const showingCount = (page) => page.$eval("#shown", (e) => {
  const match = /^Showing (\d+) of \d+ bubbles?\.$/.exec(e.innerText);
  return match ? Number(match[1]) : NaN;
});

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
