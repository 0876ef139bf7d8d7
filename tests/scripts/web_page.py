"""The page in a real headless Chromium, against headless runs of the native program.

Run by web_chromium.sh, which makes the reference runs first:
    python3 web_page.py SITE WORK SOURCE VELK
SITE holds the built page; WORK holds the reference runs (see web_chromium.sh) and gets the
browser's profile and downloads; VELK is the native program, which shows a character made
in the page. Exit status 0: passed, 1: failed, 77: Chromium cannot start.

Serves SITE on 127.0.0.1 (a free port), adds the sample files through the page's file picker,
plays the sample quest in the page's scripted mode (keys, a fixed clock, fast) and checks:
the canvas at the first battle (every pixel, and a portrait cell's colour and white glyph
pixels by name), the same from a server that sends velk.wasm with another type, the trace and the downloaded character against the native run's, the
play's record downloaded from the file list and replayed natively to the same trace, the
character after a reload; then a file that is no character, a quest that ends early and an
empty drop and a wrong password, each ending with the program's own message and no file
changed; an error stop's line in the message area and the title while it waits for its
key; the sample played with key events, its password typed through an input method's
composition and in the kana mode, every bell sounded; a save in the browser's storage before
the run goes on; the screen's scale in the page and in fullscreen; the entry's blinking
cursor; the stop button,
during a wait and during a quest that draws on and on; two windows on one character, the
second refused while the first plays, its practice saving nothing, its run after the first
one's end playing what that one saved; last, the character maker: a character
made in the scripted mode byte for byte as the native maker makes it, kept over a reload,
downloaded, shown and played; a name it refuses; an existing file answered N and then Y; and
one made with key events, an input method and the kana mode; and a record made natively,
added beside the files its play began with, watched in the page at once to the same trace.
"""

import base64
import functools
import http.server
import os
import subprocess
import sys
import threading
import time
import urllib.parse

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SITE, WORK, SOURCE, VELK = sys.argv[1:5]
CLOCK = '12:00:00.00'
WAIT_SECONDS = 120  # the longest a condition is waited for, under any load
failures = []


def fail(text):
    print('FAIL: ' + text)
    failures.append(text)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def key_escapes(raw):
    """CP932 key bytes in the escapes of --keys (UTF-8 text, \\r for Return)."""
    return raw.decode('cp932').replace('\\', '\\\\').replace('\r', '\\r').replace('\x1b', '\\e')


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(site, wasm_type='application/wasm'):
    """The site on a free port, velk.wasm sent as `wasm_type`."""
    handler = type('Handler', (QuietHandler,),
                   {'extensions_map': {**QuietHandler.extensions_map, '.wasm': wasm_type}})
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(handler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser(language='en-US', profile='profile'):
    """A headless Chromium whose browser prefers `language`, with a profile of its own."""
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--no-first-run', '--window-size=1280,800', '--lang=' + language,
                     '--user-data-dir=' + os.path.join(WORK, profile)]:
        options.add_argument(argument)
    downloads = os.path.join(WORK, 'downloads')
    os.makedirs(downloads, exist_ok=True)
    options.add_experimental_option('prefs', {'download.default_directory': downloads,
                                              'download.prompt_for_download': False,
                                              'intl.accept_languages': language})
    try:
        driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    except WebDriverException as error:
        print('SKIP: Chromium cannot start here: ' + str(error).strip().splitlines()[0])
        sys.exit(77)
    driver.execute_cdp_cmd('Page.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': downloads})
    driver.set_script_timeout(WAIT_SECONDS)  # the promises the page's scripts are given
    return driver, downloads


def wait_for(driver, script, what, *arguments):
    """Waits until the page's script gives a true value, and gives it."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        value = driver.execute_script(script, *arguments)
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError('the page never got there: ' + what)


def open_page(driver, base, **query):
    driver.get(base + ('?' + urllib.parse.urlencode(query) if query else ''))
    wait_for(driver, 'return window.velk && velk.state !== "loading"', 'loaded')


def scripted_run(driver, base, **query):
    """Opens the page in its scripted mode and waits for the run's end: its status."""
    open_page(driver, base, clock=CLOCK, **query)
    wait_for(driver, 'return velk.state === "ended"', 'the end of the scripted run')
    return driver.execute_script('return velk.status')


def folder_file(driver, name):
    return base64.b64decode(driver.execute_script('return velk.readFile(arguments[0])', name))


def canvas_rgb(driver):
    encoded = driver.execute_script('''
        const c = document.getElementById('canvas');
        const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
        let text = '';
        for (let i = 0; i < rgba.length; i += 4) {
          text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
        }
        return btoa(text);''')
    return base64.b64decode(encoded)


def pixel(rgb, x, y):
    i = (y * 640 + x) * 3
    return tuple(rgb[i:i + 3])


