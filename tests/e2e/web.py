#!/usr/bin/env python3
"""End-to-end plays of the game's page in a real browser: headless chromium.

Each play serves the built page on a loopback port of its own, opens it in a
fresh headless chromium (websession.py) and plays the story the way the X11
and Wayland plays do (story.py): windows found by their captions, the pointer
moved and clicked and keys pressed through the browser's input path, what the
player sees read from screenshots. On top of the story it checks what the page
itself promises:

- the page goes from loading to running, and at the end says the game is over
  and offers another game, which starts from the title again;
- the title shows before any gesture with the page asking for a click to hear
  its beeps; the first click takes that away;
- the maze's companion window starts as a small bar, the trash-can search fills
  the page;
- a window can be dragged by its caption bar and plays on where it was put;
- a message box has the game's caption, a prompt and one OK, and Return closes it;
- every shown scene leaves its mark in the page's performance timeline, and the
  title its first drawing;
- on a page smaller than the cans reach (800 x 600) the cans' window scrolls and
  the wheel brings the right can into view (small), and the page plays from a
  server without its worker (small) and opened as a file (file);
- the page throws no uncaught error.

    web.py --page build-web/page --shots build/e2e-web-shots PLAY

PLAY is one of: title, maze, wall, story, caught, small, file. The same plays run in
Firefox (firefox.py); the page on a phone has plays of its own (phone.py).
"""

from __future__ import annotations

import sys
from typing import Callable

sys.dont_write_bytecode = True  # keep the source tree clean of __pycache__
import runner
import story
from story import Player
from websession import ChromiumSession, Failure, PageSession, Window

# Where each scene's client area opens, in twips of the page (the scenes' design
# positions); the trash-can search fills the page instead.
DESIGN = {"Form1": (4440, 2235), "Form2": (4065, 1860), "Form3": (4260, 2040), "Form6": (4620, 2415),
          "Form7": (4995, 2970), "Form8": (4995, 2790), "Form9": (3510, 3525), "Form10": (4440, 2235),
          "Form11": (4995, 2040), "Form12": (5925, 2790), "Form13": (5730, 2415), "Form14": (5370, 2790),
          "Form16": (4935, 2190)}


class WebPlayer(Player):
    """The story's steps, with what the page promises checked on the way."""

    s: PageSession

    def __init__(self, s: PageSession):
        super().__init__(s)
        s.on_scene = self.placed

    def placed(self, w: Window) -> None:
        """A scene opens at its design position, 15 twips to a CSS pixel."""
        want = DESIGN.get(w.scene())
        if want is not None and (w.x, w.y) != (story.px(want[0]), story.px(want[1])):
            raise Failure(f"{w.scene()} opened at +{w.x}+{w.y}, not at its design position "
                          f"+{story.px(want[0])}+{story.px(want[1])}")

    def title(self, meanwhile: Callable[[Window], None] | None = None) -> Window:
        s = self.s
        s.wait(lambda: s.game() in ("loading", "running"), 20, "the page to start the game", ended_ok=True)
        if not self.sound_hint():
            raise Failure("the page does not ask for a click to hear the title's beeps")
        f2 = super().title(meanwhile)
        if not self.sound_hint():
            raise Failure("the page stopped asking for a click before any gesture")
        if s.game() != "running":
            raise Failure(f"the page says the game is {s.game()!r} with the shop open, not 'running'")
        marks = s.evaluate("performance.getEntriesByType('mark').map(m => [m.name, m.startTime])")
        names = [m[0] for m in marks]
        for want in ("botoron:title", "botoron:shown:Form1", "botoron:shown:Form2"):
            if want not in names:
                raise Failure(f"the page's timeline has no mark {want!r}: {names}")
        at = dict(marks)
        s.log(f"the title was drawn {at['botoron:title']:.0f} ms after navigation; the shop shown "
              f"{at['botoron:shown:Form2'] - at['botoron:shown:Form1']:.0f} ms after the title")
        return f2

    def sound_hint(self) -> bool:
        return bool(self.s.evaluate(
            "(() => { const h = document.getElementById('sound-hint'); return !!h && h.checkVisibility(); })()"))

    def enter_maze(self, f2: Window) -> Window:
        f3 = super().enter_maze(f2)
        s = self.s
        if self.sound_hint():
            raise Failure("the page still asks for a click after the first one")
        form4 = next(w for w in s.windows(viewable_only=False) if w.title == "Form4")
        if form4.state != "minimized" or form4.viewable:
            raise Failure(f"the maze's companion window is {form4.state!r}, not a small bar")
        x0, y0, x1, y1 = form4.frame_box()
        s.log(f"Form4 is a bar of {x1 - x0}x{y1 - y0} at +{x0}+{y0}")
        return f3

    def cans(self, f5: Window, scrolled: int = 0) -> Window:
        """The trash-can search fills the page."""
        x0, y0, x1, y1 = f5.frame_box()
        vw, vh = self.s.evaluate("[innerWidth, innerHeight]")
        if f5.state != "maximized" or x0 > 0 or y0 > 0 or x1 < vw or y1 < vh:
            raise Failure(f"Form5 is {f5.state!r} at {x0},{y0} to {x1},{y1} on a {vw}x{vh} page: not filling it")
        return super().cans(f5, scrolled)

    def game_over(self) -> None:
        """The page says the game is over; what it shows then is kept."""
        super().game_over()
        self.s.save("screen-game-over", self.s.grab())

    def again(self) -> None:
        """Another game from the page's offer: the title, then the shop, once more."""
        s = self.s
        x, y, w, h = s.again_offered()
        s.click_at(x + w / 2, y + h / 2)
        # The page reloads: the old document says the game is over until the new one is there.
        s.wait(lambda: s.game() != "ended", 20, "the page to open again", ended_ok=True)
        f1 = s.wait_scene("Form1", 20)
        s.shot("again-title-Form1", f1)
        s.wait_scene("Form2", 10)
        if s.game() != "running":
            raise Failure(f"the page says {s.game()!r} in the second game")


