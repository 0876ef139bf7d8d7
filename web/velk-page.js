// The page around the game: the canvas, the keyboard and input method, the bell, the files
// kept in the browser's storage (IndexedDB, mounted at /velk), the runs of quests and of
// the character maker and their ends, the page's language, and the scripted mode taken from
// the page's address. Built in front of emscripten's loader (--pre-js) after the page's
// texts (page-texts.js), so that it sets up Module before the module starts.
'use strict';

(function () {
  const FOLDER = '/velk';
  const SEEDED = FOLDER + '/.velk-sample-given';  // the sample was put there once
  const WIDTH = 640, HEIGHT = 400;
  const $ = (id) => document.getElementById(id);
  const canvas = $('canvas');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(WIDTH, HEIGHT);
  const ime = $('ime');
  const params = new URLSearchParams(location.search);
  const RUN_BUTTONS = ['play', 'play-sample', 'make'];  // each starts a run

  // What tests and authors can look at: the page's state, the last exit status, the
  // program's messages, where and why the last run stopped on an error (or null), the
  // character file the last run of the maker wrote (or null), the character that another
  // tab held when a run on it was refused (or null) and the figures of the page.
  const velk = window.velk = {
    state: 'loading', status: null, messages: [], stopReason: null, bells: 0, frames: 0,
    keyWaits: 0, made: null, waitingForKey: false, waitingFor: null, held: null,
    figures: { firstFrameMs: null, keyToFrameMs: null },
  };
  // The steps of the load, for bench/web_figures.py: the module instantiated, the folder
  // taken, the module started, the first run called, its first screen drawn.
  const mark = (name) => { if (performance.mark) performance.mark(name); };
  // What the load's first screen does not need is done once it is painted (or at once where
  // the load starts no run, or the run ends before it draws).
  let afterFirst = [];
  function afterFirstFrame(work) {
    if (afterFirst) afterFirst.push(work);
    else work();
  }
  function firstFrameDone() {
    const works = afterFirst;
    afterFirst = null;
    if (works) for (const work of works) work();
  }
  function setState(state) {
    velk.state = state;
    document.body.dataset.state = state;
  }

  // The page's language: the one chosen on the page (remembered in this browser), else the
  // first of the browser's languages that the page speaks, else English.
  const LANGUAGE_KEY = 'velk-language';
  function rememberedLanguage() {
    try { return localStorage.getItem(LANGUAGE_KEY); } catch (e) { return null; }
  }
  function preferredLanguage() {
    const chosen = rememberedLanguage();
    if (chosen && PAGE_TEXTS[chosen]) return chosen;
    for (const tag of navigator.languages || [navigator.language || '']) {
      const primary = tag.toLowerCase().split('-')[0];
      if (PAGE_TEXTS[primary]) return primary;
    }
    return 'en';
  }
  let language = preferredLanguage();
  // The text of the table in the page's language, its {name}s filled in from `values`.
  function text(key, values = {}) {
    return PAGE_TEXTS[language][key].replace(/\{(\w+)\}/g, (whole, name) =>
      (name in values ? String(values[name]) : whole));
  }
  // A text into an element, its parts between backquotes as code.
  function showText(element, said) {
    element.textContent = '';
    said.split('`').forEach((part, i) => {
      if (i % 2 === 0) return element.append(part);
      const code = document.createElement('code');
      code.textContent = part;
      element.append(code);
    });
  }

  // A message goes to the page's list of them, and the latest one also beside the title,
  // where the player looks, until the next run starts.
  function say(said) {
    velk.messages.push(said);
    const line = document.createElement('div');
    line.textContent = said;
    $('messages').appendChild(line);
    $('notice').textContent = said;
    $('notice').hidden = false;
  }

  let stopEchoed = true;  // the error stop's line came on standard error too, or none is due

  // The program's events, queued for the display to take; a wait of the run is woken by
  // the next one.
  const events = [];
  let wake = null, wakeTimer = null;
  let keyTime = null;  // when the oldest key not yet drawn was typed
  function queue(event, time) {
    if (velk.state !== 'running') return;
    events.push(event);
    if (time !== undefined && keyTime === null) keyTime = time;
    if (wake) {
      clearTimeout(wakeTimer);
      const resume = wake;
      wake = null;
      resume();
    }
  }

  // The bell: a short square-wave tone. Browsers let sound start only after a key or a
  // click, so the audio context is made at the first one.
  let audio = null;
  function wantAudio() {
    if (audio === null && (window.AudioContext || window.webkitAudioContext)) {
      try { audio = new (window.AudioContext || window.webkitAudioContext)(); } catch (e) { audio = false; }
    }
    if (audio && audio.state === 'suspended') audio.resume();
  }

  Module.page = {
    // The screen's pixels, 640 x 400 RGBA.
    draw(rgba) {
      image.data.set(rgba);
      context.putImageData(image, 0, 0);
      velk.frames++;
      if (velk.figures.firstFrameMs === null) {
        mark('velk-first-draw');
        requestAnimationFrame(() => {
          velk.figures.firstFrameMs = performance.now();
          setTimeout(firstFrameDone);  // after the frame's paint
        });
      }
      if (keyTime !== null && events.length === 0) {
        const typed = keyTime;
        keyTime = null;
        requestAnimationFrame(() => { velk.figures.keyToFrameMs = performance.now() - typed; });
      }
    },
    takeEvent(buffer, room) {
      if (events.length === 0) return -1;
      const event = events.shift();
      stringToUTF8(event, buffer, room);
      return lengthBytesUTF8(event);
    },
    waitingForKey(waiting) {
      velk.waitingForKey = waiting !== 0;
      velk.waitingFor = waiting === 1 ? 'key' : waiting === 2 ? 'line' : null;
      if (waiting) velk.keyWaits++;
    },
    waitForEvent(timeoutMs) {
      if (events.length > 0) return Promise.resolve();
      return new Promise((resolve) => {
        wake = resolve;
        if (timeoutMs >= 0) wakeTimer = setTimeout(() => { wake = null; resolve(); }, timeoutMs);
      });
    },
    bell(toneMs) {
      velk.bells++;
      if (!audio) return;
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 2000;
      gain.gain.value = 0.05;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + toneMs / 1000);
    },
    title(text) {
      $('title').textContent = text;
      document.title = text;
    },
    // The error stop's line, said as the stop waits for its key; the same line on standard
    // error after the run is not said again.
    stopReason(text) {
      velk.stopReason = text;
      stopEchoed = false;
      say(text);
    },
    finish(status) { velk.status = status; },
  };

  // The canvas at the largest whole scale that fits the screen's room, sharp pixels; in a
  // room smaller than the screen (a phone's), as large as fits, smoothed. Centred on black.
  function fit() {
    const room = $('screen').getBoundingClientRect();
    const fits = Math.min(room.width / WIDTH, room.height / HEIGHT);
    const scale = fits >= 1 ? Math.floor(fits) : Math.max(fits, 0.1);
    canvas.style.width = Math.floor(WIDTH * scale) + 'px';
    canvas.style.height = Math.floor(HEIGHT * scale) + 'px';
    canvas.classList.toggle('smooth', scale < 1);
  }
  // The screen's room changes with the window, fullscreen and a message beside the title.
  if (window.ResizeObserver) new ResizeObserver(fit).observe($('screen'));
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  $('fullscreen').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else touch.fullscreenElement().requestFullscreen().catch(() => say(text('refusedFullscreen')));
    ime.focus();
  });

  // Keys: those that type no character by name, characters as typed (Shift and Caps Lock
  // are the browser's), an input method's text when its composition ends.
  // Tab is the page's: it moves the focus on (the game waits for no Tab).
  const NAMED = new Set(['Enter', 'Backspace', 'Escape', 'ArrowUp', 'ArrowDown',
                         'ArrowLeft', 'ArrowRight', 'F2', 'F3']);
  ime.addEventListener('keydown', (e) => {
    wantAudio();
    if (e.isComposing || e.keyCode === 229) return;
    if (NAMED.has(e.key)) {
      e.preventDefault();
      queue('key ' + e.key, e.timeStamp);
    } else if (Array.from(e.key).length === 1 && !e.ctrlKey && !e.metaKey && !e.altKey) {
      e.preventDefault();
      queue('text ' + e.key, e.timeStamp);
    }
  });
  ime.addEventListener('compositionend', (e) => {
    if (e.data) queue('text ' + e.data, e.timeStamp);
    ime.value = '';
  });
  ime.addEventListener('input', (e) => {
    // Text that came without a key event of its own (a virtual keyboard).
    if (!e.isComposing && e.inputType === 'insertText' && e.data) queue('text ' + e.data, e.timeStamp);
    if (!e.isComposing) ime.value = '';
  });
  $('screen').addEventListener('click', () => { wantAudio(); ime.focus(); });
  for (const id of ['fast', 'mute']) {
    // A watch lets its pace pass in the display's pauses: it stays as it began.
    $(id).addEventListener('change', () => {
      if (id !== 'fast' || !watching) queue(id + ($(id).checked ? ' on' : ' off'));
    });
  }

  // The folder: saved to the browser's storage after every change the page makes; the
  // program's own saves reach it through fsync (which stores the folder) before the run
  // goes on. Every tab of the page has the folder in its own memory over the one storage,
  // so a tab takes the stored files before each run (another tab may have grown a character
  // since) and stores only what it wrote or removed itself since it last looked: its older
  // copy of a file never goes over a newer one that another tab stored.
  const stored = new Map();  // path -> time of change, as the storage and this tab last agreed
  function remember(local) {
    stored.clear();
    for (const path of Object.keys(local.entries)) stored.set(path, local.entries[path].timestamp.getTime());
  }
  function storeOwnChanges(mount, callback) {
    IDBFS.getLocalSet(mount, (error, local) => {
      if (error) return callback(error);
      const written = {}, removed = {};
      for (const path of Object.keys(local.entries)) {
        if (stored.get(path) !== local.entries[path].timestamp.getTime()) written[path] = local.entries[path];
      }
      for (const path of stored.keys()) {
        if (!(path in local.entries)) removed[path] = { timestamp: new Date(0) };
      }
      if (Object.keys(written).length === 0 && Object.keys(removed).length === 0) return callback(null);
      IDBFS.getDB(mount.mountpoint, (error, db) => {
        if (error) return callback(error);
        // The storage's side as far as it matters: what this tab removed. Every file written
        // goes in, the removed ones go out, no other stored file is touched.
        IDBFS.reconcile({ type: 'local', entries: written }, { type: 'remote', db, entries: removed },
                        (error) => {
          if (!error) remember(local);
          callback(error);
        });
      });
    });
  }
  // Takes and stores of the folder go one at a time, in the order asked (the run's saves
  // among them): a take never reads the storage before a store asked earlier is in it.
  function mountFolder() {
    const takeStored = IDBFS.syncfs;
    const sync = (mount, populate, callback) => {
      if (!populate) return storeOwnChanges(mount, callback);
      takeStored(mount, true, (error) => {
        if (error) return callback(error);
        IDBFS.getLocalSet(mount, (error, local) => {
          if (!error) remember(local);
          callback(error);
        });
      });
    };
    // The storage as the top of the page opened it, where it is the one IDBFS opens.
    const openStorage = IDBFS.getDB;
    IDBFS.getDB = (name, callback) => {
      if (name !== FOLDER || !window.velkStorage || IDBFS.dbs[name]) return openStorage(name, callback);
      window.velkStorage.then((db) => {
        if (db.version === IDBFS.DB_VERSION && db.objectStoreNames.contains(IDBFS.DB_STORE_NAME)) {
          IDBFS.dbs[name] = db;
          return callback(null, db);
        }
        db.close();
        openStorage(name, callback);
      }, () => openStorage(name, callback));
    };
    let syncing = Promise.resolve();
    IDBFS.syncfs = (mount, populate, callback) => {
      syncing = syncing.then(() => new Promise((done) => sync(mount, populate, (error) => {
        done();
        callback(error);
      })));
    };
    FS.mkdir(FOLDER);
    FS.mount(IDBFS, {}, FOLDER);
  }
  function persist() {
    return new Promise((resolve) => FS.syncfs(false, (error) => {
      if (error) say(text('notStored', { error }));
      resolve();
    }));
  }
  function fetchStored() {
    return new Promise((resolve) => FS.syncfs(true, (error) => {
      if (error) say(text('notRead', { error }));
      resolve();
    }));
  }
  function names() {
    return FS.readdir(FOLDER).filter((n) => n[0] !== '.' && FS.isFile(FS.stat(FOLDER + '/' + n).mode)).sort();
  }
  // Names as the game compares them: whatever the case of their ASCII letters, as on a DOS
  // disk (a byte of a double-byte character is never a letter).
  const dosName = (name) => name.replace(/[a-z]/g, (c) => c.toUpperCase());
  // The files as the game sees them, listed once: of names that differ only in case (in a
  // folder stored before the page took such a name as the same file), the one the game finds
  // for it, the name in capitals where there is one.
  function listedNames() {
    const all = names();
    return all.filter((n) => {
      const twins = all.filter((m) => dosName(m) === dosName(n));
      return n === (twins.find((m) => m === dosName(m)) || twins[0]);
    });
  }
  const isCharacter = (n) => /\.kmb$/i.test(n);
  const isQuest = (n) => /\.vlk$/i.test(n);
  // The records of plays: each play the page runs writes RECORD, which replays natively
  // (velk --replay=PLAY.REC) or is watched here; a record added is watched at once.
  const RECORD = 'PLAY.REC';
  const isRecord = (n) => /\.rec$/i.test(n);

  function download(name) {
    const bytes = FS.readFile(FOLDER + '/' + name);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function listFiles() {
    const chosen = { character: chosenName('character'), quest: chosenName('quest') };
    const groups = [{ list: 'characters', test: isCharacter, group: 'character' },
                    { list: 'quests', test: isQuest, group: 'quest' }];
    for (const g of groups) {
      const list = g.list, test = g.test, group = g.group;
      const ul = $(list);
      ul.textContent = '';
      const none = document.createElement('li');
      const noneLabel = document.createElement('label');
      const noneRadio = document.createElement('input');
      noneRadio.type = 'radio';
      noneRadio.name = group;
      noneRadio.value = '';
      noneRadio.checked = !chosen[group];
      noneLabel.append(noneRadio, ' ' + text('none'));
      none.append(noneLabel);
      ul.append(none);
      for (const name of listedNames().filter(test)) {
        const li = document.createElement('li');
        const label = document.createElement('label');
        const radio = document.createElement('input');
        radio.type = 'radio';
        radio.name = group;
        radio.value = name;
        radio.checked = chosen[group] === name;
        label.append(radio, ' ' + name);
        li.append(label);
        if (group === 'character') {
          const button = document.createElement('button');
          button.type = 'button';
          button.textContent = text('download');
          button.setAttribute('aria-label', text('downloadNamed', { name }));
          button.dataset.download = name;
          button.addEventListener('click', () => download(name));
          li.append(button);
        }
        ul.append(li);
      }
    }
    const records = $('records');
    records.textContent = '';
    for (const name of listedNames().filter(isRecord)) {
      const li = document.createElement('li');
      li.append(name + ' ');
      const buttons = [{ label: 'watch', act: () => watch(name) },
                       { label: 'download', act: () => download(name) }];
      for (const b of buttons) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = text(b.label);
        button.setAttribute('aria-label', text(b.label + 'Named', { name }));
        button.dataset[b.label] = name;
        button.addEventListener('click', b.act);
        li.append(button);
      }
      records.append(li);
    }
  }
  // A record watched on the screen, as `velk --replay=NAME --display=auto --practice`: its
  // keys at its pace (Space pauses, . steps, + and - change the speed, q ends); a watch
  // never saves the character.
  function watch(name) {
    const words = ['--replay=' + name, '--display=auto', PRACTICE];
    if ($('mute').checked) words.push('--mute');
    if (params.get('trace')) words.push('--trace=' + params.get('trace'));
    play(words, null);
  }
  function chosenName(group) {
    const radio = document.querySelector('input[name="' + group + '"]:checked');
    return radio && radio.value ? radio.value : null;
  }

  // Before the first run the screen says what to do, in the page's font for its language
  // (drawn again once that is loaded).
  let greeting = true;  // no run has drawn on the canvas yet
  function greet() {
    if (!greeting) return;
    context.fillStyle = '#000';
    context.fillRect(0, 0, WIDTH, HEIGHT);
    context.fillStyle = '#fff';
    context.font = '16px ' + getComputedStyle(document.documentElement).getPropertyValue('--fixed');
    text('greeting').split('\n').forEach((line, i) => context.fillText(line, 16, 32 + 20 * i));
  }
  function greetInFont() {
    greet();
    if (document.fonts) document.fonts.load(context.font, text('greeting')).then(greet, () => {});
  }

  function sameBytes(a, b) {
    return a.length === b.length && a.every((byte, i) => byte === b[i]);
  }

  // Files added by the picker or a drop: written into the folder, stored, listed, a quest
  // looked at as --check looks at it. A file larger than the native program reads of a keys
  // file or a record (the module's own figure) is refused before it is read: the page holds
  // every file in memory. A name that differs from a file of the folder only in the case of
  // its letters names that file, as the game finds it: it is added in that one's place.
  async function addFiles(files) {
    if (!files || files.length === 0) {
      say(text('emptyDrop'));
      return;
    }
    const added = [], quests = [];  // the records among them, and the quests
    const largest = Module._velk_largest_file();
    for (const file of files) {
      if (/[\s/]/.test(file.name) || file.name.startsWith('.')) {
        say(text('badName', { name: file.name }));
        continue;
      }
      if (file.size > largest) {
        say(text('tooLarge', { name: file.name, limit: largest / (1 << 20) }));
        continue;
      }
      const bytes = new Uint8Array(await file.arrayBuffer());
      const stored = listedNames().find((n) => dosName(n) === dosName(file.name)) || file.name;
      const path = FOLDER + '/' + stored;
      // A file of the same name with other contents (a character grown by a run, say) is
      // replaced only when the player says so.
      if (FS.analyzePath(path).exists && !sameBytes(FS.readFile(path), bytes) &&
          !window.confirm(text('replace', { name: stored }))) {
        say(text('kept', { name: stored }));
        continue;
      }
      FS.writeFile(path, bytes);
      say(stored === file.name ? text('added', { name: stored }) : text('addedAs', { name: file.name, stored }));
      if (isRecord(stored)) added.push(stored);
      if (isQuest(stored)) quests.push(stored);
    }
    await persist();
    listFiles();
    await checkQuests(quests);
    if (added.length > 0 && !starting) watch(added[added.length - 1]);
  }

  // A quest added is looked at as `velk --check` looks at it (one saved as UTF-8 plays
  // garbled, and the check says so), and its warnings and errors are said as the check
  // words them. A run holds the module, so a quest added during one is looked at after it.
  // The check never sleeps: it has printed all its lines when the call returns.
  const unchecked = [];
  let checking = null;  // the lines the check prints, while it runs
  async function checkQuests(quests) {
    unchecked.push(...quests);
    while (unchecked.length > 0 && !starting) {
      const name = unchecked.shift();
      const lines = checking = [];
      let done;
      try {
        done = Module.ccall('velk_run', 'number', ['string'], [['--check', '--format=json', '--', name].join('\n')],
                            { async: true });
      } catch (error) {
        done = Promise.reject(error);
      }
      checking = null;
      await Promise.resolve(done).catch((error) =>
        lines.push(JSON.stringify({ file: name, severity: 'error', message: String(error) })));
      const reports = lines.map((line) => { try { return JSON.parse(line); } catch (e) { return null; } })
        .filter((r) => r && (r.severity === 'warning' || r.severity === 'error'));
      if (reports.length === 0) continue;
      say(text('checked', { name }));
      for (const r of reports) say(r.file + (r.line ? ':' + r.line : '') + ': ' + r.severity + ': ' + r.message);
    }
  }
  // The files taken so far all in the browser's storage: the last adding settled, and every
  // one before it. Nothing the player sees waits for it; a script that leaves the page (a
  // reload) right after adding files does.
  let adding = Promise.resolve();
  function add(files) {
    const added = addFiles(files);
    adding = Promise.all([adding, added]).then(() => undefined);
    return added;
  }
  $('picker').addEventListener('change', async (e) => {
    await add(e.target.files);
    e.target.value = '';
  });
  document.addEventListener('dragover', (e) => {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragging');
    add(e.dataTransfer ? e.dataTransfer.files : null);
  });

  // What tells a character file written by a run: its node and time of change (a save
  // writes a new file in the old one's place, or changes it).
  function characterStamps() {
    const stamps = new Map();
    for (const name of names().filter(isCharacter)) {
      const info = FS.stat(FOLDER + '/' + name);
      stamps.set(name, info.ino + ':' + info.mtime.getTime());
    }
    return stamps;
  }

  // A run on a character holds it for itself, across the tabs and windows of the page, from
  // its start until its end is stored (closing the tab lets it go too): a second run on it
  // would play the file as it was and write over the battles the first one wins. A run that
  // asks for its character (none chosen) holds the one it opens, and stops if another tab
  // holds that. Where the browser has no Web Locks (an old one, a page not served securely)
  // runs play as before. A practice run writes no character, so it holds none.
  const PRACTICE = '--practice';
  const lockName = (character) => 'velk-character:' + character;
  // Asks for the character without waiting for it: true when this tab holds it until
  // `released` settles, false when another tab holds it, null when there are no locks.
  function hold(character, released) {
    return new Promise((resolve) => {
      if (!(navigator.locks && navigator.locks.request)) return resolve(null);
      navigator.locks.request(lockName(character), { ifAvailable: true }, (lock) => {
        resolve(lock !== null);
        return lock ? released : undefined;
      }).catch(() => resolve(null));  // a browser that refuses locks to this page
    });
  }
  let starting = false;  // a run is asking for its character, or playing
  // The character asked for: `held` settles as hold() does, `release` lets it go.
  function askToHold(character) {
    let release;
    const released = new Promise((resolve) => { release = resolve; });
    return { held: hold(character, released), release };
  }
  // `taken`: the folder was taken from the storage just now (the load's run), not again;
  // `asked`: the character's hold asked for already (askToHold), or null.
  async function play(words, character, making = false, taken = false, asked = null) {
    if (starting) return;
    starting = true;
    let release = () => {};
    try {
      const holds = !making && !words.includes(PRACTICE);
      if (holds && character) {
        const holding = asked || askToHold(character);
        release = holding.release;
        if (await holding.held === false) return refuse(words, character, false);
      }
      await run(words, character, making, holds && !character, taken);
    } finally {
      release();
      starting = false;
      checkQuests([]);  // the quests added during the run
    }
  }
  // A run on a character that another tab plays is not started (or, when it asked for its
  // character, stopped once it named it); it is offered as a practice.
  let practiceWords = null, practiceCharacter = null, heldText = null;
  function refuse(words, character, started) {
    velk.held = character;
    practiceWords = [PRACTICE].concat(words);
    practiceCharacter = character;
    heldText = () => text(started ? 'heldStopped' : 'heldNotStarted', { name: character });
    say(heldText());
    $('held-text').textContent = heldText();
    $('held').hidden = false;
    greetInFont();  // a run refused at load has drawn nothing
    firstFrameDone();
  }
  $('practice').addEventListener('click', () => play(practiceWords, practiceCharacter));

  // The character file of the folder that the run reads first, for a run that names none
  // before it: its name as stored goes to `characterOpened`. (A file the page writes, one
  // added meanwhile, is no run's character.)
  let characterOpened = null;
  function watchCharacterOpens() {
    const open = FS.open;
    FS.open = function (path, flags) {
      const stream = open.apply(this, arguments);
      const reading = ((typeof flags === 'string' ? FS.modeStringToFlags(flags) : flags) & 3) === 0;
      const name = stream.node.name;
      if (characterOpened && reading && FS.getPath(stream.node) === FOLDER + '/' + name && isCharacter(name)) {
        const opened = characterOpened;
        characterOpened = null;
        opened(name);
      }
      return stream;
    };
  }

  // One run: the words of its command line, awaited; its end leaves the last screen with
  // "play again" and the downloads of the character and the record at hand. A run of the
  // maker (`making`) names no character before it: the one it wrote is the character file
  // that is new or changed; a run that asked for its character offers the one it opened.
  let lastWords = null, lastCharacter = null, lastMaking = false, watching = false;
  let ranCharacter = null, ranRecord = null, lastStatus = null;  // what the last run offers
  async function run(words, character, making, holdOpened, taken) {
    const replay = words.some((w) => w.startsWith('--replay='));
    watching = replay;
    // A play is recorded; a replay or the maker is not.
    if (!making && !replay && !words.includes('--record=' + RECORD)) {
      words = words.filter((w) => !w.startsWith('--record=')).concat(['--record=' + RECORD]);
    }
    lastWords = words;
    lastCharacter = character;
    lastMaking = making;
    velk.held = null;
    $('held').hidden = true;
    $('notice').hidden = true;
    greeting = false;
    events.length = 0;
    keyTime = null;
    velk.status = null;
    velk.stopReason = null;
    stopEchoed = true;
    $('ended').hidden = true;
    Module.page.screenText('');  // the new run's screen starts blank
    setState('running');
    for (const id of RUN_BUTTONS) $(id).disabled = true;
    $('stop').hidden = false;
    touch.runStarts();
    // The page scrolls to the play area at the next frame (runStarts): a scroll to the field
    // now would lay the page out before the run.
    ime.focus({ preventScroll: true });
    // The load's run plays the folder as the load has just taken and listed it.
    if (!taken) {
      await fetchStored();
      listFiles();
    }
    const before = making ? characterStamps() : null;
    let release = () => {};
    const released = new Promise((resolve) => { release = resolve; });
    let opened = null;
    if (!character && !making) {
      characterOpened = (name) => {
        opened = name;
        if (!holdOpened) return;
        hold(name, released).then((held) => {
          if (held !== false) return;
          refuse(words, name, true);
          queue('stop');
        });
      };
    }
    let status;
    mark('velk-run');
    try {
      status = await Module.ccall('velk_run', 'number', ['string'], [words.join('\n')], { async: true });
    } catch (error) {
      say(text('brokeOff', { error }));
      status = -1;
    }
    velk.status = status;
    velk.waitingForKey = false;
    characterOpened = null;
    await persist();
    release();
    listFiles();
    $('stop').hidden = true;
    for (const id of RUN_BUTTONS) $(id).disabled = false;
    if (making) {
      const after = characterStamps();
      character = Array.from(after.keys()).find((n) => after.get(n) !== before.get(n)) || null;
      velk.made = lastCharacter = character;
      if (character) {
        say(text('made', { name: character }));
        const radio = document.querySelector('input[name="character"][value="' + character + '"]');
        if (radio) radio.checked = true;
      }
    }
    const exists = (name) => name && FS.analyzePath(FOLDER + '/' + name).exists;
    ranCharacter = exists(character || opened) ? character || opened : null;
    ranRecord = words.includes('--record=' + RECORD) && exists(RECORD) ? RECORD : null;
    lastStatus = status;
    $('ended-text').textContent = endText(status);
    $('download-run').hidden = !ranCharacter;
    $('download-record').hidden = !ranRecord;
    $('ended').hidden = false;
    setState('ended');
    firstFrameDone();
  }
  function endText(status) {
    if (status === 0) return text(lastMaking ? 'endMade' : 'endPlayed');
    if (status === 130) return text('endStopped');
    if (status === 3) return text('endKeys');
    if (status === 2) return text('endRefused');
    if (!velk.stopReason) return text('endError', { status });
    return text('endErrorAt', { status, reason: velk.stopReason.replace(/^velk: /, '') });
  }

  // The page's switches, and a fixed clock and a trace when the address asks for them.
  function options() {
    const chosen = [];
    if ($('fast').checked) chosen.push('--fast');
    if ($('mute').checked) chosen.push('--mute');
    if (params.get('clock')) chosen.push('--clock=' + params.get('clock'));
    if (params.get('trace')) chosen.push('--trace=' + params.get('trace'));
    return chosen;
  }
  // The file that a word names as the program finds it: the exact name, else any case.
  function fileNamed(word, test) {
    const all = names().filter(test);
    return all.find((n) => n === word) || all.find((n) => n.toUpperCase() === word.toUpperCase()) || null;
  }
  $('play-sample').addEventListener('click', () => play(options().concat(['HERO', 'SAMPLE']), fileNamed('HERO.KMB', isCharacter)));
  $('play').addEventListener('click', () => {
    const character = chosenName('character'), quest = chosenName('quest');
    const words = options();
    if (character) words.push(character);
    if (character && quest) words.push(quest);
    play(words, character);
  });
  // The maker, as `velk --make NAME`: the field is the name (after "--", so a name is never
  // taken for an option); the program takes it as the runner does and refuses what the save
  // would. The page's folder has no folders in it.
  function makerWords(name, words = options()) {
    if (params.get('seed')) words.push('--seed=' + params.get('seed'));
    return words.concat(['--make', '--', name]);
  }
  function make() {
    const name = $('make-name').value.trim();
    if (name.includes('/')) {
      say(text('makeSlash', { name }));
      return;
    }
    play(makerWords(name), null, true);
  }
  $('make').addEventListener('click', make);
  $('make-name').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      make();
    }
  });
  $('again').addEventListener('click', () => play(lastWords, lastMaking ? null : lastCharacter, lastMaking));
  $('download-run').addEventListener('click', () => download(ranCharacter));
  $('download-record').addEventListener('click', () => download(ranRecord));
  $('stop').addEventListener('click', () => queue('stop'));

  // The scripted mode, from the address: keys (in the escapes of --keys), clock, trace (a
  // file of the folder), character and quest, or make (a character's name) and seed; always
  // fast. Without keys, clock, trace and seed hold for every run the page starts.
  //   index.html?keys=a\r&clock=12:00:00.00&trace=TRACE.TXT&character=HERO&quest=SAMPLE
  //   index.html?keys=A\rb\rc\r\r\r\r&seed=42&make=HERO
  // Without keys, a character and a quest start a run of them as soon as the page is up,
  // and make starts the maker.
  function scriptedWords() {
    const words = ['--display=headless', '--keys=' + params.get('keys')].concat(options());
    if (!words.includes('--fast')) words.push('--fast');
    if (params.has('make')) return makerWords(params.get('make'), words);
    if (params.get('character')) words.push(params.get('character'));
    if (params.get('quest')) words.push(params.get('quest'));
    return words;
  }

  Module.print = (line) => (checking ? checking.push(line) : say(line));
  Module.printErr = (line) => {
    if (checking) return checking.push(JSON.stringify({ severity: 'error', message: line }));
    if (!stopEchoed && line === velk.stopReason) {
      stopEchoed = true;
      return;
    }
    say(line);
  };
  // The folder is taken from the browser's storage while the module compiles (preInit, before
  // the module is there); the bundled sample, in the module's memory, goes into it once both
  // are (preRun), and is stored while the page starts: any take or store after it waits for it.
  let folderTaken = null;
  Module.preInit = [() => {
    mountFolder();
    watchCharacterOpens();
    folderTaken = fetchStored();
    guessedHold = guessHoldAtLoad();
  }];
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    addRunDependency('velk-folder');
    folderTaken.then(() => {
      mark('velk-folder');
      if (!FS.analyzePath(SEEDED).exists) {
        for (const name of FS.readdir('/bundled')) {
          if (name[0] !== '.') FS.writeFile(FOLDER + '/' + name, FS.readFile('/bundled/' + name));
        }
        FS.writeFile(SEEDED, '');
        persist();
      }
      FS.chdir(FOLDER);
      runAtLoad = askedAtLoad();
      removeRunDependency('velk-folder');
    });
  });
  // The module fetched and compiled from the top of the page (index.html), alongside the
  // page's script; emscripten's own fetch where the page did not start it.
  if (window.velkModule) {
    Module.instantiateWasm = (imports, received) => {
      window.velkModule.then((module) => WebAssembly.instantiate(module, imports))
        .then((instance) => {
          mark('velk-module');
          received(instance);
        }, (reason) => {
          err('failed to asynchronously prepare wasm: ' + reason);
          abort(reason);
        });
      return {};
    };
  }
  // The run the address asks for at load, or null: with keys, the scripted run; with a
  // character (and a quest) alone, a run of them. Its character's hold is asked for before
  // the folder is there, under the name the address gives it (HERO.KMB for character=HERO),
  // which the browser answers while the page loads; where the folder names the file
  // otherwise, that hold is let go and the file's own is asked for.
  let runAtLoad = null, guessedHold = null;
  function guessHoldAtLoad() {
    const character = params.get('character');
    if (!character || params.has('make')) return null;
    const name = character + '.KMB';
    return { name, holding: askToHold(name) };
  }
  function askedAtLoad() {
    const character = params.get('character');
    const runCharacter = character ? fileNamed(character + '.KMB', isCharacter) : null;
    let run = null;
    if (params.has('keys')) {
      run = { words: scriptedWords(), character: runCharacter, making: params.has('make') };
    } else if (params.has('make')) {
      run = { words: makerWords(params.get('make')), character: null, making: true };
    } else if (character) {
      run = { words: options().concat(params.get('quest') ? [character, params.get('quest')] : [character]),
              character: runCharacter, making: false };
    }
    const holds = run && !run.making && !run.words.includes(PRACTICE) && run.character;
    const guessed = guessedHold && guessedHold.name === run.character ? guessedHold.holding : null;
    if (run) run.asked = holds ? guessed || askToHold(run.character) : null;
    if (guessedHold && !(run && run.asked === guessedHold.holding)) guessedHold.holding.release();
    guessedHold = null;
    return run;
  }
  Module.onRuntimeInitialized = () => {
    mark('velk-started');
    if (!window.ResizeObserver) fit();
    afterFirstFrame(listFiles);  // the load's run has the folder as taken: it lists it later
    $('title').textContent = 'velk';
    for (const id of RUN_BUTTONS) $(id).disabled = false;
    setState('ready');
    // The greeting only where no run draws at once.
    if (runAtLoad) {
      play(runAtLoad.words, runAtLoad.character, runAtLoad.making, true, runAtLoad.asked);
    } else {
      firstFrameDone();
      greetInFont();
    }
  };
  velk.download = download;
  velk.afterFirstFrame = afterFirstFrame;
  velk.stored = () => adding;
  velk.pendingEvents = () => events.length;
  velk.names = () => names();
  velk.readFile = (name) => {
    const bytes = FS.readFile(FOLDER + '/' + name);
    let text = '';
    for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(text);
  };
  velk.play = (words, character) => play(words, character);
  // The page's texts in its language into the labels of `root` (the page, or a part of it
  // made later).
  function showTexts(root) {
    for (const element of root.querySelectorAll('[data-text]')) showText(element, text(element.dataset.text));
    for (const element of root.querySelectorAll('[data-text-label]')) {
      element.setAttribute('aria-label', text(element.dataset.textLabel));
    }
  }
  const touch = installTouchKeys({ queue, focus: () => ime.focus(), showTexts, velk });
  // The keys go to the screen from the load on; a focus now would lay the page out before
  // the module starts.
  afterFirstFrame(() => {
    if (!document.activeElement || document.activeElement === document.body) ime.focus({ preventScroll: true });
  });

  // The page's texts in its language; a switch of it says again the texts on show.
  function applyLanguage() {
    document.documentElement.lang = language;
    showTexts(document);
    if (velk.state === 'loading') {
      $('title').textContent = text('loading');
    } else {
      listFiles();
      greetInFont();
    }
    if (lastStatus !== null) $('ended-text').textContent = endText(lastStatus);
    if (heldText) $('held-text').textContent = heldText();
  }
  const switcher = $('language');
  for (const [code, name] of Object.entries(PAGE_LANGUAGES)) {
    const option = document.createElement('option');
    option.value = code;
    option.lang = code;
    option.textContent = name;
    switcher.append(option);
  }
  switcher.value = language;
  switcher.addEventListener('change', () => {
    language = switcher.value;
    try { localStorage.setItem(LANGUAGE_KEY, language); } catch (e) { /* not remembered */ }
    applyLanguage();
  });
  applyLanguage();

  // Leaving the page ends the run going on: the browser asks first.
  window.addEventListener('beforeunload', (e) => {
    if (velk.state !== 'running') return undefined;
    e.preventDefault();
    e.returnValue = text('leaving');
    return e.returnValue;
  });
  velk.language = () => language;
  // The observer fits the canvas at the page's first layout; a forced layout here would hold
  // up the rest of the load.
  if (!window.ResizeObserver) fit();
})();