def add_files(driver, paths):
    """Adds the files through the page's file picker and waits until it has taken each and
    they are in the browser's storage (a reload after it finds them there); a file of the
    folder with other contents is replaced (the page's question answered yes)."""
    driver.execute_script('window.confirm = () => true')
    driver.find_element(By.ID, 'picker').send_keys('\n'.join(paths))
    for path in paths:
        wait_for(driver, 'return velk.messages.includes("Added " + arguments[0] + ".")',
                 'added ' + path, os.path.basename(path))
    driver.execute_async_script('velk.stored().then(arguments[arguments.length - 1])')


def download(driver, downloads, button_script, name):
    """Clicks a download button and gives the bytes of the file that arrives."""
    target = os.path.join(downloads, name)
    if os.path.exists(target):
        os.remove(target)
    driver.execute_script(button_script)
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        if os.path.exists(target) and not os.path.exists(target + '.crdownload'):
            return read(target)
        time.sleep(0.05)
    raise AssertionError('the download of ' + name + ' never arrived')


def check_made(driver, case, status, made):
    """The end of a maker's run in the page against the native one's: the status, the message
    of its standard error, the file it made (or none)."""
    work = os.path.join(WORK, 'made')
    headless_status = int(read(os.path.join(work, case + '.status')).decode().strip())
    if status != headless_status:
        fail('the maker (%s): the page ended with %s, headless with %s: %s' % (
            case, status, headless_status, driver.execute_script('return velk.messages')))
    message = read(os.path.join(work, case + '.stderr')).decode('utf-8').strip()
    if message and message not in driver.execute_script('return velk.messages'):
        fail('the maker (%s): the page did not say "%s"' % (case, message))
    if driver.execute_script('return velk.made') != made:
        fail('the maker (%s): the page made %s, not %s' % (case, driver.execute_script('return velk.made'), made))
    ended_offers = driver.execute_script('return !document.getElementById("download-run").hidden')
    if ended_offers != (made is not None):
        fail('the maker (%s): the end of the run %s a download' % (case, 'offers' if ended_offers else 'lacks'))


def first_different_frame(ours, theirs):
    split = lambda t: t.decode('utf-8', 'replace').split('\nframe ')
    a, b = split(ours), split(theirs)
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return 'frame %d differs:\n--- page\n%s\n--- headless\n%s' % (i + 1, x[:1500], y[:1500])
    return 'the page has %d frames, the headless run %d' % (len(a), len(b))


def watch_record(driver, base):
    """A record made natively, added to the page beside the files its play began with, is
    watched there at once: the same trace as the native play, and the character unsaved."""
    made = os.path.join(WORK, 'watched')
    os.makedirs(made, exist_ok=True)
    lines = ['PRINT', 'FIRST LINE', 'WAIT', 'PRINT', 'SECOND LINE', 'WAIT', 'END']
    with open(os.path.join(made, 'WATCH.VLK'), 'wb') as f:
        f.write(''.join(line + '\r\n' for line in lines).encode())
    character = read(os.path.join(SOURCE, 'examples', 'HERO.KMB'))
    with open(os.path.join(made, 'WATCHER.KMB'), 'wb') as f:
        f.write(character)
    native = subprocess.run([VELK, '--display=headless', '--clock=' + CLOCK, '--keys=abc',
                             '--record=WATCH.REC', '--trace=NATIVE.TXT', '--practice', 'WATCHER',
                             'WATCH'], cwd=made, capture_output=True)
    if native.returncode != 0:
        fail('the native play to watch ended with %d: %s' % (native.returncode, native.stderr))
        return
    open_page(driver, base, trace='WATCHED.TXT')
    add_files(driver, [os.path.join(made, n) for n in ('WATCHER.KMB', 'WATCH.VLK')])
    add_files(driver, [os.path.join(made, 'WATCH.REC')])
    wait_for(driver, 'return velk.state === "ended"', 'the end of the watched record')
    status = driver.execute_script('return velk.status')
    if status != 0:
        fail('the watched record ended with %s: %s' % (status, driver.execute_script('return velk.messages')))
    trace = folder_file(driver, 'WATCHED.TXT')
    native_trace = read(os.path.join(made, 'NATIVE.TXT'))
    if trace != native_trace:
        fail('the watched record\'s trace differs: ' + first_different_frame(trace, native_trace))
    if folder_file(driver, 'WATCHER.KMB') != character:
        fail('watching a record saved its character')


