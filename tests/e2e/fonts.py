#!/usr/bin/env python3
"""The real game on machines whose fonts are not ours, under a real X server.

Each play runs the game twice in one X session (play.py's Xvfb and openbox), each
time with a fontconfig file of its own:

1. with only the faces the game's built-in faces are cut from installed
   (RocknRoll One, and BIZ UDPGothic's regular weight): the game draws with those;
2. with the play's font set: `no-fonts`, no font at all, or `dejavu`, DejaVu
   alone (fonts, but none that writes Japanese). The game draws with the faces it
   carries.

Both runs play the title to the shop and close it. The second must start and end
like the first (status 0, no crash), show the title and the shop pixel for pixel
as the first did, and say once on its error output, naming the Debian package
that brings a Japanese font, what the first never says: that what the player
types may show as boxes. Nothing is timed.

    fonts.py --game build/botoron --shots build/e2e-shots PLAY
"""

from __future__ import annotations

import contextlib
import subprocess
import sys
from pathlib import Path

sys.dont_write_bytecode = True
import runner
from story import FORM2_ENTER, FORM2_PICTURE, Player, dark_pixels, expect_exit, inner_px, near, picture_shown, rect_px
from session import Failure, Session
from xsession import XSession

# The installed families the game's built-in faces are cut from (host/look/look.cpp).
SOURCES = ("RocknRoll One", "BIZ UDPGothic")
DEJAVU = Path("/usr/share/fonts/truetype/dejavu")
NOTICE = "no Japanese font is installed"
PACKAGE = "fonts-ipafont-gothic"


def regular_file(family: str) -> str:
    out = subprocess.run(["fc-list", "--format", "%{file}\t%{weight}\t%{slant}\n", f":family={family}"],
                         capture_output=True, text=True, check=False).stdout
    files = sorted((abs(float(w or 80) - 80), f) for f, w, sl in (line.split("\t") for line in out.splitlines())
                   if sl in ("", "0"))
    if not files:
        raise Failure(f"{family} is not installed (see scripts/packages-play.txt)")
    return files[0][1]


def font_config(s: Session, name: str, files: list[str] | None, folder: Path | None = None) -> str:
    """A fontconfig file whose only fonts are `files` (linked into a folder of its
    own) or those of `folder`; an empty folder where both are None."""
    base = Path(s.tmp) / f"fonts-{name}"
    fonts = base / "fonts"
    fonts.mkdir(parents=True)
    for f in files or []:
        (fonts / Path(f).name).symlink_to(f)
    conf = base / "fonts.conf"
    conf.write_text('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n<fontconfig>\n'
                    f"  <dir>{folder or fonts}</dir>\n  <cachedir>{base / 'cache'}</cachedir>\n</fontconfig>\n")
    return str(conf)


def title_and_shop(p: Player, run: str):
    """The title and the shop as the player sees them (their client areas); the shop is closed."""
    s = p.s
    f1 = s.wait_scene("Form1", 20)
    title = s.shot(f"{run}-title-Form1", f1, ready=lambda c: dark_pixels(c, (0, 0, 312, 213)) > 200
                   and any(near(q, (255, 0, 0), 60) for q in c.crop((24, 24, 280, 130)).getdata()))
    f2 = s.wait_scene("Form2", 10)
    shop = s.shot(f"{run}-shop-Form2", f2, ready=lambda c: picture_shown(c, "Form2.Picture1", inner_px(FORM2_PICTURE))
                  > 0.99 and dark_pixels(c, rect_px(FORM2_ENTER)) > 100)
    s.close_window(f2)
    expect_exit(s)
    return title, shop


def notices(s: Session) -> list[str]:
    return [line for line in (s.outdir / "game.stderr").read_text(errors="replace").splitlines() if NOTICE in line]


def expect_alike(seen, want, what: str) -> None:
    if seen.size != want.size:
        raise Failure(f"{what} is {seen.size[0]}x{seen.size[1]}, not {want.size[0]}x{want.size[1]}")
    differ = sum(1 for a, b in zip(seen.getdata(), want.getdata()) if a != b)
    if differ:
        raise Failure(f"{what}: {differ} pixels differ from the game drawn with the installed faces")


def play_fonts(p: Player, folder: Path | None) -> None:
    s = p.s
    reference_title, reference_shop = title_and_shop(p, "installed")
    if notices(s):
        raise Failure(f"with Japanese faces installed the game still says: {notices(s)}")
    (s.outdir / "game.stderr").rename(s.outdir / "installed-game.stderr")
    s.env["FONTCONFIG_FILE"] = font_config(s, "tested", None, folder)
    s.start_game()
    title, shop = title_and_shop(p, "carried")
    expect_alike(title, reference_title, "the title")
    expect_alike(shop, reference_shop, "the shop")
    said = notices(s)
    if len(said) != 1 or PACKAGE not in said[0]:
        raise Failure(f"the game should say once that no Japanese font is installed, naming {PACKAGE}: {said}")
    s.log(f"said: {said[0]}")


def play_no_fonts(p: Player) -> None:
    """No font at all: an empty folder is fontconfig's only one."""
    play_fonts(p, None)


def play_dejavu(p: Player) -> None:
    """DejaVu alone: fonts, none of which writes Japanese."""
    if not DEJAVU.is_dir():
        raise Failure(f"DejaVu is not in {DEJAVU} (see scripts/packages-test.txt)")
    play_fonts(p, DEJAVU)


@contextlib.contextmanager
def installed_faces(s: Session, _play: str):
    """The first run sees the installed faces the built-in ones are cut from, and no other."""
    s.env["FONTCONFIG_FILE"] = font_config(s, "installed", [regular_file(f) for f in SOURCES])
    yield


PLAYS = {"no-fonts": play_no_fonts, "dejavu": play_dejavu}

if __name__ == "__main__":
    sys.exit(runner.main(XSession, PLAYS, __doc__, around_game=installed_faces))
