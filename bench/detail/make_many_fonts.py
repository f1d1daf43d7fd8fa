#!/usr/bin/python3
"""Writes COUNT real TrueType fonts into FOLDER for the font benchmarks.

Each font is DejaVu Sans cut down to printable ASCII (fonts-dejavu-core), renamed with
fontTools (Debian's python3-fonttools) to a family and style of its own: families of four
styles (regular, italic, bold, bold italic), of eight weights (named as such fonts name
themselves: a typographic family plus a legacy family per weight) and of one face, so that
fontconfig lists a mix like a desktop's. Deterministic: the same COUNT gives the same files.

    make_many_fonts.py FOLDER [COUNT]
"""
import io
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

BASE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

FOUR = [("Regular", 400, False), ("Italic", 400, True), ("Bold", 700, False), ("Bold Italic", 700, True)]
EIGHT = [("Thin", 100), ("ExtraLight", 200), ("Light", 300), ("Regular", 400), ("Medium", 500),
         ("SemiBold", 600), ("Bold", 700), ("Black", 900)]


def word(n):
    """A pronounceable word, different for every n."""
    onsets = "b c d f g h j k l m n p r s t v w z br cl dr fl gr pl st tr".split()
    vowels = "a e i o u".split()
    out = ""
    while True:
        out += onsets[n % len(onsets)] + vowels[(n // len(onsets)) % len(vowels)]
        n //= len(onsets) * len(vowels)
        if n == 0:
            return out.capitalize()
        n -= 1


def small_base():
    font = TTFont(BASE)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.layout_features = []
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=range(0x20, 0x7F))
    subsetter.subset(font)
    data = io.BytesIO()
    font.save(data)
    return data.getvalue()


def faces(count):
    """(typographic family, legacy family, style, legacy style, weight, italic) per face."""
    out = []
    n = 0
    kinds = ["four", "four", "eight", "one"]  # 2 of 4 styles, 1 of 8 weights, 1 single, in turn
    k = 0
    while len(out) < count:
        family = f"{word(n)} {word(n * 7 + 3)} {['Sans', 'Serif', 'Text', 'Display', 'Mono'][n % 5]}"
        kind = kinds[k % len(kinds)]
        k += 1
        n += 1
        if kind == "four":
            for style, weight, italic in FOUR:
                out.append((family, family, style, style, weight, italic))
        elif kind == "eight":
            for style, weight in EIGHT:
                legacy = family if style == "Regular" else f"{family} {style}"
                out.append((family, legacy, style, "Regular", weight, False))
        else:
            out.append((family, family, "Regular", "Regular", 400, False))
    return out[:count]


def write(folder, count):
    base = small_base()
    os.makedirs(folder, exist_ok=True)
    for i, (family, legacy, style, legacyStyle, weight, italic) in enumerate(faces(count)):
        font = TTFont(io.BytesIO(base))
        name = font["name"]
        name.names = []
        full = family if style == "Regular" else f"{family} {style}"
        postscript = (family + "-" + style).replace(" ", "")
        for nameID, text in [(1, legacy), (2, legacyStyle), (3, f"cuewright-bench:{postscript}"), (4, full),
                             (6, postscript), (16, family), (17, style)]:
            name.setName(text, nameID, 3, 1, 0x409)
        os2 = font["OS/2"]
        os2.usWeightClass = weight
        bold = weight >= 700 and legacyStyle != "Regular"
        os2.fsSelection = (os2.fsSelection & ~0b1100001) | (1 if italic else 0) | (0b100000 if bold else 0) | (
            0 if italic or bold else 0b1000000)
        font["head"].macStyle = (1 if bold else 0) | (2 if italic else 0)
        font["post"].italicAngle = -12.0 if italic else 0.0
        font.save(os.path.join(folder, f"face{i:05d}.ttf"))


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    write(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 2000)