def make_characters(driver, base, downloads):
    """The maker in the page: scripted, then with key events."""
    made = os.path.join(WORK, 'made')   # the native maker's runs (web_chromium.sh)
    keys = read(os.path.join(made, 'keys.txt')).decode('utf-8')
    yuki = read(os.path.join(made, 'YUKI.KMB'))

    # Scripted: the file and the trace as the native maker's, with the same keys and seed.
    status = scripted_run(driver, base, make='yuki', keys=keys, seed='42', trace='YUKI.TXT')
    check_made(driver, 'yuki', status, 'YUKI.KMB')
    if 'YUKI.KMB' not in driver.execute_script('return velk.names()'):
        fail('the made character is not in the page\'s folder')
    elif folder_file(driver, 'YUKI.KMB') != yuki:
        fail('the character made in the page differs from the native maker\'s')
    trace = folder_file(driver, 'YUKI.TXT')
    native_trace = read(os.path.join(made, 'yuki.TXT'))
    if trace != native_trace:
        fail('the maker\'s trace differs: ' + first_different_frame(trace, native_trace))
    got = download(driver, downloads, 'document.getElementById("download-run").click()', 'YUKI.KMB')
    if got != yuki:
        fail('the made character downloaded differs from the native maker\'s')

    # Kept over a reload and listed for download; the native program shows the bytes
    # downloaded, and the page plays the character up to the sample's first battle as the
    # native program does.
    open_page(driver, base)
    if folder_file(driver, 'YUKI.KMB') != yuki:
        fail('after a reload the folder does not hold the made character')
    got = download(driver, downloads,
                   'document.querySelector("button[data-download=\'YUKI.KMB\']").click()', 'YUKI.KMB')
    shown = subprocess.run([VELK, '--show', os.path.join(downloads, 'YUKI.KMB')],
                           capture_output=True, env=dict(os.environ, LC_ALL='C.UTF-8'))
    if got != yuki or shown.returncode != 0 or 'ユウキ' not in shown.stdout.decode('utf-8', 'replace'):
        fail('the made character downloaded after a reload does not show: %s %s' % (
            shown.returncode, shown.stderr.decode('utf-8', 'replace')))
    cut = read(os.path.join(WORK, 'battle', 'cut.keys'))
    status = scripted_run(driver, base, keys=key_escapes(cut), trace='PLAYED.TXT',
                          character='YUKI', quest='SAMPLE')
    if status != 3:
        fail('the made character\'s run cut at the first battle ended with %s, not 3' % status)
    trace = folder_file(driver, 'PLAYED.TXT')
    native_trace = read(os.path.join(made, 'PLAYED.TXT'))
    if trace != native_trace:
        fail('the made character plays otherwise: ' + first_different_frame(trace, native_trace))

    # A name the maker refuses: its message, and no file. An existing file answered N at the
    # summary stays as it was; answered Y, it is written over.
    names = driver.execute_script('return velk.names()')
    status = scripted_run(driver, base, make='a*b', keys=keys, seed='42')
    check_made(driver, 'a*b', status, None)
    if driver.execute_script('return velk.names()') != names:
        fail('a name the maker refuses changed the folder: %s' % driver.execute_script('return velk.names()'))
    hero = folder_file(driver, 'HERO.KMB')
    declined = read(os.path.join(made, 'declined.txt')).decode('utf-8')
    status = scripted_run(driver, base, make='hero', keys=declined, seed='42')
    check_made(driver, 'hero', status, None)
    if folder_file(driver, 'HERO.KMB') != hero:
        fail('the maker wrote over HERO.KMB though N was answered')
    status = scripted_run(driver, base, make='hero', keys=keys[:-2] + 'y', seed='42')
    if status != 0 or folder_file(driver, 'HERO.KMB') != yuki:
        fail('the maker did not write over HERO.KMB when Y was answered (status %s)' % status)

    # With key events: the name typed in the page's field and the button, then on the
    # maker's screens the name from an input method, a technique typed, one in the kana
    # mode, the values drawn again, the cursor moved with the arrows and a cell coloured,
    # saved.
    open_page(driver, base, clock=CLOCK, seed='42')
    field = driver.find_element(By.ID, 'make-name')
    # The page's folder has no folders: a name with a slash starts no run.
    field.send_keys('x/keyed', Keys.ENTER)
    wait_for(driver, 'return velk.messages.some((m) => m.startsWith("x/keyed: "))', 'the slash refused')
    if driver.execute_script('return velk.state') != 'ready':
        fail('a name with a slash started the maker')
    field.clear()
    field.send_keys('keyed')
    driver.find_element(By.ID, 'make').click()
    wait_for(driver, 'return velk.state === "running" && velk.waitingForKey', 'the maker\'s first key wait')
    if driver.title != 'velk - KEYED.KMB':
        fail('the maker\'s page is titled "%s", not "velk - KEYED.KMB"' % driver.title)
    for text in ('ユ', 'ユウ', 'ユウキ'):
        driver.execute_cdp_cmd('Input.imeSetComposition',
                               {'text': text, 'selectionStart': len(text), 'selectionEnd': len(text)})
    driver.execute_cdp_cmd('Input.insertText', {'text': 'ユウキ'})
    ime = driver.find_element(By.ID, 'ime')
    ime.send_keys(Keys.ENTER, 'cut', Keys.ENTER, Keys.F2, 'kiri', Keys.F2, Keys.ENTER, 'r', Keys.ENTER,
                  Keys.ARROW_RIGHT, Keys.ARROW_DOWN, Keys.ARROW_DOWN, '5', Keys.ENTER, Keys.ENTER)
    wait_for(driver, 'return velk.state === "ended"', 'the end of the maker run with key events')
    status = driver.execute_script('return velk.status')
    check_made(driver, 'keyed', status, 'KEYED.KMB')
    if status == 0 and folder_file(driver, 'KEYED.KMB') != read(os.path.join(made, 'KEYED.KMB')):
        fail('the character made with key events differs from the native maker\'s')


