// The page for screen readers and keyboards: the text screen's rows as text in a live
// region beside the canvas (a row that scrolls in is added to it, a row that changes is
// said again, so a screen reader says what is new), and the keyboard's focus, which comes
// back to the game's screen after a button, a switch or the file picker is used. Tab and
// Shift+Tab go from the screen to the page's controls and back: the game waits for no Tab.
// Built after velk-page.js, whose Module.page it adds to.
'use strict';

(function () {
  const region = document.getElementById('screen-text');
  const keys = document.getElementById('ime');
  let rows = [];  // the rows the region holds

  function rowElement(text) {
    const row = document.createElement('div');
    row.textContent = text;
    return row;
  }
  // How far the text window scrolled between the two screens: the smallest shift that
  // carries rows of text of the old one onto the new one (all but the last row moved,
  // which the printing may have changed since), or 0.
  function scrolled(old, now) {
    for (let by = 1; by < now.length - 1; by++) {
      let same = old.length === now.length, text = false;
      for (let i = 0; same && i < now.length - by - 1; i++) {
        same = old[i + by] === now[i];
        text = text || now[i] !== '';
      }
      if (same && text) return by;
    }
    return 0;
  }
  function show(text) {
    const now = text === '' ? [] : text.split('\n');
    const by = scrolled(rows, now);
    for (let i = 0; i < by; i++) region.firstChild.remove();
    const kept = rows.slice(by);
    while (region.childElementCount > now.length) region.lastChild.remove();
    now.forEach((row, i) => {
      if (i >= region.childElementCount) region.append(rowElement(row));
      else if (kept[i] !== row) region.children[i].textContent = row;
    });
    rows = now;
  }
  // Until the load's first screen is painted the region keeps the latest text to put in
  // after it, so that the first frame does not wait for the rows; a wait of the run puts it
  // in at once, as the region holds the screen at every wait.
  let early = true, pending = null;
  function showPending() {
    early = false;
    if (pending !== null) show(pending);
    pending = null;
  }
  velk.afterFirstFrame(showPending);
  Module.page.screenText = (text) => {
    if (early) pending = text;
    else show(text);
  };
  const waitingForKey = Module.page.waitingForKey;
  Module.page.waitingForKey = (waiting) => {
    if (waiting && early) showPending();
    waitingForKey(waiting);
  };
  velk.screenText = () => (pending !== null ? pending : rows.join('\n'));

  // After a control is used, the keys go to the game again; a choice among the files and
  // the maker's name keep the focus while they are being chosen.
  const backToScreen = () => {
    if (velk.state !== 'loading') keys.focus();
  };
  document.addEventListener('click', (e) => {
    if (e.target.closest && e.target.closest('button')) backToScreen();
  });
  document.addEventListener('change', (e) => {
    if (['checkbox', 'file', 'select-one'].includes(e.target.type)) backToScreen();
  });
})();
