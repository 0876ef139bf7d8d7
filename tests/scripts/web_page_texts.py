"""The page's own words in a real headless Chromium: its languages, its font, its messages.

Run by web_page_texts.sh:
    python3 web_page_texts.py SITE WORK SOURCE VELK
Exit status 0: passed, 1: failed, 77: Chromium cannot start.

A browser that prefers Japanese gets the page in Japanese: its labels, its greeting and its
messages, every label drawn in the page's own web font (the glyphs Chromium draws come from
that face, and with the font blocked they do not), which holds every character of the page's
texts and little else, the game's screen as natively; every text in each language; the
switch turns the page into English and is remembered over a reload. A browser that prefers
English gets the page in English, and its messages where the player looks. Files the game
would take amiss are met with a message: a name that differs from a file of the folder only
in case is added in that file's place, a file larger than velk reads is refused, a quest
saved as UTF-8 gets the warning of `velk --check`. A run that asked for its character offers
the character and the record for download at its end, and leaving the page during a run is
asked about first.
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import web_page as page  # noqa: E402  (the helpers of the page's test, with the same words)

from fontTools.ttLib import TTFont  # noqa: E402  (Debian's python3-fonttools)
from selenium.webdriver.common.by import By  # noqa: E402

SITE, WORK, SOURCE, VELK = sys.argv[1:5]
fail = page.fail
FAMILY = 'velk page gothic'

# Labels of the Japanese page, by element, as a Japanese player reads them.
JAPANESE_LABELS = {
    'play-sample': 'サンプルをプレイ',
    'play': '選んだファイルでプレイ',
    'fullscreen': '全画面',
    'make': 'キャラクターを作成',
}


def platform_fonts(driver, element_id):
    """The fonts Chromium draws the element's text with: (family, custom, glyphs) each."""
    document = driver.execute_cdp_cmd('DOM.getDocument', {'depth': 0})
    node = driver.execute_cdp_cmd('DOM.querySelector', {'nodeId': document['root']['nodeId'],
                                                        'selector': '#' + element_id})
    fonts = driver.execute_cdp_cmd('CSS.getPlatformFontsForNode', {'nodeId': node['nodeId']})
    return [(f['familyName'], f['isCustomFont'], f['glyphCount']) for f in fonts['fonts']]


def drawn_in_page_font(driver, element_id):
    fonts = platform_fonts(driver, element_id)
    return bool(fonts) and all(custom and family == FAMILY for family, custom, _ in fonts), fonts


def labels(driver):
    return {i: driver.execute_script('return document.getElementById(arguments[0]).textContent', i)
            for i in JAPANESE_LABELS}