def typed(keys):
    """CP932 key bytes as Selenium types them (Return as its key)."""
    return ''.join(Keys.ENTER if c == '\r' else c for c in keys.decode('cp932'))


def wait_lock_free(driver, character):
    """Waits until no tab of the browser holds the lock of the character's runs."""
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        held = driver.execute_async_script('''
            const done = arguments[arguments.length - 1];
            navigator.locks.query().then((s) => done(s.held.map((l) => l.name)));''')
        if 'velk-character:' + character not in held:
            return
        time.sleep(0.05)
    raise AssertionError('the lock of %s was never let go' % character)


def two_tabs(driver, base):
    """Two windows of one browser on one character: the first plays and holds it; the
    second's run is refused with the page's message, and its practice plays without writing;
    once the first run ends, the second takes the character as the first stored it; a run
    that asks for its character stops on a held one; without Web Locks a run plays as
    before; closing a tab lets its character go."""
    saved = read(os.path.join(WORK, 'saved', 'HERO.KMB'))   # after the first battle's save
    cut = typed(read(os.path.join(WORK, 'saved', 'cut.keys')))
    held = 'return velk.held === "HERO.KMB" && !document.getElementById("held").hidden'
    waiting = 'return velk.state === "running" && velk.waitingForKey && velk.pendingEvents() === 0'

    def up_to_the_second_battle(what):
        wait_for(driver, waiting, what + ': the first key wait')
        driver.execute_script('document.getElementById("fast").click()')
        driver.find_element(By.ID, 'ime').send_keys(cut)
        wait_for(driver, waiting, what + ': the wait after the first battle')

    def stop(what):
        driver.find_element(By.ID, 'stop').click()
        wait_for(driver, 'return velk.state === "ended"', what + ': the end of the stopped run')

    # The first tab waits at the quest's first key, holding the character; the second one's
    # run on it is refused, and the practice it offers plays a won battle and writes nothing.
    add_files(driver, [os.path.join(SOURCE, 'examples', 'HERO.KMB')])
    first = driver.current_window_handle
    open_page(driver, base, clock=CLOCK, character='HERO', quest='SAMPLE')
    wait_for(driver, waiting, 'the first tab\'s first key wait')
    driver.switch_to.new_window('window')
    second = driver.current_window_handle
    open_page(driver, base, clock=CLOCK, character='HERO', quest='SAMPLE')
    wait_for(driver, held, 'the second tab\'s run refused')
    stored = folder_file(driver, 'HERO.KMB')
    message = driver.execute_script('return velk.messages.find((m) => m.startsWith("HERO.KMB is being '
                                    'played in another tab")) || null')
    if driver.execute_script('return velk.state') != 'ready' or not message or 'practice' not in message:
        fail('the second tab on a held character: state %s, messages %s' % (
            driver.execute_script('return velk.state'), driver.execute_script('return velk.messages')))
    driver.find_element(By.ID, 'practice').click()
    up_to_the_second_battle('the practice')
    if 'practice' not in driver.title:
        fail('the practice run is titled "%s"' % driver.title)
    stop('the practice')
    if folder_file(driver, 'HERO.KMB') != stored:
        fail('the practice in the second tab wrote the character')

    # The first tab plays on and wins its battle, which is stored; the second tab's folder,
    # stored again when a file is added there, leaves it stored.
    driver.switch_to.window(first)
    up_to_the_second_battle('the first tab')
    if folder_file(driver, 'HERO.KMB') != saved:
        fail('the first tab\'s run did not save its battle')
    stop('the first tab')
    driver.switch_to.window(second)
    add_files(driver, [os.path.join(WORK, 'bad', 'SHORT.VLK')])

    # Now the second tab plays the character: the lock is its own, the file the first tab's.
    driver.find_element(By.ID, 'play-sample').click()
    wait_for(driver, waiting, 'the second tab\'s own run')
    if driver.execute_script('return velk.held') is not None or folder_file(driver, 'HERO.KMB') != saved:
        fail('the second tab\'s run after the first one ended does not play the character it saved')
    driver.switch_to.window(first)
    driver.find_element(By.ID, 'again').click()
    wait_for(driver, held, 'the first tab refused while the second one plays')
    # With none chosen, the game asks: the character named there is held, and the run stops.
    driver.find_element(By.CSS_SELECTOR, 'input[name="character"][value=""]').click()
    driver.find_element(By.ID, 'play').click()
    wait_for(driver, waiting, 'the game asking for a character')
    driver.find_element(By.ID, 'ime').send_keys('hero', Keys.ENTER)
    wait_for(driver, held + ' && velk.state === "ended"', 'the run that named a held character stopped')
    if driver.execute_script('return velk.status') != 130 or folder_file(driver, 'HERO.KMB') != saved:
        fail('the run that named a held character ended with %s' % driver.execute_script('return velk.status'))
    # A browser without Web Locks (or a page not served securely) plays as before.
    driver.execute_script('Object.defineProperty(navigator, "locks", {value: undefined})')
    driver.find_element(By.ID, 'play-sample').click()
    wait_for(driver, waiting, 'the run without Web Locks')
    stop('the run without Web Locks')

    # Closing the tab that plays lets the character go.
    driver.switch_to.window(second)
    driver.close()
    driver.switch_to.window(first)
    open_page(driver, base, clock=CLOCK)
    wait_lock_free(driver, 'HERO.KMB')
    driver.find_element(By.ID, 'play-sample').click()
    wait_for(driver, waiting, 'the first tab\'s run after the second one was closed')
    if folder_file(driver, 'HERO.KMB') != saved:
        fail('the run after the second tab was closed does not play the character saved')
    stop('the first tab\'s last run')


