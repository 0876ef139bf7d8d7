// The page's own words in each language it speaks: every label, button, note and message of
// the page around the game (the game's screen says its own). `{name}` stands for a value
// filled in when the text is said; a part between backquotes shows as code. The page's web
// font is cut at build time from the characters of this table's strings
// (tools/page_font.py), so a text added here is drawn in it.
'use strict';

const PAGE_LANGUAGES = { en: 'English', ja: '日本語' };

const PAGE_TEXTS = {
  en: {
    language: 'Language',
    touchKeys: 'Touch keys',
    touchKeysLabel: 'Keys for touch',
    keyEnter: 'Return',
    keyEscape: 'Esc',
    keyBackspace: 'Backspace',
    keyUp: 'Up',
    keyDown: 'Down',
    keyLeft: 'Left',
    keyRight: 'Right',
    keyKana: 'F2: kana mode',
    keyKatakana: 'F3: hiragana / katakana',
    systemKeyboard: 'Keyboard',
    systemKeyboardLabel: 'The system keyboard, for text and your input method',
    kanaKeyboard: 'Kana',
    kanaKeyboardLabel: 'The kana keyboard',
    kanaBoardLabel: 'Kana keyboard',
    kanaVoiced: 'Voiced: ゛',
    kanaSemiVoiced: 'Semi-voiced: ゜',
    kanaSmall: 'Small kana',
    kanaKatakana: 'Katakana or hiragana',
    kanaLong: 'Long vowel: ー',
    kanaClose: 'Close the kana keyboard',
    kanaCloseShort: 'Close',
    touchNote: 'On a touch screen: a tap on the screen where the game waits for a key is ' +
      'Return; the keys beside or below the screen are the keyboard\'s, "Keyboard" raises the ' +
      'system keyboard (your input method\'s text is typed) and "Kana" opens a kana keyboard.',
    loading: 'loading…',
    fast: 'fast',
    mute: 'mute',
    fullscreen: 'Fullscreen',
    again: 'Play again',
    downloadCharacter: 'Download the character',
    downloadRecord: 'Download the record',
    playSample: 'Play the sample',
    play: 'Play the chosen files',
    stop: 'Stop',
    practice: 'Play it as a practice',
    makeHeading: 'Make a character',
    makeName: 'Name:',
    make: 'Make a character',
    makeNote: 'As `velk --make NAME`: the file is NAME in capitals with .KMB added, made here ' +
      'on the screen (the names, the values, the portrait) and kept with the other files. An ' +
      'existing one is written over only if you answer Y.',
    characters: 'Characters (.KMB)',
    quests: 'Quests (.VLK)',
    records: 'Records of plays (.REC)',
    recordsNote: 'Each play writes PLAY.REC: download it to replay it with ' +
      '`velk --replay=PLAY.REC` beside the files it began with, or watch it here (Space ' +
      'pauses, . steps, + and - change the speed, q ends). A record added is watched.',
    addFiles: 'Add files:',
    addNote: 'or drop them on the screen. They are kept in this browser\'s storage; a grown ' +
      'character survives a reload. With none chosen, the game lists the folder and asks, as ' +
      'at the command line.',
    dosNote: 'A quest\'s `DOS` lines cannot run in a browser: they are passed over, as with ' +
      '`--no-shell`.',
    keysNote: 'Keys: Return, Backspace, Esc, the arrows, letters; Japanese from your ' +
      'input method, or F2 (kana mode) and F3 (hiragana / katakana). In a battle, Z, X and C ' +
      '(capitals).',
    messages: 'Messages',
    none: 'none: the game lists the folder and asks',
    download: 'download',
    watch: 'watch',
    greeting: 'velk\n\nChoose a character and a quest and press "Play the chosen files",\n' +
      'or press "Play the sample".\n\nAdd your own files with the picker or drop them here,\n' +
      'or make a character of your own with "Make a character".',
    refusedFullscreen: 'The browser refused fullscreen.',
    notStored: 'The browser did not store the files: {error}',
    notRead: 'The browser storage could not be read: {error}',
    emptyDrop: 'Nothing was added: the drop held no files.',
    badName: '{name} was not added: a file named to the game has no blank, slash or leading dot.',
    tooLarge: '{name} was not added: it is larger than {limit} MiB, the most velk reads of a file.',
    replace: '{name} is here already, with other contents (a character grown by a run, ' +
      'perhaps). Replace it with the file added?',
    kept: '{name} was kept as it was: the file added was not taken.',
    added: 'Added {name}.',
    addedAs: 'Added {name} as {stored}: the game finds a file whatever the case of its ' +
      'letters, as DOS does, so the two names are one file.',
    checked: 'velk --check {name} says:',
    heldNotStarted: '{name} is being played in another tab or window of this page, so this ' +
      'run was not started: two runs on one character would lose each other\'s won battles. ' +
      'End the run there first, or play it here as a practice (nothing is saved).',
    heldStopped: '{name} is being played in another tab or window of this page, so this run ' +
      'was stopped: two runs on one character would lose each other\'s won battles. End the ' +
      'run there first, or play it here as a practice (nothing is saved).',
    brokeOff: 'The run broke off: {error}',
    made: 'Made {name}.',
    makeSlash: '{name}: a character made here goes into the page\'s folder, which has no ' +
      'folders: the name has no slash.',
    endMade: 'The character is made.',
    endPlayed: 'The run has ended.',
    endStopped: 'The run was stopped.',
    endKeys: 'The scripted keys ran out (status 3).',
    endRefused: 'The run could not start: see the messages (status 2).',
    endError: 'The run stopped on an error (status {status}).',
    endErrorAt: 'The run stopped on an error (status {status}): {reason}.',
    leaving: 'A run is going on: leaving the page ends it.',
    screenText: 'The screen as text',
    screenKeys: 'The game\'s screen: keys typed here go to the game; Tab moves on to the ' +
      'page\'s controls',
    downloadNamed: 'Download {name}',
    watchNamed: 'Watch {name}',
    focusNote: 'Keyboard: Tab and Shift+Tab move between the screen and the page\'s controls ' +
      '(the game needs no Tab); once a button or a switch is used, the keys go to the game ' +
      'again. A screen reader reads the screen\'s text as it changes.',
  },
  ja: {
    language: '言語',
    touchKeys: 'タッチ用キー',
    touchKeysLabel: 'タッチ用のキー',
    keyEnter: 'リターン',
    keyEscape: 'Esc',
    keyBackspace: 'バックスペース',
    keyUp: '上',
    keyDown: '下',
    keyLeft: '左',
    keyRight: '右',
    keyKana: 'F2: かな入力モード',
    keyKatakana: 'F3: ひらがな / カタカナ',
    systemKeyboard: '文字入力',
    systemKeyboardLabel: 'システムのキーボード (文字と入力メソッドのため)',
    kanaKeyboard: '50音',
    kanaKeyboardLabel: 'かなキーボード',
    kanaBoardLabel: 'かなキーボード',
    kanaVoiced: '濁点: ゛',
    kanaSemiVoiced: '半濁点: ゜',
    kanaSmall: '小さいかな',
    kanaKatakana: 'カタカナまたはひらがな',
    kanaLong: '長音: ー',
    kanaClose: 'かなキーボードを閉じる',
    kanaCloseShort: '閉じる',
    touchNote: 'タッチ画面では、ゲームがキーを待つところで画面をタップするとリターンになります。' +
      '画面の横か下のキーはキーボードのキーと同じです。「文字入力」でシステムのキーボードが' +
      '出て (入力メソッドの文字も入力されます)、「50音」でかなキーボードが開きます。',
    loading: '読み込み中…',
    fast: '高速',
    mute: '消音',
    fullscreen: '全画面',
    again: 'もう一度プレイ',
    downloadCharacter: 'キャラクターをダウンロード',
    downloadRecord: 'プレイ記録をダウンロード',
    playSample: 'サンプルをプレイ',
    play: '選んだファイルでプレイ',
    stop: '中止',
    practice: '練習としてプレイ',
    makeHeading: 'キャラクター作成',
    makeName: '名前:',
    make: 'キャラクターを作成',
    makeNote: '`velk --make NAME` と同じです。ファイル名は NAME を大文字にして .KMB ' +
      'を付けたもので、この画面で名前、値、顔絵を決めて作成し、ほかのファイルと一緒に保存します。' +
      '同じ名前のファイルがあるときは、Y と答えたときだけ上書きします。',
    characters: 'キャラクター (.KMB)',
    quests: 'クエスト (.VLK)',
    records: 'プレイ記録 (.REC)',
    recordsNote: 'プレイするたびに PLAY.REC を書きます。ダウンロードして、プレイを始めたときの' +
      'ファイルと同じフォルダーで `velk --replay=PLAY.REC` とするとリプレイできます。ここで' +
      '見ることもできます（スペースで一時停止、. で一つ進む、+ と - で速さを変える、q で終わる）。' +
      '追加したプレイ記録はすぐに再生します。',
    addFiles: 'ファイルを追加:',
    addNote: 'または画面にドロップしてください。ファイルはこのブラウザーの保存領域に保存され、' +
      '成長したキャラクターはページを読み込み直しても残ります。「なし」を選ぶと、コマンドラインの' +
      'ときと同じく、ゲームがフォルダーのファイルを一覧にして尋ねます。',
    dosNote: 'クエストの `DOS` 行はブラウザーでは実行できません。`--no-shell` のときと同じく' +
      '読み飛ばします。',
    keysNote: 'キー: Return、Backspace、Esc、矢印キー、英字。日本語は入力メソッドから、' +
      'または F2（かな入力モード）と F3（ひらがな / カタカナ）で入力します。戦闘では Z、X、C' +
      '（大文字）を使います。',
    messages: 'メッセージ',
    none: 'なし: ゲームが一覧を出して尋ねます',
    download: 'ダウンロード',
    watch: '再生',
    greeting: 'velk\n\nキャラクターとクエストを選んで「選んだファイルでプレイ」を\n' +
      '押すか、「サンプルをプレイ」を押してください。\n\n自分のファイルは「ファイルを追加」で' +
      '選ぶか、\nここにドロップしてください。「キャラクターを作成」で\n自分のキャラクターも' +
      '作れます。',
    refusedFullscreen: 'ブラウザーが全画面表示を許可しませんでした。',
    notStored: 'ブラウザーにファイルを保存できませんでした: {error}',
    notRead: 'ブラウザーの保存領域を読み込めませんでした: {error}',
    emptyDrop: 'ドロップされたものにファイルがなかったので、何も追加していません。',
    badName: '{name} は追加しませんでした。ゲームで使うファイルの名前には、空白、スラッシュ、' +
      '先頭のドットは使えません。',
    tooLarge: '{name} は {limit} MiB を超えているので追加しませんでした。velk が読むファイルは ' +
      '{limit} MiB までです。',
    replace: '{name} はすでにあり、内容が違います（プレイで成長したキャラクターかもしれません）。' +
      '追加したファイルで置き換えますか？',
    kept: '{name} はそのままにしました。追加したファイルは使っていません。',
    added: '{name} を追加しました。',
    addedAs: '{name} を {stored} として追加しました。ゲームは DOS と同じく英字の大文字と' +
      '小文字を区別せずにファイルを探すので、二つの名前は同じファイルを指します。',
    checked: 'velk --check {name} の結果:',
    heldNotStarted: '{name} はこのページの別のタブかウィンドウでプレイ中なので、このプレイは' +
      '始めませんでした。一つのキャラクターを同時に二つプレイすると、互いに勝った戦闘が失われます。' +
      '先にあちらのプレイを終えるか、ここで練習としてプレイしてください（何もセーブされません）。',
    heldStopped: '{name} はこのページの別のタブかウィンドウでプレイ中なので、このプレイは' +
      '止めました。一つのキャラクターを同時に二つプレイすると、互いに勝った戦闘が失われます。' +
      '先にあちらのプレイを終えるか、ここで練習としてプレイしてください（何もセーブされません）。',
    brokeOff: 'プレイが途中で止まりました: {error}',
    made: '{name} を作成しました。',
    makeSlash: '{name}: ここで作るキャラクターはページのフォルダーに入ります。その中には' +
      'フォルダーがないので、名前にスラッシュは使えません。',
    endMade: 'キャラクターを作成しました。',
    endPlayed: 'プレイが終わりました。',
    endStopped: 'プレイを中止しました。',
    endKeys: '指定されたキーを使い切りました（終了ステータス 3）。',
    endRefused: 'プレイを始められませんでした。メッセージを見てください（終了ステータス 2）。',
    endError: 'エラーでプレイが止まりました（終了ステータス {status}）。',
    endErrorAt: 'エラーでプレイが止まりました（終了ステータス {status}）: {reason}',
    leaving: 'プレイ中です。ページを離れるとプレイが終わります。',
    screenText: '画面の文字',
    screenKeys: 'ゲームの画面です。ここで打ったキーはゲームに送られます。Tab でページのボタンなどに' +
      '移ります',
    downloadNamed: '{name} をダウンロード',
    watchNamed: '{name} を再生',
    focusNote: 'キーボード: Tab と Shift+Tab で画面とページのボタンなどの間を移ります（ゲームは ' +
      'Tab キーを使いません）。ボタンやスイッチを使うと、キーはまたゲームに送られます。' +
      'スクリーンリーダーは画面の文字を変わるたびに読み上げます。',
  },
};

