"""The page offline and for keyboards and screen readers, in a real headless Chromium.

Run by web_offline_access.sh, which makes the reference runs first:
    python3 web_offline_access.py SITE WORK SOURCE VELK
Exit status 0: passed, 1: failed, 77: Chromium cannot start.

Serves a copy of SITE on one port of 127.0.0.1 and checks: the manifest and its icons (the
page installable, as Chromium judges it); the service worker in control after the first
load, keeping every file of the site as it is; the server stopped, a reload that plays the
sample quest to its end (the scripted mode) and grows the character as the native run does;
a new build served on the same port, shown at the next visit and kept in the old one's
place (played again offline); the live region after a quest's PRINTs, holding the rows of
the text window as the native transcript has them, each printed line added once; every
control reached with Tab and with Shift+Tab in the page's order and back to the screen; the
keys back on the screen after a switch, a button or the language's list is used; every
control named (its names as Chromium's accessibility tree gives them, the buttons each
their own); the page's own texts in WCAG AA contrast with their backgrounds. Prints the
size of what the service worker keeps.
"""

import functools
import hashlib
import http.server
import json
import os
import re
import shutil
import socket
import struct
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page as page  # noqa: E402  (the browser, the waits, the file picker)
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import Select  # noqa: E402

SITE, WORK, SOURCE, VELK = sys.argv[1:5]
KEPT = ['index.html', 'velk.js', 'velk.wasm', 'page-gothic.woff2', 'manifest.webmanifest',
        'icon-192.png', 'icon-512.png']
failures = []


def fail(text):
    print('FAIL: ' + text)
    failures.append(text)