def main():
    sample_keys = read(os.path.join(SOURCE, 'examples', 'sample.keys'))
    played = os.path.join(WORK, 'played')    # the headless run of the whole sample
    battle = os.path.join(WORK, 'battle')    # the headless run up to the first battle
    server = serve(SITE)
    base = 'http://127.0.0.1:%d/index.html' % server.server_address[1]
    driver, downloads = start_browser()
    try:
        # First visit: the bundled sample is in the folder.
        open_page(driver, base)
        names = driver.execute_script('return velk.names()')
        if 'HERO.KMB' not in names or 'SAMPLE.VLK' not in names:
            fail('the sample is not there on the first visit: %s' % names)
        add_files(driver, [os.path.join(SOURCE, 'examples', n) for n in ('HERO.KMB', 'SAMPLE.VLK')])

        # Up to the first battle's tactic: the keys run out there (status 3, as headless),
        # and the canvas keeps the battle screen.
        cut = sample_keys[:sample_keys.index(b'Z')]
        status = scripted_run(driver, base, keys=key_escapes(cut), character='HERO', quest='SAMPLE')
        if status != 3:
            fail('the run cut at the first battle ended with %s, not 3' % status)
        rgb = canvas_rgb(driver)
        expected = read(os.path.join(battle, 'last.rgb'))
        # The hero's portrait, row 7 column 7 of its cells: 2, red; the tactic menu in text
        # row 9 starts with "[", a white bar in the first cell's column 3.
        if pixel(rgb, 75, 24) != (255, 0, 0):
            fail('the hero portrait cell at (75, 24) is %s, not red' % (pixel(rgb, 75, 24),))
        bar = [pixel(rgb, 3, y) for y in range(129, 144)]
        if any(p != (255, 255, 255) for p in bar):
            fail('the "[" of text row 9 is not white at x 3: %s' % bar)
        if rgb != expected:
            differing = sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] != expected[i:i + 3])
            fail('the canvas differs from the headless snapshot in %d pixels' % differing)

        # A server that sends the module as another type than application/wasm (the page
        # compiles it once it is all in, as it cannot stream it): the same run, the same canvas.
        plain = serve(SITE, 'application/octet-stream')
        try:
            other = 'http://127.0.0.1:%d/index.html' % plain.server_address[1]
            status = scripted_run(driver, other, keys=key_escapes(cut), character='HERO', quest='SAMPLE')
            sent = driver.execute_async_script(
                'fetch("velk.wasm").then((r) => arguments[0](r.headers.get("Content-Type")))')
            if sent != 'application/octet-stream':
                fail('the server meant to send velk.wasm as another type sent it as %s' % sent)
            if status != 3 or canvas_rgb(driver) != expected:
                fail('with velk.wasm sent as %s the run cut at the first battle ended with %s%s' %
                     (sent, status, '' if canvas_rgb(driver) == expected else ', its canvas another'))
        finally:
            plain.shutdown()

        # The whole sample: the trace frame for frame, the character that is downloaded.
        status = scripted_run(driver, base, keys=key_escapes(sample_keys), trace='TRACE.TXT',
                              character='HERO', quest='SAMPLE')
        if status != 0:
            fail('the sample ended with %s: %s' % (status, driver.execute_script('return velk.messages')))
        # The canvas keeps the screen of END's wait, not the blank one the finish leaves.
        if canvas_rgb(driver) != read(os.path.join(played, 'last-wait.rgb')):
            fail('after the sample the canvas does not show the screen of its last key wait')
        trace = folder_file(driver, 'TRACE.TXT')
        headless_trace_of_sample = read(os.path.join(played, 'TRACE.TXT'))
        if trace != headless_trace_of_sample:
            fail('the trace differs from the headless one: ' +
                 first_different_frame(trace, headless_trace_of_sample))
        # The record of that play, from the file list, replays natively to the same trace,
        # beside the files the play began with.
        record = download(driver, downloads,
                          'document.querySelector("button[data-download=\'PLAY.REC\']").click()',
                          'PLAY.REC')
        replayed = os.path.join(WORK, 'replayed')
        os.makedirs(replayed, exist_ok=True)
        for name in ('HERO.KMB', 'SAMPLE.VLK'):
            with open(os.path.join(replayed, name), 'wb') as f:
                f.write(read(os.path.join(SOURCE, 'examples', name)))
        with open(os.path.join(replayed, 'PLAY.REC'), 'wb') as f:
            f.write(record)
        replay = subprocess.run([VELK, '--replay=PLAY.REC', '--trace=REPLAYED.TXT'], cwd=replayed,
                                capture_output=True)
        if replay.returncode != 0:
            fail('the page\'s record replays natively with %d: %s' % (replay.returncode, replay.stderr))
        elif read(os.path.join(replayed, 'REPLAYED.TXT')) != headless_trace_of_sample:
            fail('the page\'s record replays natively otherwise: ' + first_different_frame(
                read(os.path.join(replayed, 'REPLAYED.TXT')), headless_trace_of_sample))
        grown = read(os.path.join(played, 'HERO.KMB'))
        if grown == read(os.path.join(SOURCE, 'examples', 'HERO.KMB')):
            fail('the headless run did not grow the character')
        got = download(driver, downloads, 'document.getElementById("download-run").click()', 'HERO.KMB')
        if got != grown:
            fail('the downloaded character differs from the headless run\'s')

        # A reload keeps the grown character, and its download in the file list gives it.
        open_page(driver, base)
        if folder_file(driver, 'HERO.KMB') != grown:
            fail('after a reload the folder does not hold the grown character')
        got = download(driver, downloads,
                       'document.querySelector("button[data-download=\'HERO.KMB\']").click()', 'HERO.KMB')
        if got != grown:
            fail('after a reload the character downloaded is not the grown one')

        # The sample's character added again over the grown one: kept when the page's question
        # is answered no, the page saying so.
        driver.execute_script('window.confirm = () => false')
        driver.find_element(By.ID, 'picker').send_keys(os.path.join(SOURCE, 'examples', 'HERO.KMB'))
        wait_for(driver, 'return velk.messages.includes(arguments[0])', 'the grown character kept',
                 'HERO.KMB was kept as it was: the file added was not taken.')
        if folder_file(driver, 'HERO.KMB') != grown:
            fail('adding the sample\'s character again replaced the grown one unasked')

        # Bad input: each run ends with the program's own message, as headless, and no file
        # of the folder changes.
        bad = os.path.join(WORK, 'bad')
        add_files(driver, [os.path.join(bad, n) for n in ('NOTHING.KMB', 'SHORT.VLK')])
        before = {n: folder_file(driver, n) for n in ('HERO.KMB', 'SAMPLE.VLK', 'NOTHING.KMB', 'SHORT.VLK')}
        for case, character, quest in (('nothing', 'NOTHING', 'SAMPLE'), ('short', 'HERO', 'SHORT'),
                                       ('password', 'HERO', 'SAMPLE')):
            keys = read(os.path.join(bad, case + '.keys'))
            status = scripted_run(driver, base, keys=key_escapes(keys), trace=case.upper() + '.TXT',
                                  character=character, quest=quest)
            headless_status = int(read(os.path.join(bad, case + '.status')).decode().strip())
            if status != headless_status:
                fail('%s: the page ended with %s, headless with %s' % (case, status, headless_status))
            message = read(os.path.join(bad, case + '.stderr')).decode('utf-8').strip()
            messages = driver.execute_script('return velk.messages')
            if message and message not in messages:
                fail('%s: the page did not say "%s": %s' % (case, message, messages))
            trace = folder_file(driver, case.upper() + '.TXT')
            headless_trace = read(os.path.join(bad, case.upper() + '.TXT'))
            if trace != headless_trace:
                fail(case + ': the trace differs: ' + first_different_frame(trace, headless_trace))
            for name, contents in before.items():
                if folder_file(driver, name) != contents:
                    fail('%s: %s changed' % (case, name))
            if not driver.execute_script('return !document.getElementById("ended").hidden'):
                fail(case + ': the end of the run does not offer play again and download')

        # An error stop, played with key events: while the stop waits for its key, the page's
        # message area and title show the error's line, the line standard error gets (said
        # once, not again when it comes on standard error); the end of the run names it too.
        line = read(os.path.join(bad, 'short.stderr')).decode('utf-8').strip()
        if not line.startswith('velk: SHORT.VLK:'):
            fail('the headless run of the short quest said "%s"' % line)
        open_page(driver, base, clock=CLOCK, character='HERO', quest='SHORT')
        wait_for(driver, 'return velk.state === "running" && velk.waitingForKey', 'the short quest\'s wait')
        ime = driver.find_element(By.ID, 'ime')
        ime.send_keys('a')
        wait_for(driver, 'return velk.stopReason !== null && velk.waitingForKey', 'the error stop\'s key wait')
        shown = driver.execute_script('return document.getElementById("messages").textContent')
        if driver.execute_script('return velk.stopReason') != line or line not in shown:
            fail('during the error stop the message area shows "%s", not "%s"' % (shown, line))
        if driver.title != line:
            fail('during the error stop the page is titled "%s", not "%s"' % (driver.title, line))
        ime.send_keys('a')
        wait_for(driver, 'return velk.state === "ended"', 'the end of the error stop')
        if driver.execute_script('return velk.status') != 62:
            fail('the error stop ended with %s, not 62' % driver.execute_script('return velk.status'))
        said = driver.execute_script('return velk.messages.filter((m) => m === arguments[0]).length', line)
        if said != 1:
            fail('the error\'s line was said %d times: %s' % (said, driver.execute_script('return velk.messages')))
        ended = driver.execute_script('return document.getElementById("ended-text").textContent')
        if line[len('velk: '):] not in ended:
            fail('the end of the run says "%s", without "%s"' % (ended, line))

        # An empty drop: the page says so, and the folder is as it was.
        names = driver.execute_script('return velk.names()')
        driver.execute_script('''
            document.dispatchEvent(new DragEvent('drop', {dataTransfer: new DataTransfer(),
                                                          bubbles: true, cancelable: true}));''')
        wait_for(driver, 'return velk.messages.includes("Nothing was added: the drop held no files.")',
                 'the message of an empty drop')
        if driver.execute_script('return velk.names()') != names:
            fail('an empty drop changed the folder')

        # Played with the keyboard: the keys as key events, the password once from an input
        # method's composition and once in the kana mode (F2, romaji, F2). Keys typed ahead
        # wait in the queue, so the play is the scripted one: the same trace and character.
        def by_input_method():
            for text in ('さ', 'さく', 'さくら'):
                driver.execute_cdp_cmd('Input.imeSetComposition',
                                       {'text': text, 'selectionStart': len(text), 'selectionEnd': len(text)})
            driver.execute_cdp_cmd('Input.insertText', {'text': 'さくら'})

        def in_kana_mode():
            driver.find_element(By.ID, 'ime').send_keys(Keys.F2, 'sakura', Keys.F2)

        password = 'さくら'.encode('cp932')
        start, rest = sample_keys.split(password, 1)
        for how, type_password in (('composition', by_input_method), ('kana', in_kana_mode)):
            add_files(driver, [os.path.join(SOURCE, 'examples', 'HERO.KMB')])
            open_page(driver, base, clock=CLOCK, trace='KEYS.TXT')
            driver.find_element(By.ID, 'fast').click()
            driver.find_element(By.ID, 'play-sample').click()
            wait_for(driver, 'return velk.state === "running" && velk.waitingForKey', 'the first key wait')
            ime = driver.find_element(By.ID, 'ime')
            ime.send_keys(start.decode('cp932'))
            type_password()
            ime.send_keys(''.join(Keys.ENTER if c == '\r' else c for c in rest.decode('cp932')))
            wait_for(driver, 'return velk.state === "ended"', 'the end of the run played with keys')
            status = driver.execute_script('return velk.status')
            if status != 0:
                fail('%s: the run played with keys ended with %s' % (how, status))
            # Its keys were typed ahead, and still the canvas keeps the screen of END's wait.
            if canvas_rgb(driver) != read(os.path.join(played, 'last-wait.rgb')):
                fail(how + ': after the keyboard run the canvas does not show END\'s screen')
            trace = folder_file(driver, 'KEYS.TXT')
            if trace != headless_trace_of_sample:
                fail(how + ': the trace of the keyboard run differs: ' +
                     first_different_frame(trace, headless_trace_of_sample))
            if folder_file(driver, 'HERO.KMB') != grown:
                fail(how + ': the keyboard run grew the character otherwise than the headless run')
            # Every bell of the trace was sounded (fast: as a click), none more.
            beeps = int(headless_trace_of_sample.decode().split('\nbeeps ')[-1].split('\n')[0])
            bells = driver.execute_script('return velk.bells')
            if bells != beeps:
                fail('%s: the page sounded %d bells, the trace counts %d' % (how, bells, beeps))

        # A save is in the browser's storage before the run goes on: the run is left by a
        # reload while it waits after the first battle's save, and the folder holds the
        # character as it was saved.
        add_files(driver, [os.path.join(SOURCE, 'examples', 'HERO.KMB')])
        open_page(driver, base, clock=CLOCK, character='HERO', quest='SAMPLE')
        wait_for(driver, 'return velk.state === "running" && velk.waitingForKey', 'the first key wait')
        driver.execute_script('document.getElementById("fast").click()')
        cut = read(os.path.join(WORK, 'saved', 'cut.keys')).decode('cp932')
        driver.find_element(By.ID, 'ime').send_keys(''.join(Keys.ENTER if c == '\r' else c for c in cut))
        wait_for(driver, 'return velk.waitingForKey && velk.pendingEvents() === 0',
                 'the wait after the keys cut at the second battle')
        open_page(driver, base)
        if folder_file(driver, 'HERO.KMB') != read(os.path.join(WORK, 'saved', 'HERO.KMB')):
            fail('the character saved after the first battle did not reach the browser\'s storage')

        # The stop button ends a run that waits for a key, as Ctrl+C does (130), and leaves
        # play again and download at hand.
        open_page(driver, base, character='HERO', quest='SAMPLE')
        wait_for(driver, 'return velk.state === "running" && velk.waitingForKey', 'a key wait')
        # The screen at a whole scale that fits its room, in the page and in fullscreen.
        fits = '''
            const room = document.getElementById('screen').getBoundingClientRect();
            const shown = document.getElementById('canvas').getBoundingClientRect();
            const scale = shown.width / 640;
            return [scale, Number.isInteger(scale) && scale >= 1 && shown.height === 400 * scale &&
                    (shown.width <= room.width && shown.height <= room.height || scale === 1) &&
                    Math.abs(shown.left - room.left - (room.width - shown.width) / 2) <= 1 &&
                    Math.abs(shown.top - room.top - (room.height - shown.height) / 2) <= 1];'''
        for where in ('the page', 'fullscreen'):
            if where == 'fullscreen':
                driver.find_element(By.ID, 'fullscreen').click()
                wait_for(driver, 'return document.fullscreenElement === document.getElementById("screen")',
                         'fullscreen')
            scale, fitting = driver.execute_script(fits)
            if not fitting:
                fail('in %s the screen is not at a whole scale that fits, centred (scale %s)' % (where, scale))
        driver.execute_script('document.exitFullscreen()')
        wait_for(driver, 'return document.fullscreenElement === null', 'the end of fullscreen')

        # The password's entry shows its cursor at the cell the headless trace names, the
        # bottom two rows of the cell inverted, blinking.
        entry = headless_trace_of_sample.decode().split('frame ')
        entry = next(f for f in entry if f.split('\n')[0].split()[1:2] == ['line'])
        row, column = (int(n) for n in entry.split('\n')[1].split()[1:3])
        driver.find_element(By.ID, 'ime').send_keys('a')
        cursor = '''
            const rows = document.getElementById('canvas').getContext('2d')
                .getImageData(arguments[0], arguments[1], 8, 2).data;
            return Array.from(rows).every((v, i) => i % 4 === 3 || v === arguments[2]);'''
        left, top = (column - 1) * 8, row * 16 - 2
        wait_for(driver, 'return velk.waitingForKey && (() => {%s})()' % cursor,
                 'the entry\'s cursor', left, top, 255)
        wait_for(driver, 'return (() => {%s})()' % cursor, 'the cursor\'s blink', left, top, 0)
        driver.find_element(By.ID, 'stop').click()
        wait_for(driver, 'return velk.state === "ended"', 'the end of a stopped run')
        if driver.execute_script('return velk.status') != 130:
            fail('the stopped run ended with %s' % driver.execute_script('return velk.status'))
        if driver.execute_script('return document.getElementById("again").offsetParent === null'):
            fail('the stopped run does not offer play again')

        # A quest that draws on and on without waiting: the page is painted as it goes, and
        # the stop button ends it.
        add_files(driver, [os.path.join(WORK, 'bad', 'LONG.VLK')])
        open_page(driver, base, character='HERO', quest='LONG')
        wait_for(driver, 'return velk.state === "running" && velk.frames >= 3', 'frames of the long quest')
        driver.find_element(By.ID, 'stop').click()
        wait_for(driver, 'return velk.state === "ended"', 'the end of the stopped long quest')
        if driver.execute_script('return velk.status') != 130:
            fail('the long quest was not stopped: it ended with %s' % driver.execute_script('return velk.status'))

        two_tabs(driver, base)
        make_characters(driver, base, downloads)
        # Last, as it adds a character and a quest that the folder's listings would show.
        watch_record(driver, base)
    finally:
        driver.quit()
        server.shutdown()
    if failures:
        print('%d check(s) failed' % len(failures))
        return 1
    print('the page plays the sample, watches a record and makes characters as the native '
          'program does')
    return 0


if __name__ == '__main__':
    sys.exit(main())
