"""The page on a phone, by taps alone, in a real headless Chromium with mobile emulation.

Run by web_touch.sh:
    python3 web_touch.py SITE WORK SOURCE VELK
For a 390 x 844 phone held upright and an 844 x 390 one on its side (touch on), each with a
folder of its own: the touch keys are shown and every control in view takes a finger (44 CSS
px); the sample quest is played to its end by taps (a tap on the screen where a key waits,
the kana keyboard for the password, the Z key in the battles), the whole screen inside the
viewport after every tap; a tap on the screen during the password's entry types nothing;
fullscreen takes the touch keys with the screen, both whole in view; the system keyboard is raised on demand and the text its input method sends is typed; and
the grown character is byte for byte the one of a headless run of the same keys. WORK gets
a screenshot of each layout. Exit status 0: passed, 1: failed, 77: Chromium cannot start.
"""

import base64
import os
import subprocess
import sys

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from web_page import serve, wait_for  # noqa: E402  (the page tests' server and waits)

SITE, WORK, SOURCE, VELK = sys.argv[1:5]
CLOCK = '12:00:00.00'
WAIT_SECONDS = 120  # the longest a condition is waited for, under any load
PASSWORD = 'さくら'
failures = []


def fail(text):
    print('FAIL: ' + text)
    failures.append(text)


def start_phone(width, height, profile):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--no-first-run', '--lang=en-US', '--user-data-dir=' + os.path.join(WORK, profile)]:
        options.add_argument(argument)
    options.add_experimental_option('mobileEmulation', {
        'deviceMetrics': {'width': width, 'height': height, 'pixelRatio': 2.0, 'touch': True},
        'userAgent': 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 '
                     '(KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36'})
    options.add_experimental_option('prefs', {'intl.accept_languages': 'en-US'})
    try:
        driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    except WebDriverException as error:
        print('SKIP: Chromium cannot start here: ' + str(error).strip().splitlines()[0])
        sys.exit(77)
    driver.set_script_timeout(WAIT_SECONDS)
    return driver


def tap(driver, selector, scroll=False):
    """A finger's tap at the middle of the element (scrolled into view first if asked)."""
    x, y = driver.execute_script('''
        const element = document.querySelector(arguments[0]);
        if (arguments[1]) element.scrollIntoView({ block: 'center' });
        const box = element.getBoundingClientRect();
        return [box.left + box.width / 2, box.top + box.height / 2];''', selector, scroll)
    point = {'x': x, 'y': y}
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchStart', 'touchPoints': [point]})
    driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': 'touchEnd', 'touchPoints': []})


SCREEN_IN_VIEW = '''
    const box = document.getElementById('canvas').getBoundingClientRect();
    return [box.left, box.top, box.right, box.bottom, innerWidth, innerHeight, box.left >= 0 &&
            box.top >= 0 && box.right <= innerWidth + 0.5 && box.bottom <= innerHeight + 0.5 &&
            box.width > 100];'''

# The keys of the touch keys or the kana keyboard (whichever is shown) out of the viewport.
KEYS_OUT_OF_VIEW = '''
    return Array.from(document.querySelectorAll('#touch button'))
      .filter((b) => b.getClientRects().length > 0)
      .filter((b) => { const r = b.getBoundingClientRect(); return r.left < 0 || r.top < 0 ||
                       r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5; })
      .map((b) => b.textContent);'''

SMALL_CONTROLS = '''
    return Array.from(document.querySelectorAll('button, select, input[type=checkbox]'))
      .map((e) => [e, e.closest('label') || e])
      .filter((p) => p[1].getClientRects().length > 0)
      .filter((p) => { const b = p[1].getBoundingClientRect(); return b.top < innerHeight && b.bottom > 0; })
      .filter((p) => { const b = p[1].getBoundingClientRect(); return b.width < 44 || b.height < 44; })
      .map((p) => p[0].id || p[0].textContent || p[0].outerHTML.slice(0, 60));'''