class Site:
    """A folder served on one port of 127.0.0.1; stopped, and served again (another folder,
    perhaps) on the same port, so that the page's origin and its service worker stay."""

    def __init__(self, folder):
        self.port = 0
        self.server = None
        self.serve(folder)

    def serve(self, folder):
        handler = functools.partial(page.QuietHandler, directory=folder)
        self.server = http.server.ThreadingHTTPServer(('127.0.0.1', self.port), handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()
        self.server = None
        with socket.socket() as probe:  # nothing answers there now
            if probe.connect_ex(('127.0.0.1', self.port)) == 0:
                raise AssertionError('the stopped server still answers')


def kept_files(driver):
    """The caches of the page's origin: {cache: {path: sha256 of its bytes}}."""
    return driver.execute_async_script('''
        const done = arguments[arguments.length - 1];
        (async () => {
          const kept = {};
          for (const name of await caches.keys()) {
            const cache = await caches.open(name);
            kept[name] = {};
            for (const request of await cache.keys()) {
              const bytes = await (await cache.match(request)).arrayBuffer();
              const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
              kept[name][new URL(request.url).pathname.slice(1)] =
                [Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join(''), bytes.byteLength];
            }
          }
          return kept;
        })().then(done, (error) => done({ error: String(error) }));''')


def controlled(driver):
    return driver.execute_async_script('''
        const done = arguments[arguments.length - 1];
        navigator.serviceWorker.ready.then(() => {
          if (navigator.serviceWorker.controller) return done(true);
          navigator.serviceWorker.addEventListener('controllerchange', () => done(true));
        });''')


def version_of(folder):
    worker = page.read(os.path.join(folder, 'service-worker.js')).decode()
    return re.search(r"const VERSION = '([^']+)'", worker).group(1)


def check_installable(driver, site_folder):
    manifest = driver.execute_cdp_cmd('Page.getAppManifest', {})
    if manifest.get('errors'):
        fail('the manifest has errors: %s' % manifest['errors'])
    errors = driver.execute_cdp_cmd('Page.getInstallabilityErrors', {}).get('installabilityErrors')
    if errors:
        fail('Chromium finds the page not installable: %s' % errors)
    for icon in json.loads(page.read(os.path.join(site_folder, 'manifest.webmanifest')))['icons']:
        png = page.read(os.path.join(site_folder, icon['src']))
        width, height = struct.unpack('>II', png[16:24])
        if png[:8] != b'\x89PNG\r\n\x1a\n' or '%dx%d' % (width, height) != icon['sizes']:
            fail('%s is no %s PNG' % (icon['src'], icon['sizes']))


def check_kept(driver, folder):
    """One cache, of the folder's build, holding each of its files as they are; its size."""
    kept = kept_files(driver)
    name = 'velk-site-' + version_of(folder)
    if list(kept) != [name]:
        fail('the caches are %s, not just %s' % (list(kept), name))
        return 0
    for file in KEPT:
        digest = hashlib.sha256(page.read(os.path.join(folder, file))).hexdigest()
        if kept[name].get(file, [None])[0] != digest:
            fail('the service worker keeps %s not as the site has it' % file)
    return sum(size for _, size in kept[name].values())


def offline(driver, site, folder, base):
    """The site kept, then played from a reload with the server stopped; a new build at the
    next visit."""
    page.open_page(driver, base)
    controlled(driver)
    check_installable(driver, folder)
    size = check_kept(driver, folder)
    print('the service worker keeps %d bytes (%s)' % (size, ', '.join(KEPT)))

    site.stop()
    keys = page.key_escapes(page.read(os.path.join(SOURCE, 'examples', 'sample.keys')))
    status = page.scripted_run(driver, base, keys=keys, character='HERO', quest='SAMPLE')
    if status != 0:
        fail('the sample played offline ended with %s: %s' % (status, driver.execute_script('return velk.messages')))
    if page.folder_file(driver, 'HERO.KMB') != page.read(os.path.join(WORK, 'played', 'HERO.KMB')):
        fail('the character grown offline differs from the native run\'s')

    # A new build on the same port: the next visit shows it, and it is what is kept.
    second = os.path.join(WORK, 'second')
    shutil.copytree(folder, second)
    index = page.read(os.path.join(second, 'index.html')).decode()
    with open(os.path.join(second, 'index.html'), 'w') as f:
        f.write(index.replace('<head>', '<head>\n<meta name="velk-build" content="second">', 1))
    worker = page.read(os.path.join(second, 'service-worker.js')).decode()
    with open(os.path.join(second, 'service-worker.js'), 'w') as f:
        f.write(worker.replace(version_of(folder), 'second-build'))
    site.serve(second)
    newer = 'return document.querySelector("meta[name=velk-build]") !== null'
    page.open_page(driver, base)
    if not driver.execute_script(newer):
        fail('the next visit after a new build shows the old one')
    page.wait_for(driver, '''return caches.keys().then((names) =>
        names.length === 1 && names[0] === "velk-site-second-build")''', 'the new build kept, the old one dropped')
    check_kept(driver, second)
    site.stop()
    page.open_page(driver, base)
    if not driver.execute_script(newer):
        fail('offline, the page is the old build, not the new one kept')
    site.serve(second)


def live_region(driver, base):
    """The text window's rows in the live region at a quest's wait: the transcript's last
    lines, each announced (added) once."""
    page.open_page(driver, base)
    page.add_files(driver, [os.path.join(WORK, 'lantern', 'LANTERN.VLK')])
    driver.execute_script('''
        window.announced = [];
        const region = document.getElementById('screen-text');
        new MutationObserver((changes) => {
          for (const change of changes) {
            const row = change.target === region ? null : change.target;
            if (row) window.announced.push(row.textContent);
            for (const node of change.addedNodes) if (node.parentNode === region) window.announced.push(node.textContent);
          }
        }).observe(region, { childList: true, subtree: true, characterData: true });
        velk.play(['HERO', 'LANTERN'], 'HERO.KMB');''')
    page.wait_for(driver, 'return velk.waitingForKey', 'the lantern quest\'s wait')
    rows = driver.execute_script(
        'return Array.from(document.getElementById("screen-text").children, (row) => row.textContent)')
    while rows and rows[-1] == '':
        rows.pop()
    transcript = page.read(os.path.join(WORK, 'lantern', 'LANTERN.TXT')).decode('utf-8').splitlines()
    if len(rows) != 23 or rows != transcript[-len(rows):]:
        fail('the live region holds %r, not the transcript\'s last lines %r' % (rows, transcript[-23:]))
    if '灯りがともりました。' not in driver.execute_script('return velk.screenText()'):
        fail('the live region lacks the printed Japanese line')
    announced = [t for t in driver.execute_script('return window.announced') if t]
    repeated = sorted({t for t in announced if announced.count(t) > 1})
    if repeated or not set(rows) <= set(announced):
        fail('the rows were not each announced once: %r' % announced)
    region = driver.find_element(By.ID, 'screen-text')
    if region.get_attribute('aria-live') != 'polite':
        fail('the screen\'s text is no live region')
    driver.find_element(By.ID, 'stop').click()
    page.wait_for(driver, 'return velk.state === "ended"', 'the stopped lantern quest')


# The page's stops of Tab, in its order: what is shown and enabled, a radio group once (its
# chosen one).
TAB_STOPS = '''
    return Array.from(document.querySelectorAll('button, input, select, textarea, a[href]'))
      .filter((e) => !e.disabled && e.getClientRects().length > 0 && e.tabIndex >= 0 &&
                     (e.type !== 'radio' || e.checked));'''


def tab_through(driver, shift, stops):
    """Presses Tab (with Shift) until the focus is back on the screen's keys: the stops it
    went through."""
    seen = []
    for _ in range(3 * len(stops) + 4):
        press = ActionChains(driver)
        if shift:
            press.key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        else:
            press.send_keys(Keys.TAB).perform()
        at = driver.execute_script('return arguments[0].indexOf(document.activeElement)', stops)
        if at >= 0 and stops[at].get_attribute('id') == 'ime':
            return seen
        if at >= 0:
            seen.append(at)
    raise AssertionError('the focus never came back to the screen: %s' % seen)


def keyboard(driver):
    stops = driver.execute_script(TAB_STOPS)
    ids = [s.get_attribute('id') or s.get_attribute('name') or s.text for s in stops]
    screen = ids.index('ime')
    driver.execute_script('document.getElementById("ime").focus()')
    forward = tab_through(driver, False, stops)
    expected = list(range(screen + 1, len(stops))) + list(range(screen))
    if forward != expected:
        fail('Tab went through %s, not %s' % ([ids[i] for i in forward], [ids[i] for i in expected]))
    backward = tab_through(driver, True, stops)
    if backward != expected[::-1]:
        fail('Shift+Tab went through %s, not %s' % ([ids[i] for i in backward], [ids[i] for i in expected[::-1]]))
    if len(forward) < 10:
        fail('Tab reached only %s' % [ids[i] for i in forward])

    on_screen = 'return document.activeElement === document.getElementById("ime")'
    uses = [('the fast switch', lambda: driver.find_element(By.ID, 'fast').click()),
            ('the fast switch again', lambda: driver.find_element(By.ID, 'fast').click()),
            ('a download', lambda: driver.find_element(By.CSS_SELECTOR, '[data-download="HERO.KMB"]').click()),
            ('the language\'s list', lambda: Select(driver.find_element(By.ID, 'language')).select_by_value('ja')),
            ('the language\'s list again', lambda: Select(driver.find_element(By.ID, 'language')).select_by_value('en'))]
    for what, use in uses:
        driver.execute_script('document.activeElement.blur()')
        use()
        if not driver.execute_script(on_screen):
            fail('after %s, the keys are not on the screen' % what)


def names(driver):
    """Every control named in Chromium's accessibility tree, each button its own name; the
    screen's text a live region of its own name."""
    driver.execute_cdp_cmd('Accessibility.enable', {})
    nodes = driver.execute_cdp_cmd('Accessibility.getFullAXTree', {})['nodes']
    controls = {'button', 'checkbox', 'radio', 'combobox', 'textbox', 'ListBox', 'spinbutton'}
    buttons = []
    for node in nodes:
        role = node.get('role', {}).get('value')
        name = node.get('name', {}).get('value', '').strip()
        if node.get('ignored') or role not in controls:
            continue
        if not name:
            fail('a %s has no name' % role)
        if role == 'button':
            buttons.append(name)
    repeated = sorted({n for n in buttons if buttons.count(n) > 1})
    if repeated:
        fail('buttons share names: %s' % repeated)
    regions = [n for n in nodes if n.get('role', {}).get('value') == 'region' and
               n.get('name', {}).get('value') == 'The screen as text']
    live = [p for n in regions for p in n.get('properties', []) if p['name'] == 'live']
    if not live or live[0]['value']['value'] != 'polite':
        fail('no live region named "The screen as text" in the accessibility tree')


CONTRAST = '''
    const parse = (c) => (c.match(/[\\d.]+/g) || []).map(Number);
    const linear = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
    const luminance = ([r, g, b]) => 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    function background(e) {
      for (; e; e = e.parentElement) {
        const c = parse(getComputedStyle(e).backgroundColor);
        if (c.length === 3 || c[3] === 1) return c.slice(0, 3);
        if (c[3] > 0) {  // over what is behind it
          const under = background(e.parentElement);
          return c.slice(0, 3).map((v, i) => v * c[3] + under[i] * (1 - c[3]));
        }
      }
      return [255, 255, 255];
    }
    const low = [];
    function check(e, colour, what) {
      const c = parse(colour);
      const under = background(e);
      const fg = c.length === 4 ? c.slice(0, 3).map((v, i) => v * c[3] + under[i] * (1 - c[3])) : c;
      const [a, b] = [luminance(fg), luminance(under)].sort((x, y) => y - x);
      const ratio = (a + 0.05) / (b + 0.05);
      const style = getComputedStyle(e);
      const size = parseFloat(style.fontSize), bold = Number(style.fontWeight) >= 700;
      const large = size >= 24 || (bold && size >= 18.66);
      if (ratio < (large ? 3 : 4.5)) low.push(what + ' ' + ratio.toFixed(2) + ' (' + colour + ')');
    }
    for (const e of document.querySelectorAll('body *')) {
      if (e.closest('[disabled], #screen-text') || e.getClientRects().length === 0) continue;
      const own = Array.from(e.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim());
      const id = e.id || e.tagName.toLowerCase();
      if (own || ['BUTTON', 'SELECT'].includes(e.tagName)) check(e, getComputedStyle(e).color, id);
      if (e.placeholder) check(e, getComputedStyle(e, '::placeholder').color, id + '::placeholder');
    }
    return low;'''


def contrast(driver):
    for language in ['en', 'ja']:
        Select(driver.find_element(By.ID, 'language')).select_by_value(language)
        low = driver.execute_script(CONTRAST)
        if low:
            fail('texts below WCAG AA contrast (%s): %s' % (language, low))
    Select(driver.find_element(By.ID, 'language')).select_by_value('en')


def main():
    folder = os.path.join(WORK, 'first')
    shutil.copytree(SITE, folder)
    site = Site(folder)
    base = 'http://127.0.0.1:%d/index.html' % site.port
    driver, _ = page.start_browser(profile='profile-reach')
    try:
        offline(driver, site, folder, base)
        live_region(driver, base)
        keyboard(driver)
        names(driver)
        contrast(driver)
    finally:
        driver.quit()
        if site.server:
            site.stop()
    failures.extend(page.failures)
    if failures:
        print('%d check(s) failed' % len(failures))
        return 1
    print('the page plays offline, says its screen\'s text and is reached by keyboard')
    return 0


if __name__ == '__main__':
    sys.exit(main())
