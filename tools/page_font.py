"""The page's web font: the glyphs of the page's own texts, cut from a Japanese font.

    /usr/bin/python3 tools/page_font.py FONT TEXTS OUT

FONT is a TrueType or OpenType font (Debian's IPA Gothic), TEXTS the page's table of texts
(web/page-texts.js): every character of its quoted strings is kept, and the printable ASCII
characters besides (file names and numbers fill the texts' blanks). OUT gets the subset as
WOFF2 (brotli, Debian's python3-brotli, compresses it), without hinting, renamed so that it
is never taken for the whole font; its copyright and licence lines stay in it.
"""

import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = 'velk page gothic'


def quoted_characters(source):
    """The characters of the single- and double-quoted strings of a script."""
    characters = set()
    for match in re.finditer(r"'((?:[^'\\\n]|\\.)*)'|\"((?:[^\"\\\n]|\\.)*)\"", source):
        text = match.group(1) if match.group(1) is not None else match.group(2)
        characters.update(re.sub(r'\\(.)', r'\1', text))
    return characters


def main():
    font_path, texts_path, out_path = sys.argv[1:4]
    with open(texts_path, encoding='utf-8') as f:
        characters = quoted_characters(f.read())
    characters.update(chr(c) for c in range(0x20, 0x7F))
    characters.discard('\n')

    options = subset.Options()
    options.hinting = False
    options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]  # with the copyright and the licence
    options.layout_features = ['*']
    options.notdef_outline = True
    try:
        import brotli  # noqa: F401  (WOFF2's compression)
    except ImportError:
        sys.exit('page_font.py: WOFF2 needs brotli (Debian\'s python3-brotli)')
    options.flavor = 'woff2'
    font = TTFont(font_path)
    cutter = subset.Subsetter(options)
    cutter.populate(unicodes=sorted(ord(c) for c in characters))
    cutter.subset(font)

    # Named as a font of its own: a subset is another font than the one it was cut from.
    names = font['name']
    for record in list(names.names):
        if record.nameID in (1, 4, 16, 21):
            record.string = FAMILY
        elif record.nameID == 3:
            record.string = FAMILY + ' (subset)'
        elif record.nameID == 6:
            record.string = FAMILY.replace(' ', '-')
    subset.save_font(font, out_path, options)


if __name__ == '__main__':
    main()
