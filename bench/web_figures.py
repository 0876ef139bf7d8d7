"""The page's figures, each against a baseline measured in the same run, in a real headless
Chromium; and screenshots of the page (its file list, a battle, the final screen, the
character maker's portrait editor).

    /usr/bin/python3 bench/web_figures.py [--load] [SITE [NATIVE_VELK [SHOTS_DIR]]]

With --load, only the download and the load to the first frame (no waits, no screenshots).
SITE defaults to build/web/site (make web), NATIVE_VELK to build-bench/velk (make bench),
SHOTS_DIR to /tmp/web-shots. Prints one Markdown table.
"""

import functools
import gzip
import http.server
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
LOAD_ONLY = '--load' in sys.argv[1:]
ARGS = [a for a in sys.argv if a != '--load']
SITE = ARGS[1] if len(ARGS) > 1 else os.path.join(SOURCE, 'build', 'web', 'site')
NATIVE = ARGS[2] if len(ARGS) > 2 else os.path.join(SOURCE, 'build-bench', 'velk')
SHOTS = ARGS[3] if len(ARGS) > 3 else '/tmp/web-shots'
CLOCK = '12:00:00.00'
WAIT_SECONDS = 120
IDLE_SECONDS = 10
VISITS = 11  # first visits to each page, in turn

# The baseline page: a canvas drawn once at load, a focused text area, and a key's frame as the page measures its
# own (from the event's time stamp to the next animation frame).
BASELINE = '''<!DOCTYPE html><meta charset="utf-8"><title>baseline</title>
<canvas id="c" width="640" height="400"></canvas><textarea id="ime"></textarea>
<script>
document.getElementById('ime').focus();  // focused, as the page's keyboard is
window.velk = {figures: {firstFrameMs: null, keyToFrameMs: null}};
requestAnimationFrame(() => {
  document.getElementById('c').getContext('2d').fillRect(0, 0, 640, 400);
  requestAnimationFrame(() => { velk.figures.firstFrameMs = performance.now(); });
});
document.getElementById('ime').addEventListener('keydown', (e) => {
  const typed = e.timeStamp;
  requestAnimationFrame(() => { velk.figures.keyToFrameMs = performance.now() - typed; });
});
</script>'''


def spread(times):
    return '%.0f ms (%.0f to %.0f)' % (statistics.median(times), min(times), max(times))


def sizes(path):
    with open(path, 'rb') as f:
        data = f.read()
    return len(data), len(gzip.compress(data, 9))


def stripped_sizes(path, work):
    """A native program's sizes without its debugging sections, as it would be shipped."""
    copy = os.path.join(work, 'velk-stripped')
    subprocess.run(['strip', '-o', copy, path], check=True)
    return sizes(copy)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def wait_for(driver, script, what):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        value = driver.execute_script(script)
        if value:
            return value
        time.sleep(0.02)
    raise AssertionError('never: ' + what)