def drag_caption(p: WebPlayer, win: Window, by: tuple[int, int]) -> Window:
    """Drags a window by its caption bar; it must follow the pointer exactly."""
    s = p.s
    x0, y0, x1, _ = win.frame_box()
    grip = ((x0 + x1) // 2 - 20, (y0 + win.y) // 2)  # on the caption bar, clear of the close box
    s.drag(grip, (grip[0] + by[0], grip[1] + by[1]))
    moved = s.wait(lambda: next((w for w in s.windows() if w.id == win.id and (w.x, w.y) != (win.x, win.y)), None),
                   3, f"the window of {win.scene()} to follow the drag")
    if (moved.x - win.x, moved.y - win.y) != by or moved.size != win.size:
        raise Failure(f"dragged by {by}, the window of {win.scene()} moved by {(moved.x - win.x, moved.y - win.y)} "
                      f"and is {moved.w}x{moved.h}")
    return moved


# ---- the plays -----------------------------------------------------------------

def play_maze(p: WebPlayer, by: tuple[int, int] = (60, 40)) -> None:
    """The shop dragged by its caption bar (by `by` pixels), "進入！！" clicked where
    it went; the maze played along the free way to the goal; the trash cans fill
    the page and the right one is found. Nothing is timed."""
    s = p.s
    f2 = drag_caption(p, p.title(), by)
    s.shot("shop-dragged", f2)
    f3 = p.enter_maze(f2)
    s.shot("maze-Form3", f3, ready=p.walls_hidden)
    p.start_maze(f3, "maze-walls")
    f5 = p.through_maze(f3)
    p.cans(f5)


def play_small(p: WebPlayer) -> None:
    """A page of 800 x 600, smaller than the reach of the cans, from a server that
    has no worker for it: the page plays as it is, with none. At the maze the
    windows still open at their design positions; the cans' window fills the page
    and scrolls, and the mouse wheel brings the right can into view, which is
    clicked where it went. Nothing is timed."""
    s = p.s
    s.page_size(800, 600)
    f3 = p.enter_maze(p.title())
    if s.evaluate("!!navigator.serviceWorker.controller"):
        raise Failure("a worker controls the page, though the server has none")
    p.start_maze(f3, None)
    f5 = p.through_maze(f3)
    height, reach = cans_client(s, "[c.clientHeight, c.scrollHeight]")
    if reach <= height:
        raise Failure(f"the cans' window is {height} high on an 800x600 page and the cans reach {reach}: no scroll")
    s.save("cans-small-page", s.grab())
    s.move_tw(f5, 4000, 3000)
    for _ in range(5):
        s.wheel(120)
    top = s.wait(lambda: (t := cans_client(s, "c.scrollTop")) >= reach - height and t, 3, "the wheel to scroll")
    s.log(f"the wheel scrolled the cans by {top} of the {reach - height} pixels past the page")
    p.cans(f5, top)


def play_file(p: WebPlayer) -> None:
    """The page opened as a file, with no server and no worker: the title and the
    shop with its picture, the maze with its walls shown. Nothing is timed."""
    s = p.s
    f3 = p.enter_maze(p.title())
    p.start_maze(f3, "maze-walls")
    where = s.evaluate("[location.protocol, !!(navigator.serviceWorker && navigator.serviceWorker.controller)]")
    if where != ["file:", False]:
        raise Failure(f"the page was opened as {where[0]} with a worker {where[1]}, not as a file without one")


def play_caught(p: WebPlayer) -> None:
    """Found three times, the fourth "開始" calls the police; the station's demand
    accepted; a few words typed into the letter and "ok": the game is over. Then
    the page's offer of another game starts from the title again. Nothing is timed."""
    story.play_caught(p)
    p.again()


# The title in red Japanese type, then the shop after about 3 s, with no input at
# all: the title and its beeps come before any gesture. The story is timed like
# the X11 story play (the dry ice, the stopwatch, the bomb), with the same slack.
def cans_client(s: PageSession, what: str):
    """`what`, an expression of `c`, the cans' client area, in the page."""
    return s.evaluate(f"(() => {{ const c = document.querySelector('.form[data-scene=Form5] .client'); return {what}; }})()")


PLAYS = {"title": story.play_title, "maze": play_maze, "wall": story.play_wall, "story": story.play_story,
         "caught": play_caught, "small": play_small, "file": play_file}


def made_for(play: str, s: PageSession) -> PageSession:
    """The session as a play wants it: the page opened as a file, or served without its worker."""
    s.as_file = play == "file"
    if play == "small":
        s.refused.add("/sw.js")
    return s

if __name__ == "__main__":
    sys.exit(runner.main(ChromiumSession, PLAYS, __doc__, player=lambda s, _args: WebPlayer(s),
                         make=lambda args, outdir: made_for(args.play, ChromiumSession.for_play(args, outdir))))