def screen_in_view(driver, where):
    box = driver.execute_script(SCREEN_IN_VIEW)
    if not box[-1]:
        fail('%s: the screen %s is not inside the viewport %s' % (where, box[:4], box[4:6]))
        return False
    return True


def play_by_taps(driver, base, name):
    """Plays the sample by taps; the keys the taps typed, as the headless program takes them."""
    driver.get(base + '?clock=' + CLOCK)
    wait_for(driver, 'return window.velk && velk.state === "ready"', 'loaded')
    if driver.execute_script('return document.getElementById("touch").hidden'):
        fail(name + ': the touch keys are not shown on a touch screen')
    small = driver.execute_script(SMALL_CONTROLS)
    if small:
        fail(name + ': controls smaller than 44 CSS px: %s' % small)
    driver.save_screenshot(os.path.join(WORK, name + '-ready.png'))
    tap(driver, '#fast', scroll=True)
    tap(driver, '#play-sample', scroll=True)
    wait_for(driver, 'return velk.state === "running" && velk.waitingFor', 'the first key wait')
    screen_in_view(driver, name + ' at the start')
    if driver.execute_script(KEYS_OUT_OF_VIEW):
        fail('%s: touch keys out of view: %s' % (name, driver.execute_script(KEYS_OUT_OF_VIEW)))

    sample = open(os.path.join(SOURCE, 'examples', 'sample.keys'), 'rb').read().decode('cp932')
    typed = b''
    waits = driver.execute_script('return velk.keyWaits')

    def taken(what):
        """Waits for the run to take the key and wait again (or end); the screen in view."""
        nonlocal waits
        waits = wait_for(driver, '''return velk.state === "ended" ? -1 :
                                     velk.waitingForKey && velk.keyWaits > arguments[0] && velk.keyWaits''',
                         what, waits)
        screen_in_view(driver, '%s after %s' % (name, what))

    at = 0
    while at < len(sample):
        key = sample[at]
        if sample.startswith(PASSWORD, at):
            if driver.execute_script('return velk.waitingFor') != 'line':
                fail(name + ': the password is not asked for in an entry')
            # A tap on the screen types nothing in an entry: the password below still opens.
            tap(driver, '#screen')
            tap(driver, '#kana-open')
            driver.save_screenshot(os.path.join(WORK, name + '-kana.png'))
            if driver.execute_script(KEYS_OUT_OF_VIEW):
                fail('%s: kana keys out of view: %s' % (name, driver.execute_script(KEYS_OUT_OF_VIEW)))
            screen_in_view(driver, name + ' with the kana keyboard')
            for kana in PASSWORD:
                tap(driver, '#kana-board [data-kana="%s"]' % kana)
                taken('the kana ' + kana)
            typed += PASSWORD.encode('cp932')
            at += len(PASSWORD)
            continue
        if key == '\r':
            tap(driver, '#kana-board [data-kana-control="enter"]')
            typed += b'\r'
            taken('Return on the kana keyboard')
            tap(driver, '#kana-board [data-kana-control="close"]')
        elif key == 'Z':
            tap(driver, '#touch-keys [data-key="text Z"]')
            typed += b'Z'
            taken('the Z key')
        else:  # a key for a wait of any key: a tap on the screen, as Return
            if driver.execute_script('return velk.waitingFor') != 'key':
                fail('%s: the key %r at %d is not typed at a wait for a key' % (name, key, at))
            if at > 40 and not os.path.exists(os.path.join(WORK, name + '-battle.png')):
                driver.save_screenshot(os.path.join(WORK, name + '-battle.png'))
            tap(driver, '#screen')
            typed += b'\r'
            taken('a tap on the screen')
        at += 1
    wait_for(driver, 'return velk.state === "ended"', 'the end of the sample')
    if driver.execute_script('return velk.status') != 0:
        fail('%s: the run by taps ended with %s' % (name, driver.execute_script('return velk.status')))
    screen_in_view(driver, name + ' at the end')
    driver.save_screenshot(os.path.join(WORK, name + '-ended.png'))
    return typed


