#!/usr/bin/env python3
"""Every face the game carries goes with its licence, under a name of its own.

    faces_test.py DIR...

In each folder (the page's fonts/, the desktop build's faces/), every font file
has its licence beside it (<stem>-OFL.txt), which holds the face's own copyright
notice and the SIL Open Font License; the face is named as the cut it is (its
family is not the family it was cut from, which its description names) and says
under which licence it is."""
import sys
from pathlib import Path

from fontTools.ttLib import TTFont


def english(font, name_id):
    record = font["name"].getName(name_id, 3, 1, 0x409)
    return str(record) if record is not None else ""


def check(folder: Path) -> list[str]:
    faults = []
    faces = sorted(p for p in folder.iterdir() if p.suffix in (".ttf", ".woff2"))
    if not faces:
        return [f"{folder}: no face"]
    for face in faces:
        font = TTFont(face)
        family, description = english(font, 1), english(font, 10)
        licence = folder / f"{face.stem}-OFL.txt"
        if not licence.is_file():
            faults.append(f"{face}: no licence beside it ({licence.name})")
            continue
        text = licence.read_text(encoding="utf-8")
        notice = english(font, 0)
        if not notice or notice not in text:
            faults.append(f"{face}: its licence lacks its copyright notice {notice!r}")
        if "SIL OPEN FONT LICENSE Version 1.1" not in text or "Open Font License" not in english(font, 13):
            faults.append(f"{face}: not marked as under the SIL Open Font License 1.1")
        source = description.split(" (", 1)[0]
        if not family or not source or family == source or "cut down" not in description:
            faults.append(f"{face}: named {family!r}, described {description!r}: not marked as a cut of another face")
    return faults


def main() -> int:
    faults = [f for d in sys.argv[1:] for f in check(Path(d))]
    for f in faults:
        print(f"FAIL: {f}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
