#!/usr/bin/env python3
"""End-to-end plays of the game's page on a phone: headless chromium emulating a
390 x 844 phone at three device pixels to a CSS pixel, played by touch alone.

Each play serves the built page on a loopback port of its own and opens it in a
fresh chromium that emulates the phone (phonesession.py): a mobile viewport and
a touch screen, every input a finger (a tap for a click, a finger slid through
the maze, a tap on a box's OK), text from the phone's keyboard as composed words.
On top of what the browser plays check (web.py), every scene is checked as the
phone shows it: drawn at a scale whose text is at least 8 CSS pixels high, every
picture pixel a whole number of device pixels (its pictures compared pixel for
pixel, sampled once a picture pixel), its frame across the screen's width.

    phone.py --page build-web/page --shots build/e2e-web-shots/phone PLAY

PLAY is one of:

- maze: the shop dragged by a finger on its caption bar; the maze walked by a
  finger from the start chamber to the goal; the cans fill the screen; the
  counter box tapped takes the focus and a number composed on the keyboard
  counts; a wrong can tapped just where its box then puts its OK: the box stays
  until OK is tapped; the right can;
- wall: a finger slid into a wall, then one put straight down on a wall: found
  both times, the maze rebuilt; then the goal;
- story: the whole story to the song by touch, with the phone turned on its
  side at the cans, where they reach past the screen: a finger scrolls them (a
  slide that began on a can does not count as a try) and the right can is
  tapped where the scroll brought it;
- caught: found three times, the fourth "開始" calls the police; the letter's box
  has the focus as the letter opens, a few words composed on the phone's
  keyboard land in it, and "ok" ends the game;
- offline: one visit, then the server gone and the network off: the page opens
  again from the worker's copy, shows the title and hands over to the shop; then
  a new build served at the same address replaces the copy the worker keeps, and
  the page opened after that is the new build.
"""

from __future__ import annotations

import functools
import json
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image

sys.dont_write_bytecode = True  # keep the source tree clean of __pycache__
import cdp
import runner
import story
from phonesession import PhoneSession
from story import FORM2_PICTURE, FORM5_PICTURE5, Failure, centre, inner_px, px
from web import WebPlayer, cans_client, play_maze
from websession import Window

TOP = Path(__file__).resolve().parents[2]

# One wall's middle: Picture4, the start chamber's floor left of its exit (px 0-105, 128-153).
FORM3_FLOOR = (50, 140)
def settled(s: PhoneSession, least: int) -> int | None:
    """How far the cans are scrolled, once they are at rest (a finger's fling glides
    on a little after it lifts) and past `least` pixels."""
    before = cans_client(s, "c.scrollTop")
    s.pause(0.2)
    now = cans_client(s, "c.scrollTop")
    return now if now == before and now > least else None


def tries(s: PhoneSession) -> str:
    """The cans' counter of wrong tries."""
    return cans_client(s, "c.querySelector('[data-control=Text1]').value")


FORM5_COUNTER = (6480, 1920, 1335, 270)  # Text1, the count of wrong tries
# Picture5, the wrong can that lies over the right one, where nothing covers it
# (the program's fixed random sequence places it; story.py says where).
FORM5_PICTURE5_SEEN = (FORM5_PICTURE5[0] + 1500, FORM5_PICTURE5[1] + 300, 800, 1800)
OK = ("(() => { const r = document.querySelector('.msgbox button').getBoundingClientRect();"
      " return [r.left + r.width / 2, r.top + r.height / 2]; })()")