def system_keyboard(driver, name):
    """Fullscreen with the touch keys, nothing cut; the system keyboard on demand: the input
    field asks for it, its text is typed."""
    tap(driver, '#again')
    wait_for(driver, 'return velk.state === "running" && velk.waitingFor === "key"', 'a key wait')
    tap(driver, '#fullscreen')
    wait_for(driver, 'return document.fullscreenElement === document.getElementById("play-area")',
             'fullscreen with the touch keys')
    screen_in_view(driver, name + ' in fullscreen')
    if driver.execute_script(KEYS_OUT_OF_VIEW):
        fail('%s: touch keys out of view in fullscreen: %s' % (name, driver.execute_script(KEYS_OUT_OF_VIEW)))
    driver.save_screenshot(os.path.join(WORK, name + '-fullscreen.png'))
    driver.execute_script('document.exitFullscreen()')
    wait_for(driver, 'return document.fullscreenElement === null', 'the end of fullscreen')
    ime = 'document.getElementById("ime")'
    if driver.execute_script('return %s.inputMode' % ime) != 'none':
        fail(name + ': the input field raises the system keyboard before it is asked for')
    tap(driver, '#system-keyboard')
    if driver.execute_script('return [%s.inputMode, document.activeElement === %s]' % (ime, ime)) != ['text', True]:
        fail(name + ': the Keyboard key does not raise the system keyboard')
    waits = driver.execute_script('return velk.keyWaits')
    driver.execute_cdp_cmd('Input.insertText', {'text': 'a'})  # the keyboard's text
    wait_for(driver, 'return velk.keyWaits > arguments[0]', 'the system keyboard\'s key taken', waits)
    tap(driver, '#system-keyboard')
    if driver.execute_script('return %s.inputMode' % ime) != 'none':
        fail(name + ': the Keyboard key does not put the system keyboard away')
    tap(driver, '#stop', scroll=True)
    wait_for(driver, 'return velk.state === "ended"', 'the stopped run')


def main():
    server = serve(SITE)
    base = 'http://127.0.0.1:%d/index.html' % server.server_address[1]
    for name, width, height in (('portrait', 390, 844), ('landscape', 844, 390)):
        driver = start_phone(width, height, 'profile-' + name)
        try:
            typed = play_by_taps(driver, base, name)
            grown = base64.b64decode(driver.execute_script('return velk.readFile("HERO.KMB")'))
            system_keyboard(driver, name)
        except AssertionError as error:
            fail('%s: %s' % (name, error))
            driver.quit()
            continue
        driver.quit()
        folder = os.path.join(WORK, name)
        os.makedirs(folder)
        for file in ('HERO.KMB', 'SAMPLE.VLK'):
            with open(os.path.join(SOURCE, 'examples', file), 'rb') as f, open(os.path.join(folder, file), 'wb') as g:
                g.write(f.read())
        with open(os.path.join(folder, 'typed.keys'), 'wb') as f:
            f.write(typed)
        run = subprocess.run([VELK, '--display=headless', '--no-shell', '--clock=' + CLOCK,
                              '--keys-file=typed.keys', 'HERO', 'SAMPLE'], cwd=folder,
                             capture_output=True)
        if run.returncode != 0:
            fail('%s: the headless run of the tapped keys ended with %d: %s' %
                 (name, run.returncode, run.stderr.decode(errors='replace')))
        with open(os.path.join(folder, 'HERO.KMB'), 'rb') as f:
            if f.read() != grown:
                fail(name + ': the character grown by taps differs from the headless run\'s')
    server.shutdown()
    if failures:
        sys.exit(1)
    print('the sample played to its end by taps, upright and on its side')


main()
