#!/usr/bin/env python3
"""Makes the faces the game carries: each installed source face cut down to the
characters of the game's own texts, under the carried face's own family name and
marked as such a copy, with its licence beside it. The desktop build embeds them
as TrueType in the program, the page's build serves them as WOFF2; both get the
same characters.

    cut.py --facts facts.json --format ttf|woff2 --out DIR --file STEM... [--manifest fonts.json] SOURCES...

For each carried face it writes DIR/<stem>.ttf (or .woff2) and beside it its
licence, fonts/<stem>-OFL.txt, which it checks against the installed face.
Each --file names a stem the build expects, so that a face added to the game's
table and not to the build fails here, by name. The manifest (the page's) tells
which file holds which family, with the face's ascent and descent, so that the
page can set a label's lines at the pitch the desktop sets them."""
import argparse
import ast
import json
import os
import re
import subprocess
import sys
from pathlib import Path

from fontTools import subset
from fontTools.ttLib import TTFont

HERE = Path(__file__).resolve().parent
GAME = "Botoron Game 2001"

# A C++ string literal, its escapes included; raw and character literals do not occur.
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')

# The name records that say which font this is; the cut gets its own. The others
# (copyright, trademark, maker, designer, their addresses, the licence and its
# address) are kept as the licence asks.
NAMING_IDS = (1, 2, 3, 4, 6, 16, 17, 18, 21, 22, 25)
DESCRIPTION_ID = 10
VERSION_ID = 5
COPYRIGHT_ID = 0
LICENSE_ID = 13


# The characters FreeType's auto-hinter measures a CJK face by (its standard
# characters and the glyphs of its blue zones, top and bottom), which desktops
# hinting "slight" use on every glyph. A cut that keeps those of them the face has
# is hinted exactly as the whole face, pixel for pixel.
AUTOHINT_REFERENCE = ("田囗"
                      "他们你來們到和地对對就席我时時會来為能舰說说这這齊"
                      "军同已愿既星是景民照现現理用置要軍那配里開雷露面顾"
                      "个为人他以们你來個們到和大对對就我时時有来為要說说"
                      "主些因它想意理生當看着置者自著裡过还进進過道還里面")


def literals(path):
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"//[^\n]*", "", text)
    for m in LITERAL.finditer(text):
        try:
            yield ast.literal_eval('"' + m.group(1) + '"')
        except (SyntaxError, ValueError):
            yield m.group(1)


def characters(facts, sources):
    chars = set(chr(c) for c in range(0x20, 0x7F))  # what a player types most, digits first
    for t in facts["texts"]:
        chars.update(t)
    for src in sources:
        for t in literals(src):
            chars.update(t)
    return "".join(sorted(c for c in chars if c.isprintable() or c == "\u3000"))


def regular_file(family):
    """The upright, regular-weight file of an installed family, or None."""
    out = subprocess.run(["fc-list", "--format", "%{file}\t%{weight}\t%{slant}\n", f":family={family}"],
                         capture_output=True, text=True, check=False).stdout
    found = []
    for line in out.splitlines():
        path, weight, slant = (line.split("\t") + ["", ""])[:3]
        if path and slant.strip() in ("", "0"):
            # fontconfig's regular weight is 80; the first of equals by path, so the choice is stable.
            found.append((abs(float(weight or 80) - 80), path))
    return min(found)[1] if found else None


def english(font, name_id):
    record = font["name"].getName(name_id, 3, 1, 0x409) or font["name"].getName(name_id, 1, 0, 0)
    return str(record) if record is not None else ""


def rename(font, carried, source_path):
    """The cut under its own name, saying what it is cut from, in every naming record."""
    name = font["name"]
    family = carried["family"]
    postscript = re.sub(r"[^A-Za-z0-9]", "", family) + "-Regular"
    version = english(font, VERSION_ID) or "Version ?"
    origin = (f"{carried['source']} ({version}), cut down to the characters of the texts of {GAME} "
              f"and renamed {family}; made from {os.path.basename(source_path)} of the Debian package "
              f"{carried['package']}. Under the SIL Open Font License 1.1, as the original.")
    name.names = [n for n in name.names if n.nameID not in NAMING_IDS and n.nameID != DESCRIPTION_ID]
    for name_id, text in ((1, family), (2, "Regular"), (3, f"{version};{postscript};cut for {GAME}"),
                          (4, family), (6, postscript), (VERSION_ID, f"{version}; cut for {GAME}"),
                          (DESCRIPTION_ID, origin)):
        name.names = [n for n in name.names if n.nameID != name_id]
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FamilyName = family
        top.FullName = family