// The signs on the touch keys and the kana keyboard's keys, the same in every language.
const PAGE_KEY_SIGNS = {
  'key Escape': 'Esc', 'key F2': 'F2 かな', 'key F3': 'F3 カナ', 'text Z': 'Z', 'text X': 'X',
  'text C': 'C', 'key Backspace': 'BS', 'key ArrowUp': '↑', 'key ArrowLeft': '←',
  'key ArrowDown': '↓', 'key ArrowRight': '→', 'key Enter': '⏎', voiced: '゛', semiVoiced: '゜',
  small: '小', katakana: 'カナ', hiragana: 'かな', long: 'ー',
};

// The kana keyboard's grid, as the 50-sound table: a row for each consonant, a column for
// each vowel (a blank where the table has none; ん in the row of わ, as phones have it), and the voiced, semi-voiced and small forms
// that its modifier keys give (in the game's character set: no ゔ).
const PAGE_KANA = {
  rows: ['あいうえお', 'かきくけこ', 'さしすせそ', 'たちつてと', 'なにぬねの', 'はひふへほ',
         'まみむめも', 'や ゆ よ', 'らりるれろ', 'わ を ん'],
  voiced: { plain: 'かきくけこさしすせそたちつてとはひふへほ',
            changed: 'がぎぐげござじずぜぞだぢづでどばびぶべぼ' },
  semiVoiced: { plain: 'はひふへほ', changed: 'ぱぴぷぺぽ' },
  small: { plain: 'あいうえおつやゆよわ', changed: 'ぁぃぅぇぉっゃゅょゎ' },
  // Each hiragana of the keyboard and its katakana, for the katakana key.
  katakana: { plain: 'ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとどなにぬねのはばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわをん',
              changed: 'ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヲン' },
};
