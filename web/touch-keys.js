// The page by touch alone: the touch keys (Return, Esc, Backspace, the arrows, the battle's
// Z X C, F2 and F3 for the kana mode), the system keyboard raised on demand, the kana
// keyboard, and a tap on the screen as a key where the game waits for a single key. Shown
// at once on a touch screen, and by the "Touch keys" switch anywhere. Also keeps the play
// area's height the viewport's less the header's, for the small screens' layout. Built in
// front of emscripten's loader (--pre-js) after the kana keyboard.
'use strict';

// `page`: queue(event) gives the run an event as a key would, focus() puts the keys back
// on the input field, showTexts(element) puts the page's texts into the element's labels,
// velk is the page's state (velk.waitingFor: 'key', 'line' or null).
function installTouchKeys(page) {
  const $ = (id) => document.getElementById(id);
  const ime = $('ime');
  const touchScreen = (window.matchMedia && matchMedia('(pointer: coarse)').matches) ||
    navigator.maxTouchPoints > 0;
  // What a tap on the screen types where a single key is awaited.
  const TAP = 'key Enter';

  let systemKeyboard = false;
  // On a touch screen the input field raises no system keyboard until it is asked for, so
  // that the keys stay on the field without covering the screen.
  function setSystemKeyboard(on, focus = true) {
    systemKeyboard = on;
    $('system-keyboard').setAttribute('aria-pressed', String(on));
    if (touchScreen || on) ime.setAttribute('inputmode', on ? 'text' : 'none');
    if (!on) ime.blur();
    if (focus) page.focus();
  }
  // `focus`: the keys go back to the field (not at load, where the page gives it the focus
  // once the first frame is drawn).
  function show(on, focus = true) {
    document.body.classList.toggle('touch', on);
    $('touch').hidden = !on;
    $('touch-toggle').setAttribute('aria-pressed', String(on));
    if (!on) setSystemKeyboard(false, focus);
  }

  for (const key of document.querySelectorAll('#touch-keys [data-key]')) {
    if (!key.dataset.text) key.textContent = PAGE_KEY_SIGNS[key.dataset.key];
    key.addEventListener('click', () => {
      page.queue(key.dataset.key);
      page.focus();
    });
  }
  $('touch-toggle').addEventListener('click', () => show($('touch').hidden));
  $('system-keyboard').addEventListener('click', () => setSystemKeyboard(!systemKeyboard));

  // The kana keyboard takes the touch keys' place (it has Backspace and Return of its own).
  // Its keys are made when it is first opened, in the page's language then: the load does
  // not wait for them.
  const board = $('kana-board');
  let kana = null;
  const landscape = window.matchMedia ? matchMedia('(orientation: landscape)') : null;
  const layKana = () => kana.layout(landscape ? landscape.matches : false);
  function openKana(on) {
    if (on && !kana) {
      kana = makeKanaKeyboard(board, (event) => {
        page.queue(event);
        page.focus();
      }, () => openKana(false));
      page.showTexts(board);
      if (landscape) landscape.addEventListener('change', layKana);
      layKana();
    }
    board.hidden = !on;
    $('touch-keys').hidden = on;
    $('kana-open').setAttribute('aria-expanded', String(on));
    if (on) kana.reset();
    page.focus();
  }
  $('kana-open').addEventListener('click', () => openKana(true));

  // A tap (a touch or a pen, not a mouse's click) on the screen where the game waits for a
  // single key is that key; where an entry waits, the keys above type its text.
  $('screen').addEventListener('pointerup', (e) => {
    if (e.pointerType === 'mouse' || page.velk.waitingFor !== 'key') return;
    if (e.target.closest('button')) return;  // the buttons at a run's end
    page.queue(TAP);
  });

  // The small screens' play area fills the viewport under the header.
  const header = document.querySelector('header');
  const measure = () => document.documentElement.style.setProperty('--header-height',
                                                                    header.offsetHeight + 'px');
  // The observer measures at the page's first layout (and after each change).
  if (window.ResizeObserver) new ResizeObserver(measure).observe(header);
  else measure();

  if (touchScreen) ime.setAttribute('inputmode', 'none');
  show(touchScreen, false);
  return {
    // Fullscreen takes the touch keys with the screen while they are shown.
    fullscreenElement: () => ($('touch').hidden ? $('screen') : $('play-area')),
    // A run starting brings the play area into view on a small screen, at the next frame,
    // whose layout the scroll takes: a scroll now would lay the page out before the run.
    runStarts: () => requestAnimationFrame(() => window.scrollTo(0, 0)),
  };
}
