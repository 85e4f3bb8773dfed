#!/usr/bin/env python3
"""End-to-end plays of the real game under a real X server.

Each play starts its own Xvfb, openbox and build/botoron (xsession.py), then
plays the way a person does: it finds windows by their titles (the three
untitled scenes by their client sizes), moves the pointer, clicks and types
through the X server with xdotool, and reads what it needs from window titles,
geometry and the pixels of screenshots. It never looks inside the program.

Every wait is on a condition with a time-out. The only timed steps are the ones
the story itself times: the 5 s of the dry ice, the 10 s stopwatch of the water
level and the 0.5 s of the bomb throw; each says how much slack it has.

    play.py --game build/botoron --assets assets --shots build/e2e-shots PLAY

PLAY is one of: title, title-typing, args, close, maze, wall, story, caught, cafe.
"""

from __future__ import annotations

import sys
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean of __pycache__
import runner
import story
from story import Player, expect_exit, near
from xsession import Failure, XSession

# ---- the plays -----------------------------------------------------------------

def play_close(p: Player) -> None:
    """Closing the last window ends the program with status 0.

    Nothing is timed: Alt+F4 is pressed again if the window is still there 2 s
    later, and the program has 10 s to end."""
    f2 = p.title()
    p.s.close_window(f2)
    expect_exit(p.s)


# Sixty kanji, not one of which a key of the keyboard gives.
KANJI = "".join(chr(0x4E00 + 37 * i) for i in range(60))


def play_title_typing(p: Player) -> None:
    """Sixty kanji typed at the title: the title takes no typing and hands over
    on time, and the window manager keeps up with it. xdotool types each kanji
    by lending it a spare key, which changes the keyboard's map twice a kanji;
    the shop must still be managed on screen within the title play's slack."""
    p.title(meanwhile=lambda f1: p.s.type_text(KANJI, delay=0.004))


def toolkit_options(outdir: Path) -> list[str]:
    """What the toolkit would take from a command line: a style sheet that paints
    every widget green, a platform that does not exist and a right-to-left layout."""
    sheet = outdir / "green.qss"
    sheet.write_text("* { background-color: #00ff00; color: #00ff00; }\n")
    return ["-stylesheet", str(sheet), "-platform", "nosuchplatform", "-reverse"]


def play_args(p: Player) -> None:
    """Started with the toolkit's own options on its command line, the game plays
    as without: the title, the shop unpainted by the style sheet, and a close that
    ends it with status 0. Nothing is timed."""
    f2 = p.title()
    c = p.s.client(f2)
    green = sum(1 for q in c.getdata() if near(q, (0, 255, 0), 40))
    if green:
        raise Failure(f"{green} pixels of Form2 are painted by the style sheet on the command line")
    p.s.close_window(f2)
    expect_exit(p.s)


def play_maze(p: Player) -> None:
    """The maze played along the free way to the goal; then the cans come.

    Nothing is timed: the pointer keeps to the middle of 15-pixel corridors (7
    pixels in the final channel), 3 pixels a step, so it is 3 to 7 pixels clear
    of every wall whatever the speed."""
    f3 = p.enter_maze(p.title())
    p.s.shot("maze-Form3", f3, ready=p.walls_hidden)
    p.start_maze(f3, "maze-walls")
    f5 = p.through_maze(f3)
    p.s.shot("cans-Form5", f5)


def play_cafe(p: Player) -> None:
    """The story to the bomb, the "5" pressed: the café, the police and the letter.

    Timed like the story play for the dry ice and the stopwatch; the wrong
    number is pressed at once, so the 0.5 s limit does not matter."""
    f3 = p.enter_maze(p.title())
    p.start_maze(f3, "maze-walls")
    f5 = p.through_maze(f3)
    f7 = p.cans(f5)
    f10 = p.dry_ice(f7)
    p.water(f10)
    f12 = p.thrower("omori")
    p.bomb(f12, hit=False)
    p.caught_route(p.cafe())
    p.game_over()


PLAYS = {"title": story.play_title, "title-typing": play_title_typing, "args": play_args, "close": play_close, "maze": play_maze,
         "wall": story.play_wall, "story": story.play_story, "caught": story.play_caught, "cafe": play_cafe}


def start_game(s: XSession, play: str) -> None:
    """The game, with the toolkit's options on its command line for the play that tries them."""
    s.start_game(toolkit_options(s.outdir) if play == "args" else None)


if __name__ == "__main__":
    sys.exit(runner.main(XSession, PLAYS, __doc__, start_game=start_game))