def japanese_page(base):
    """The page for a browser that prefers Japanese."""
    driver, _ = page.start_browser('ja', 'profile-ja')
    try:
        driver.execute_cdp_cmd('DOM.enable', {})
        driver.execute_cdp_cmd('CSS.enable', {})
        page.open_page(driver, base)
        if driver.execute_script('return [document.documentElement.lang, navigator.languages[0]]') != ['ja', 'ja']:
            fail('the Japanese browser\'s page is in %s' % driver.execute_script(
                'return [document.documentElement.lang, navigator.languages]'))
        if labels(driver) != JAPANESE_LABELS:
            fail('the Japanese page\'s labels are %s' % labels(driver))
        # Every text of the page is in Japanese: no label is left empty or in English.
        untranslated = driver.execute_script('''
            return Array.from(document.querySelectorAll('[data-text]'))
              .filter((e) => !/[\\u3040-\\u30ff\\u4e00-\\u9fff]/.test(e.textContent))
              .map((e) => e.dataset.text + ': ' + e.textContent);''')
        if untranslated:
            fail('texts of the Japanese page not in Japanese: %s' % untranslated)
        # Each language has every text of the table, with the same blanks to fill in.
        unlike = driver.execute_script('''
            const blanks = (t) => Array.from(new Set(t.match(/\\{\\w+\\}/g) || [])).sort().join();
            const keys = new Set(Object.values(PAGE_TEXTS).flatMap(Object.keys));
            return Array.from(keys).filter((k) => Object.values(PAGE_TEXTS).some((texts) =>
              !(k in texts) || blanks(texts[k]) !== blanks(PAGE_TEXTS.en[k] || '')));''')
        if unlike:
            fail('texts missing from a language, or with other blanks: %s' % unlike)

        # The font holds every character of the page's texts in every language and of the
        # keys' signs, and not much more: it is cut from the table at build time.
        font = TTFont(os.path.join(SITE, 'page-gothic.woff2'))
        held = set(chr(c) for c in font.getBestCmap())
        used = set(driver.execute_script('''
            const strings = (v) => (typeof v === 'string' ? [v] : Object.values(v).flatMap(strings));
            return [PAGE_TEXTS, PAGE_KEY_SIGNS, PAGE_KANA].flatMap(strings).join('');''')) - {'\n'}
        if used - held:
            fail('the page\'s font lacks %s' % ''.join(sorted(used - held)))
        size = os.path.getsize(os.path.join(SITE, 'page-gothic.woff2'))
        if size > 64 * 1024 or len(held) > len(used | set(map(chr, range(0x20, 0x7f)))) + 16:
            fail('the page\'s font holds %d characters in %d bytes, more than its texts use' % (len(held), size))

        # The labels in the page's own font: loaded, the first face of their family, and the
        # face Chromium draws every glyph of them with.
        driver.execute_async_script('document.fonts.ready.then(arguments[arguments.length - 1])')
        faces = driver.execute_script(
            'return Array.from(document.fonts).map((f) => [f.family.replace(/"/g, ""), f.status])')
        if [FAMILY, 'loaded'] not in faces:
            fail('the page\'s font is not loaded: %s' % faces)
        for element_id in JAPANESE_LABELS:
            family = driver.execute_script(
                'return getComputedStyle(document.getElementById(arguments[0])).fontFamily', element_id)
            if not family.startswith('"%s"' % FAMILY):
                fail('%s is set in %s, not first in the page\'s font' % (element_id, family))
            drawn, fonts = drawn_in_page_font(driver, element_id)
            if not drawn:
                fail('%s is drawn in %s, not in the page\'s font' % (element_id, fonts))
        if not driver.execute_script('return document.fonts.check(arguments[0], arguments[1])',
                                     '14px "%s"' % FAMILY, ''.join(JAPANESE_LABELS.values())):
            fail('the page\'s font lacks glyphs of its labels')

        # With the font kept from the page, the same labels come from another face: the test
        # above tells the one from the other.
        driver.execute_cdp_cmd('Network.enable', {})
        driver.execute_cdp_cmd('Network.setCacheDisabled', {'cacheDisabled': True})
        driver.execute_cdp_cmd('Network.setBlockedURLs', {'urls': ['*page-gothic.woff2']})
        page.open_page(driver, base)
        driver.execute_async_script('document.fonts.ready.then(arguments[arguments.length - 1])')
        drawn, fonts = drawn_in_page_font(driver, 'play-sample')
        if drawn:
            fail('with the font blocked the label is still drawn in it: %s' % fonts)
        driver.execute_cdp_cmd('Network.setBlockedURLs', {'urls': []})

        # The game's screen is the game's own: a quest played in the Japanese page gives the
        # trace of the native run; the end of the run and the messages are in Japanese.
        played = os.path.join(WORK, 'japanese')
        os.makedirs(played, exist_ok=True)
        quest = 'PRINT\r\nこんにちは、velk\r\nWAIT\r\nEND\r\n'.encode('cp932')
        with open(os.path.join(played, 'HELLO.VLK'), 'wb') as f:
            f.write(quest)
        with open(os.path.join(played, 'HERO.KMB'), 'wb') as f:
            f.write(page.read(os.path.join(SOURCE, 'examples', 'HERO.KMB')))
        native = subprocess.run([VELK, '--display=headless', '--no-shell', '--clock=' + page.CLOCK,
                                 '--keys=aa', '--trace=NATIVE.TXT', 'HERO', 'HELLO'],
                                cwd=played, capture_output=True)
        if native.returncode != 0:
            fail('the native run of the Japanese page\'s quest ended with %d' % native.returncode)
        page.open_page(driver, base)
        driver.execute_script('window.confirm = () => true')
        driver.find_element(By.ID, 'picker').send_keys(os.path.join(played, 'HELLO.VLK'))
        page.wait_for(driver, 'return velk.messages.includes("HELLO.VLK を追加しました。")',
                      'the Japanese message of a file added')
        status = page.scripted_run(driver, base, keys='aa', trace='HELLO.TXT', character='HERO',
                                   quest='HELLO')
        trace = page.folder_file(driver, 'HELLO.TXT')
        if status != 0 or trace != page.read(os.path.join(played, 'NATIVE.TXT')):
            fail('the Japanese page plays otherwise than the native run (status %s): %s' % (
                status, page.first_different_frame(trace, page.read(os.path.join(played, 'NATIVE.TXT')))))
        ended = driver.execute_script('return document.getElementById("ended-text").textContent')
        if ended != 'プレイが終わりました。':
            fail('the end of the run in the Japanese page says "%s"' % ended)

        # The switch: English at once, and still English after a reload; Japanese again.
        def switch(language):
            driver.execute_script('''
                const s = document.getElementById('language');
                s.value = arguments[0];
                s.dispatchEvent(new Event('change'));''', language)
        switch('en')
        if driver.execute_script('return document.documentElement.lang') != 'en' or \
                driver.find_element(By.ID, 'play-sample').text != 'Play the sample' or \
                driver.execute_script('return document.getElementById("ended-text").textContent') != \
                'The run has ended.':
            fail('the switch did not turn the page into English')
        page.open_page(driver, base)
        if driver.find_element(By.ID, 'play-sample').text != 'Play the sample':
            fail('the language chosen on the page was not remembered over a reload')
        switch('ja')
        if labels(driver) != JAPANESE_LABELS:
            fail('the switch back gives the labels %s' % labels(driver))
    finally:
        driver.quit()