class PhonePlayer(WebPlayer):
    """The story's steps by touch, with what the phone's layout promises checked on the way."""

    s: PhoneSession

    def placed(self, w: Window) -> None:
        self.s.check_scale(w)

    def title(self) -> Window:
        f2 = super().title()
        self.sharp(f2)
        return f2

    def sharp(self, f2: Window) -> None:
        """The shop's picture at the phone's own device pixels: each picture pixel a
        square of whole device pixels of one colour, the asset's."""
        s = self.s
        k = s.read_scale()
        per = round(k * 3)
        x0, y0, x1, y1 = inner_px(FORM2_PICTURE)
        shot = s.capture((f2.x + x0) * k, (f2.y + y0) * k, (f2.x + x0 + 40) * k, (f2.y + y0 + 40) * k)
        asset = Image.open(story.ASSETS / "Form2.Picture1.bmp").convert("RGB")
        bad = 0
        for y in range(shot.height):
            for x in range(shot.width):
                want = asset.getpixel((x // per, y // per))
                if max(abs(a - b) for a, b in zip(shot.getpixel((x, y)), want)) > 8:
                    bad += 1
        if bad:
            raise Failure(f"{bad} of {shot.width * shot.height} device pixels of the shop's picture differ from "
                          f"its asset drawn {per}x{per}: not sharp")
        s.log(f"the shop's picture: each of its pixels a sharp {per}x{per} square of device pixels")

    def cans(self, f5: Window, scrolled: int = 0) -> Window:
        """The cans fill the screen. Held upright, the phone shows them all, and
        the counter and two wrong cans are tapped first (wrong_cans)."""
        x0, y0, x1, y1 = f5.frame_box()
        if f5.state != "maximized" or (x0, y0) != (0, 0) or (x1, y1) < self.s.screen:
            raise Failure(f"Form5 is {f5.state!r} at {x0},{y0} to {x1},{y1} on a phone screen {self.s.screen}")
        if self.s.upright:
            self.wrong_cans(f5)
        return story.Player.cans(self, f5, scrolled)

    def wrong_cans(self, f5: Window) -> None:
        """The counter box tapped: it takes the focus (the phone's keyboard opens),
        and a number composed on the keyboard counts once committed. Then a wrong
        can tapped, its box closed with a tap on OK, and a wrong can tapped just
        where that OK was: the box it opens comes up with its OK under the finger,
        and stays until OK is tapped anew (the tap that opened it is no press on
        it). The counter goes on from the number composed."""
        s = self.s
        s.click_tw(f5, *centre(FORM5_COUNTER))
        focused = s.evaluate("document.activeElement?.dataset.control")
        if focused != "Text1":
            raise Failure(f"a tap on the counter box left the focus on {focused!r}")
        s.type_text("5")
        composed = tries(s)
        if "5" not in composed:
            raise Failure(f"the counter box reads {composed!r} after the keyboard committed 5")
        count = int(composed)
        s.log(f"the counter box reads {composed!r}, composed on the phone's keyboard")
        s.click_tw(f5, *centre(FORM5_PICTURE5_SEEN))
        box = s.wait_box()
        ok = s.evaluate(OK)
        s.close_box(box)
        if tries(s) != str(count + 1):
            raise Failure(f"a wrong can after {composed!r} was composed, and the counter reads {tries(s)!r}")
        k = s.read_scale()
        at = (ok[0] / k, ok[1] / k)
        if s.evaluate(f"document.elementFromPoint({ok[0]}, {ok[1]}).closest('[data-control]')?.dataset.control") \
                not in ("Picture5", "Picture4"):
            raise Failure(f"no can lies where the box's OK was, at {at}")
        s.click_at(*at)
        s.wait(lambda: s.boxes() or tries(s) == str(count + 2), 5, "the second wrong can to count")
        s.pause(0.5)
        if not s.boxes():
            raise Failure("the box opened by a tap went at once: the tap was taken for a press on its OK")
        s.log("the box that a tap opened, with its OK under the finger, stays open")
        s.close_box(s.wait_box())
        if tries(s) != str(count + 2):
            raise Failure(f"two wrong cans after {composed!r}, and the counter reads {tries(s)!r}")

    def cans_on_its_side(self, f5: Window) -> Window:
        """The phone turned on its side at the cans, which then reach past the screen:
        a finger slid up from a can scrolls them without counting a try, and the right
        can is tapped where the scroll brought it."""
        s = self.s
        s.turn(upright=False)
        f5 = s.wait(lambda: next((w for w in s.windows() if w.scene() == "Form5" and w.h < 600), None), 5,
                    "the cans' window to fit the turned phone")
        s.check_scale(f5)
        area = cans_client(s, "[c.clientHeight, c.scrollHeight]")
        if area[1] <= area[0]:
            raise Failure(f"on its side the cans' window is {area[0]} high and scrolls over {area[1]}: no scroll")
        s.save_phone("cans-on-its-side")
        # A point that Picture1 covers wherever it lies (its left and top are below 1000 twips).
        x, y = f5.x + px(1000 + 2415 / 2), f5.y + px(1000 + 2655 / 2) - 80
        s.swipe((x, y), (x, y - 250))
        top = s.wait(lambda: settled(s, 100), 5, "the cans to scroll, and to come to rest")
        if s.boxes() or tries(s) != "0":
            raise Failure("the slide that scrolled the cans counted as a click on a can")
        s.log(f"a finger scrolled the cans by {top} pixels")
        self.cans(f5, top)
        s.turn(upright=True)
        return s.wait(lambda: next((w for w in s.windows() if w.scene() == "Form7"), None), 5, "Form7 upright")

    def letter(self, f8: Window) -> Window:
        """The letter opens with its box focused, ready for the phone's keyboard."""
        f9 = super().letter(f8)
        focused = self.s.evaluate("(() => { const a = document.activeElement;"
                                  " return a && a.closest('.form') ? [a.closest('.form').dataset.scene, a.dataset.control] : null; })()")
        if focused != ["Form9", "Text1"]:
            raise Failure(f"the letter opened with the focus on {focused}, not on its box")
        return f9

    def write_letter(self, f9: Window) -> None:
        """Words composed on the phone's keyboard, straight into the focused box, then "ok"."""
        s = self.s
        s.type_text("gomen nasai")
        value = s.evaluate("document.activeElement.value")
        if value != "gomen nasai":
            raise Failure(f"the letter holds {value!r} after the keyboard committed 'gomen nasai'")
        s.shot("letter-typed", f9)
        s.save_phone("letter-typed")
        s.click_tw(f9, *centre(story.FORM9_OK))


def play_wall(p: PhonePlayer) -> None:
    """A wall found by a finger both ways a finger meets it: slid into it from the
    start chamber, and put straight down on it. "見つかりました" each time, and the maze
    rebuilt; then the maze walked to the goal. Nothing is timed."""
    s = p.s
    f3 = p.enter_maze(p.title())
    ways = {"slid": p.touch_wall, "put-down": lambda f: (s.move(f, *FORM3_FLOOR), s.click())}
    for way, touch in ways.items():
        p.start_maze(f3, f"maze-walls-{way}")
        touch(f3)
        p.box(f"maze-found-{way}")
        f3 = p.fresh_maze(f3, f"maze-rebuilt-{way}")
    p.start_maze(f3, None)
    s.walk(f3, story.MAZE_WAY, step=3)
    p.box("goal-gen-well-done")


def play_story(p: PhonePlayer) -> None:
    """The whole story to the song by touch; the cans with the phone on its side.
    Timed by the story like the other story plays, with the same slack."""
    f2 = p.title()
    p.s.save_phone("shop")
    f3 = p.enter_maze(f2)
    p.start_maze(f3, "maze-walls")
    p.s.save_phone("maze-walls")
    f5 = p.through_maze(f3)
    f7 = p.cans_on_its_side(f5)
    f10 = p.dry_ice(f7)
    p.s.save_phone("water")
    p.water(f10)
    f12 = p.thrower()
    p.bomb(f12)
    p.success()
    p.game_over()


def play_caught(p: PhonePlayer) -> None:
    """Found three times, the fourth "開始" calls the police; the station's demand
    accepted; the letter focused as it opens, words from the phone's keyboard,
    "ok": the game is over. Nothing is timed."""
    p.caught_route(story.caught_in_maze(p))
    p.game_over()


def play_offline(p: PhonePlayer) -> None:
    """One visit to the shop; the worker keeps the page. Then the server goes and
    the network is off: the page opened again shows the title and the shop. Then
    a new build is served at the same address: opened once, its worker keeps the
    new build in place of the old, and the page opened after that is the new one."""
    s = p.s
    p.title()
    old = s.wait(lambda: s.page.evaluate(KEPT, await_promise=True), 20, "the worker to keep the page's files")
    s.log(f"the worker keeps {old[1]} files under {old[0]}")
    port = s.server.port
    s.server.__exit__()
    s.server = None
    s.page.call("Network.emulateNetworkConditions", **OFFLINE)
    s.log("the server is gone and the network is off; the page opened again")
    s.page.call("Page.reload")
    f2 = p.title()
    if not s.evaluate("!!navigator.serviceWorker.controller"):
        raise Failure("the page came back without its worker")
    p.enter_maze(f2)

    with tempfile.TemporaryDirectory(prefix="botoron-new-build-") as tmp:
        new = Path(tmp) / "page"
        rebuild(s.page_dir, new)
        s.server = cdp.Server(new, port=port).__enter__()
        s.page.call("Network.emulateNetworkConditions", **ONLINE)
        s.log(f"a new build is served at {s.server.url}; the page opened again")
        s.start_game()
        p.title()
        kept = s.wait(lambda: (k := s.page.evaluate(KEPT, await_promise=True)) and k[0] != old[0] and k, 20,
                      "the new build's worker to keep it in place of the old copy")
        s.log(f"the new worker keeps {kept[1]} files under {kept[0]}; the old copy is gone")
        s.start_game()
        p.title()
        if NEW_BUILD not in s.evaluate("[...document.styleSheets].map(x => [...x.cssRules].map(r => r.cssText).join()).join()"):
            raise Failure("the page opened after the new build's worker took over is still the old one")


def rebuild(page: Path, new: Path) -> None:
    """A copy of the page as a new build would make it: its style changed, and its
    worker written again by the build's own step, with the files it keeps now."""
    shutil.copytree(page, new)
    with open(new / "page.css", "a", encoding="utf-8") as f:
        f.write(f"\n{NEW_BUILD} {{}}\n")
    files = re.search(r"const FILES = \[(.*)\];", (page / "sw.js").read_text()).group(1)
    kept = ["index.html" if f == "./" else f for f in json.loads(f"[{files}]")]
    subprocess.run(["/usr/bin/python3", str(TOP / "host" / "web" / "tools" / "offline.py"), "--page", str(new),
                    "--template", str(TOP / "host" / "web" / "page" / "sw.js"), "--out", str(new / "sw.js"), *kept],
                   check=True)


NEW_BUILD = "#a-new-build"
OFFLINE = {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}
ONLINE = {"offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}


# The worker's copy, once it controls the page: the cache's name and how many files it holds.
KEPT = ("(async () => { if (!navigator.serviceWorker.controller) return null; const names = await caches.keys();"
        " if (names.length !== 1) return null; const c = await caches.open(names[0]); const n = (await c.keys()).length;"
        " return n > 20 ? [names[0], n] : null; })()")

# The shop dragged left and down: at its design position it lies against the screen's right edge.
PLAYS = {"maze": functools.partial(play_maze, by=(-40, 60)), "wall": play_wall, "story": play_story,
         "caught": play_caught, "offline": play_offline}

if __name__ == "__main__":
    sys.exit(runner.main(PhoneSession, PLAYS, __doc__, player=lambda s, _args: PhonePlayer(s)))
