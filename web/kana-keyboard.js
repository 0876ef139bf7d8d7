// The on-screen kana keyboard: the 50-sound grid of PAGE_KANA (page-texts.js), with keys
// that change the next kana (voiced ゛, semi-voiced ゜, small) or every one (katakana),
// the long vowel, Backspace, Return and a key that closes it. Each kana is typed as text,
// as an input method's would be, so a password in kana can be typed without a keyboard.
// Built in front of emscripten's loader (--pre-js) after the page's texts.
'use strict';

// Builds the keys into `board`; `type(event)` queues the page's events ('text か',
// 'key Enter'), `close()` closes the board. The grid lies as the table in portrait (a row
// for each consonant) and turned, right to left, in landscape: `layout(landscape)` lays it.
function makeKanaKeyboard(board, type, close) {
  const changes = { voiced: PAGE_KANA.voiced, semiVoiced: PAGE_KANA.semiVoiced, small: PAGE_KANA.small };
  const once = new Set();  // the modifiers for the next kana
  let katakana = false;
  const changed = (table, kana) => {
    const at = table.plain.indexOf(kana);
    return at < 0 ? kana : table.changed[at];
  };
  const shown = (kana) => {
    let form = kana;
    for (const name of once) form = changed(changes[name], form);
    return katakana ? changed(PAGE_KANA.katakana, form) : form;
  };
  const grid = document.createElement('div');
  grid.className = 'kana-grid';
  const cells = [];
  PAGE_KANA.rows.forEach((row, consonant) => {
    Array.from(row).forEach((kana, vowel) => {
      if (kana === ' ') return;
      const key = document.createElement('button');
      key.type = 'button';
      key.dataset.kana = kana;
      key.addEventListener('click', () => {
        type('text ' + shown(kana));
        once.clear();
        relabel();
      });
      cells.push({ key, consonant, vowel });
      grid.append(key);
    });
  });
  const controls = document.createElement('div');
  controls.className = 'kana-controls';
  const control = (label, name, shownText, act) => {
    const key = document.createElement('button');
    key.type = 'button';
    key.dataset.textLabel = label;
    key.dataset.kanaControl = name;
    if (shownText) key.textContent = shownText;
    key.addEventListener('click', act);
    controls.append(key);
    return key;
  };
  const modifiers = {};
  // (Plain objects: emscripten's minifier of this Debian release breaks a loop that takes
  // arrays apart here.)
  for (const modifier of [{ name: 'voiced', label: 'kanaVoiced' },
                          { name: 'semiVoiced', label: 'kanaSemiVoiced' },
                          { name: 'small', label: 'kanaSmall' }]) {
    const name = modifier.name;
    modifiers[name] = control(modifier.label, name, PAGE_KEY_SIGNS[name], () => {
      if (once.has(name)) {
        once.delete(name);
      } else {
        // Voiced and semi-voiced are one or the other.
        if (name === 'voiced') once.delete('semiVoiced');
        if (name === 'semiVoiced') once.delete('voiced');
        once.add(name);
      }
      relabel();
    });
  }
  const toKatakana = control('kanaKatakana', 'katakana', PAGE_KEY_SIGNS.katakana, () => {
    katakana = !katakana;
    relabel();
  });
  control('kanaLong', 'long', PAGE_KEY_SIGNS.long, () => type('text ' + PAGE_KEY_SIGNS.long));
  control('keyBackspace', 'backspace', PAGE_KEY_SIGNS['key Backspace'], () => type('key Backspace'));
  control('keyEnter', 'enter', PAGE_KEY_SIGNS['key Enter'], () => type('key Enter'));
  const closing = control('kanaClose', 'close', '', close);
  closing.dataset.text = 'kanaCloseShort';
  board.append(grid, controls);

  function relabel() {
    for (const cell of cells) cell.key.textContent = shown(cell.key.dataset.kana);
    for (const name of Object.keys(modifiers)) modifiers[name].setAttribute('aria-pressed', String(once.has(name)));
    toKatakana.textContent = PAGE_KEY_SIGNS[katakana ? 'hiragana' : 'katakana'];
    toKatakana.setAttribute('aria-pressed', String(katakana));
  }
  relabel();
  return {
    layout(landscape) {
      const columns = PAGE_KANA.rows.length;
      for (const cell of cells) {
        cell.key.style.gridRow = String((landscape ? cell.vowel : cell.consonant) + 1);
        cell.key.style.gridColumn = String(landscape ? columns - cell.consonant : cell.vowel + 1);
      }
      grid.style.gridTemplateColumns = 'repeat(' + (landscape ? columns : 5) + ', minmax(44px, 1fr))';
    },
    reset() {
      once.clear();
      katakana = false;
      relabel();
    },
  };
}