def process_tree(root):
    """The process and its descendants, by /proc."""
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/stat' % entry) as f:
                    fields = f.read().rsplit(')', 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def cpu_seconds(root):
    total = 0
    for pid in process_tree(root):
        try:
            with open('/proc/%d/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            total += int(fields[11]) + int(fields[12])  # utime, stime
        except OSError:
            pass
    return total / os.sysconf('SC_CLK_TCK')


def idle_cpu_percent(driver):
    root = driver.service.process.pid
    before = cpu_seconds(root)
    time.sleep(IDLE_SECONDS)
    return 100.0 * (cpu_seconds(root) - before) / IDLE_SECONDS


def browser(profile, width=1280, height=800):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ['--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
                     '--no-first-run', '--window-size=%d,%d' % (width, height),
                     '--user-data-dir=' + profile]:
        options.add_argument(argument)
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def key_frame(driver, key):
    driver.execute_script('velk.figures.keyToFrameMs = null')
    driver.find_element(By.ID, 'ime').send_keys(key)
    return wait_for(driver, 'return velk.figures.keyToFrameMs', 'the frame of a key')


def main():
    work = tempfile.mkdtemp(prefix='velk-web-figures.')
    served = os.path.join(work, 'served')
    shutil.copytree(SITE, served)
    with open(os.path.join(served, 'baseline.html'), 'w') as f:
        f.write(BASELINE)
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
                                             functools.partial(QuietHandler, directory=served))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = 'http://127.0.0.1:%d/' % server.server_address[1]
    rows = []
    try:
        site = ('velk.wasm', 'velk.js', 'index.html', 'page-gothic.woff2')  # the first frame's
        wasm, js, html, font = (sizes(os.path.join(SITE, n)) for n in site)
        native = stripped_sizes(NATIVE, work) if os.path.exists(NATIVE) else None
        total = (wasm[0] + js[0] + html[0] + font[0], wasm[1] + js[1] + html[1] + font[1])
        rows.append(('download: ' + ' + '.join(site), '%.0f KB (gzip %.0f KB)' % (total[0] / 1024, total[1] / 1024),
                     'native velk, stripped: %.0f KB (gzip %.0f KB)' % (native[0] / 1024, native[1] / 1024) if native else ''))
        rows.append(('  of it velk.wasm', '%.0f KB (gzip %.0f KB)' % (wasm[0] / 1024, wasm[1] / 1024), ''))
        rows.append(('  of it velk.js', '%.0f KB (gzip %.0f KB)' % (js[0] / 1024, js[1] / 1024), ''))
        rows.append(('  of it page-gothic.woff2 (the page\'s web font, WOFF2)', '%.0f KB' % (font[0] / 1024), ''))

        # Load to the first frame, fresh visits to each page in turn (a new profile: the
        # sample is put into the browser's storage on each).
        first, baseline_first = [], []
        steps = {}  # the page's marks of its load (velk-page.js), each visit's
        for i in range(VISITS):
            driver = browser(os.path.join(work, 'profile-load-%d' % i))
            try:
                driver.get(base + 'index.html?character=HERO&quest=SAMPLE')
                first.append(wait_for(driver, 'return window.velk && velk.figures.firstFrameMs', 'first frame'))
                marks = driver.execute_script('''return performance.getEntriesByType('mark')
                    .filter((m) => m.name.startsWith('velk-')).map((m) => [m.name, m.startTime]);''')
                for name, at in marks + [['velk.js in', driver.execute_script(
                        '''return performance.getEntriesByName(new URL('velk.js', location).href)[0].responseEnd''')]]:
                    steps.setdefault(name, []).append(at)
                driver.get(base + 'baseline.html')
                baseline_first.append(wait_for(driver, 'return velk.figures.firstFrameMs', 'baseline frame'))
            finally:
                driver.quit()
        rows.append(('load to the first frame (median of %d first visits, the least to the most)' % VISITS,
                     spread(first), 'a page that draws one canvas frame: ' + spread(baseline_first),
                     '%.2fx' % (statistics.median(first) / statistics.median(baseline_first))))
        for name in sorted(steps, key=lambda n: statistics.median(steps[n])):
            rows.append(('  the page\'s step %s (median)' % name, '%.0f ms' % statistics.median(steps[name]), ''))

        # What the service worker keeps for offline play after a first visit, and the load
        # to the first frame of the visits after it (the site still served, each file checked
        # with it).
        driver = browser(os.path.join(work, 'profile-kept'))
        try:
            driver.set_script_timeout(WAIT_SECONDS)
            driver.get(base + 'index.html')
            kept = driver.execute_async_script('''
                const done = arguments[arguments.length - 1];
                navigator.serviceWorker.ready.then(async () => {
                  let bytes = 0;
                  for (const name of await caches.keys()) {
                    const cache = await caches.open(name);
                    for (const request of await cache.keys()) {
                      bytes += (await (await cache.match(request)).arrayBuffer()).byteLength;
                    }
                  }
                  done(bytes);
                });''')
            again = []
            for _ in range(5):
                driver.get(base + 'index.html?character=HERO&quest=SAMPLE')
                again.append(wait_for(driver, 'return window.velk && velk.figures.firstFrameMs', 'first frame'))
        finally:
            driver.quit()
        rows.append(('kept by the service worker for offline play', '%.0f KB' % (kept / 1024),
                     'the download: %.0f KB' % (total[0] / 1024)))
        rows.append(('load to the first frame, a return visit (median of %d)' % len(again), spread(again), ''))

        if not LOAD_ONLY:
            # CPU while the run waits for a key, and a key's time to its frame.
            driver = browser(os.path.join(work, 'profile-wait'))
            try:
                driver.get(base + 'index.html?character=HERO&quest=SAMPLE')
                wait_for(driver, 'return velk.state === "running" && velk.waitingForKey', 'the first key wait')
                time.sleep(2)  # Chromium's own start-up work is over (not a check)
                # Every time the run is resumed or draws while it waits is counted.
                driver.execute_script('''
                    const page = Module.page, wait = page.waitForEvent, take = page.takeEvent;
                    window.wakeUps = 0;
                    page.waitForEvent = (ms) => { wakeUps++; return wait.call(page, ms); };
                    page.takeEvent = (b, r) => { wakeUps++; return take.call(page, b, r); };
                    window.framesBefore = velk.frames;''')
                page_cpu = idle_cpu_percent(driver)
                wake_ups = driver.execute_script('return wakeUps + velk.frames - framesBefore')
                # The first WAIT's key, then characters of the password's entry, each echoed, and
                # two taken back.
                keys = [key_frame(driver, k) for k in ['a'] + list('さくらさくらさくら') + [Keys.BACKSPACE] * 2]
                driver.get(base + 'baseline.html')
                wait_for(driver, 'return velk.figures.firstFrameMs', 'baseline frame')
                time.sleep(2)
                baseline_cpu = idle_cpu_percent(driver)
                baseline_keys = [key_frame(driver, k) for k in 'abcdefghijkl']
                rows.append(('CPU while the run waits for a key, %d s (all of Chromium)' % IDLE_SECONDS,
                             '%.2f %% of a core' % page_cpu, 'an idle page: %.2f %%' % baseline_cpu))
                rows.append(('times the run woke up or drew in those %d s' % IDLE_SECONDS, str(wake_ups), ''))
                rows.append(('a key from its event to the frame that shows it (median of %d)' % len(keys),
                             '%.1f ms' % statistics.median(keys),
                             'an empty page, event to next frame: %.1f ms' % statistics.median(baseline_keys)))
            finally:
                driver.quit()

            shots(base, work)
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    table(rows)
    if not LOAD_ONLY:
        print('screenshots in ' + SHOTS)


def table(rows):
    print('| figure | page | baseline (same run) | ratio |')
    print('|---|---|---|---|')
    for row in rows:
        print('| %s | %s | %s | %s |' % (row + ('',) * (4 - len(row))))


def shots(base, work):
    """The file list, the first battle and the final screen of the sample, played with keys."""
    os.makedirs(SHOTS, exist_ok=True)
    with open(os.path.join(SOURCE, 'examples', 'sample.keys'), 'rb') as f:
        keys = f.read().decode('cp932')
    driver = browser(os.path.join(work, 'profile-shots'), 1700, 1000)
    try:
        driver.get(base + 'index.html?clock=' + CLOCK)
        wait_for(driver, 'return window.velk && velk.state === "ready"', 'ready')
        driver.find_element(By.CSS_SELECTOR, 'input[name="character"][value="HERO.KMB"]').click()
        driver.find_element(By.CSS_SELECTOR, 'input[name="quest"][value="SAMPLE.VLK"]').click()
        driver.save_screenshot(os.path.join(SHOTS, 'file-list.png'))
        driver.find_element(By.ID, 'fast').click()
        driver.find_element(By.ID, 'play').click()
        wait_for(driver, 'return velk.state === "running" && velk.waitingForKey', 'the first key wait')
        ime = driver.find_element(By.ID, 'ime')
        cut = keys.index('Z')
        ime.send_keys(''.join(Keys.ENTER if c == '\r' else c for c in keys[:cut]))
        # The battle's first tactic: the run waits with the hero's red eye cell on the canvas.
        wait_for(driver, """return velk.waitingForKey && Array.from(document.getElementById('canvas')
                 .getContext('2d').getImageData(75, 24, 1, 1).data).join() === '255,0,0,255'""",
                 'the battle')
        time.sleep(0.3)  # a painted frame for the screenshot (not a check)
        driver.save_screenshot(os.path.join(SHOTS, 'battle.png'))
        ime.send_keys(''.join(Keys.ENTER if c == '\r' else c for c in keys[cut:]))
        wait_for(driver, 'return velk.state === "ended"', 'the end')
        time.sleep(0.3)
        driver.save_screenshot(os.path.join(SHOTS, 'final.png'))

        # The maker, from the page's field and button: names from the input method, the
        # values kept, two cells of the portrait coloured and the cursor left on the face.
        driver.get(base + 'index.html?seed=42')
        wait_for(driver, 'return window.velk && velk.state === "ready"', 'ready for the maker')
        field = driver.find_element(By.ID, 'make-name')
        field.clear()
        field.send_keys('yuki')
        driver.find_element(By.ID, 'make').click()
        wait_for(driver, 'return velk.state === "running" && velk.waitingForKey', 'the maker')
        ime = driver.find_element(By.ID, 'ime')
        for text in ('ユウキ', '剣', '蹴り'):
            driver.execute_cdp_cmd('Input.insertText', {'text': text})
            ime.send_keys(Keys.ENTER)
        ime.send_keys(Keys.ENTER, *[Keys.ARROW_RIGHT] * 2, *[Keys.ARROW_DOWN] * 2, '3',
                      *[Keys.ARROW_RIGHT] * 9, '3', *[Keys.ARROW_DOWN] * 3)
        wait_for(driver, 'return velk.waitingForKey && velk.pendingEvents() === 0', 'the editor')
        time.sleep(0.3)
        driver.save_screenshot(os.path.join(SHOTS, 'maker.png'))
        ime.send_keys(Keys.ENTER, Keys.ESCAPE)  # finished, and left at the summary unsaved
    finally:
        driver.quit()


if __name__ == '__main__':
    main()