def licence(font, carried):
    """The cut's licence, fonts/<stem>-OFL.txt, once it is sure to be the licence of
    the installed face: the face says it is under the SIL Open Font License, and
    its copyright notice is the one the file carries."""
    path = HERE / f"{carried['file']}-OFL.txt"
    text = path.read_text(encoding="utf-8")
    notice = english(font, COPYRIGHT_ID)
    if "Open Font License" not in english(font, LICENSE_ID) or notice not in text:
        sys.exit(f"the installed {carried['source']} is not under the licence {path} states "
                 f"(its notice: {notice!r}; its licence: {english(font, LICENSE_ID)!r}); "
                 "the game carries no cut of a face under any other licence")
    return text


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--facts", required=True, help="JSON from the facts tool")
    ap.add_argument("--format", required=True, choices=("ttf", "woff2"))
    ap.add_argument("--out", required=True, help="the folder the faces and their licences go to")
    ap.add_argument("--file", action="append", required=True, help="the stem of a face the build expects")
    ap.add_argument("--manifest", help="the page's table of families and files")
    ap.add_argument("sources", nargs="*", help="files whose string literals the game shows")
    args = ap.parse_args()
    facts = json.load(open(args.facts, encoding="utf-8"))
    carried = facts["carried"]
    stems = sorted(c["file"] for c in carried)
    if stems != sorted(args.file):
        sys.exit(f"the game carries {', '.join(stems)}; the build expects {', '.join(sorted(args.file))}")
    text = characters(facts, args.sources)
    os.makedirs(args.out, exist_ok=True)
    # The folder holds what this run makes and nothing else: a face the game no
    # longer carries must not linger there, nor a face without its licence.
    for old in Path(args.out).iterdir():
        if old.suffix in (".ttf", ".woff2") or old.name.endswith("-OFL.txt"):
            old.unlink()
    made = {}
    for c in carried:
        path = regular_file(c["source"])
        if path is None:
            sys.exit(f"{c['source']} is not installed: the game carries {c['family']}, cut from it at build "
                     f"time, and the Debian package {c['package']} installs it")
        font = TTFont(path, recalcTimestamp=False)
        missing = sorted(ch for ch in text if ord(ch) not in font.getBestCmap())
        if missing:
            print(f"{c['source']}: no glyph for {''.join(missing)!r}; other faces fill them in", file=sys.stderr)
        upem = font["head"].unitsPerEm
        hhea = font["hhea"]
        options = subset.Options()
        options.name_IDs = ["*"]
        options.name_languages = ["*"]
        options.notdef_outline = True
        options.drop_tables += ["meta"]  # which scripts the whole face was made for
        # The program draws the cut exactly as the installed face, hinting and all;
        # browsers ignore the hints, so the page leaves them out.
        options.hinting = args.format == "ttf"
        options.desubroutinize = args.format == "woff2"
        options.flavor = "woff2" if args.format == "woff2" else None
        sub = subset.Subsetter(options)
        sub.populate(text=text + "".join(ch for ch in AUTOHINT_REFERENCE if ord(ch) in font.getBestCmap()))
        sub.subset(font)
        rename(font, c, path)
        font.flavor = options.flavor
        file = f"{c['file']}.{args.format}"
        font.save(os.path.join(args.out, file))
        with open(os.path.join(args.out, f"{c['file']}-OFL.txt"), "w", encoding="utf-8") as f:
            f.write(licence(font, c))
        made[c["family"]] = {"file": f"fonts/{file}", "ascent": hhea.ascent / upem, "descent": -hhea.descent / upem}
    if args.manifest:
        with open(args.manifest, "w", encoding="utf-8") as f:
            json.dump(made, f, indent=1, ensure_ascii=False, sort_keys=True)


if __name__ == "__main__":
    main()