def leave_asked(driver):
    """Whether the page asks before it is left: a browser asks when the page cancels the
    beforeunload event it is sent (WebDriver's own navigations answer such a question
    themselves, so the event is sent here as the browser sends it)."""
    return driver.execute_script('''
        const e = new Event('beforeunload', {cancelable: true});
        window.dispatchEvent(e);
        return e.defaultPrevented;''')


def page_defects(base):
    """The files and runs that an English page meets with a message or a download."""
    driver, downloads = page.start_browser('en-US', 'profile-defects')
    work = os.path.join(WORK, 'defects')
    os.makedirs(work, exist_ok=True)
    try:
        page.open_page(driver, base)
        hero = page.folder_file(driver, 'HERO.KMB')   # the sample's, given on the first visit

        # Where the player looks: the latest message beside the title, inside the window.
        driver.execute_script('''
            document.dispatchEvent(new DragEvent('drop', {dataTransfer: new DataTransfer(),
                                                          bubbles: true, cancelable: true}));''')
        page.wait_for(driver, 'return velk.messages.length > 0', 'the message of an empty drop')
        notice = driver.execute_script('''
            const n = document.getElementById('notice'), box = n.getBoundingClientRect();
            return [n.hidden, n.textContent, box.top >= 0 && box.bottom <= innerHeight && box.height > 0];''')
        if notice != [False, 'Nothing was added: the drop held no files.', True]:
            fail('the latest message is not shown beside the title: %s' % notice)

        # A name that differs from one of the folder only in case is that file, as the game
        # finds it: the file added replaces it (when the player says so), under its name.
        other = b'a character of another case\r\n'
        with open(os.path.join(work, 'hero.kmb'), 'wb') as f:
            f.write(other)
        driver.execute_script('window.confirm = () => true')
        driver.find_element(By.ID, 'picker').send_keys(os.path.join(work, 'hero.kmb'))
        said = ('Added hero.kmb as HERO.KMB: the game finds a file whatever the case of its '
                'letters, as DOS does, so the two names are one file.')
        page.wait_for(driver, 'return velk.messages.includes(arguments[0])', 'the case of a name', said)
        if 'hero.kmb' in driver.execute_script('return velk.names()') or \
                page.folder_file(driver, 'HERO.KMB') != other:
            fail('a name that differs only in case: the folder holds %s' % driver.execute_script(
                'return velk.names()'))

        # A folder that holds both names already (stored before such a name was taken as the
        # same file) lists the one the game finds, once, and a file added goes in its place.
        driver.execute_script('FS.writeFile("/velk/hero.kmb", new Uint8Array([104]))')
        page.add_files(driver, [os.path.join(SOURCE, 'examples', 'HERO.KMB')])
        listed = driver.execute_script('''
            return Array.from(document.querySelectorAll('input[name="character"]'))
              .map((r) => r.value).filter((v) => v);''')
        if listed != ['HERO.KMB'] or page.folder_file(driver, 'HERO.KMB') != hero:
            fail('a folder with HERO.KMB and hero.kmb lists %s' % listed)

        # Larger than velk reads of a file: refused before it is read.
        big = os.path.join(work, 'BIG.VLK')
        with open(big, 'wb') as f:
            f.truncate((64 << 20) + 1)
        driver.find_element(By.ID, 'picker').send_keys(big)
        page.wait_for(driver, 'return velk.messages.includes(arguments[0])', 'a file too large',
                      'BIG.VLK was not added: it is larger than 64 MiB, the most velk reads of a file.')
        if 'BIG.VLK' in driver.execute_script('return velk.names()'):
            fail('the file too large was added')
        os.remove(big)

        # A quest saved as UTF-8: the warning of --check, word for word; a quest in Shift_JIS
        # gets none (its notes are not said).
        sample = page.read(os.path.join(SOURCE, 'examples', 'SAMPLE.VLK'))
        with open(os.path.join(work, 'UTF8.VLK'), 'wb') as f:
            f.write(sample.decode('cp932').encode('utf-8'))
        checked = subprocess.run([VELK, '--check', 'UTF8.VLK'], cwd=work, capture_output=True,
                                 env=dict(os.environ, LC_ALL='C.UTF-8', LANGUAGE=''))
        warning = [line for line in checked.stdout.decode('utf-8').splitlines() if ': warning: ' in line]
        if len(warning) != 1:
            fail('the native check of the UTF-8 quest says %s' % checked.stdout)
        page.add_files(driver, [os.path.join(work, 'UTF8.VLK'), os.path.join(SOURCE, 'examples', 'SAMPLE.VLK')])
        page.wait_for(driver, 'return velk.messages.includes(arguments[0])', 'the UTF-8 quest\'s warning',
                      warning[0] if warning else '')
        said = driver.execute_script('return velk.messages')
        if 'velk --check UTF8.VLK says:' not in said or any('SAMPLE.VLK' in m and 'note' in m for m in said):
            fail('the check of the quests added says %s' % said)

        # A run that asks for its character: at its end the character it played and the record
        # of the play are offered, as the page holds them.
        page.add_files(driver, [os.path.join(SOURCE, 'examples', 'HERO.KMB')])
        status = page.scripted_run(driver, base, keys='hero\\rsample\\r')
        offered = driver.execute_script('''return ['download-run', 'download-record'].map(
            (id) => document.getElementById(id).offsetParent !== null)''')
        if status != 3 or offered != [True, True]:
            fail('after a run that asked for its files (status %s) the downloads shown: %s' % (status, offered))
        else:
            got = page.download(driver, downloads, 'document.getElementById("download-run").click()', 'HERO.KMB')
            if got != hero:
                fail('the character offered after a run that asked for it is not the one it played')
            got = page.download(driver, downloads, 'document.getElementById("download-record").click()', 'PLAY.REC')
            if got != page.folder_file(driver, 'PLAY.REC'):
                fail('the record offered after the run is not the page\'s PLAY.REC')

        # Leaving the page during a run is asked about; leaving an ended run is not.
        page.open_page(driver, base, character='HERO', quest='SAMPLE')
        page.wait_for(driver, 'return velk.state === "running" && velk.waitingForKey', 'a key wait')
        if not leave_asked(driver):
            fail('leaving the page during a run was not asked about')
        driver.find_element(By.ID, 'stop').click()
        page.wait_for(driver, 'return velk.state === "ended"', 'the end of the stopped run')
        if leave_asked(driver):
            fail('leaving the page after its run ended was asked about')
    finally:
        driver.quit()


def main():
    server = page.serve(SITE)
    base = 'http://127.0.0.1:%d/index.html' % server.server_address[1]
    try:
        japanese_page(base)
        page_defects(base)
    finally:
        server.shutdown()
    if page.failures:
        print('%d check(s) failed' % len(page.failures))
        return 1
    print('the page speaks Japanese in its own font and English, and says what it does with files')
    return 0


if __name__ == '__main__':
    sys.exit(main())
