"""The story as a player meets it, shared by the end-to-end plays under X11,
under Wayland and in the browser: what the scenes define (in twips), how to
read the screen, the steps from the title to either ending, and the plays that
every session plays alike.

A step talks to its session only through what every session offers (session.py):
windows found by title (and the untitled scenes by client size), screenshots of
a window's client area, pointer moves and clicks at client points, typing, and
the message boxes closed with Return. Where a window is, is always read from
the session, never assumed. A platform's player adds its own checks by
overriding a step, and plays what only it can in its own play file.
"""

from __future__ import annotations

import time
from pathlib import Path
from typing import Callable

from PIL import Image

from session import TWIPS_PER_PIXEL, Failure, Window, px

ASSETS = Path(__file__).resolve().parents[2] / "assets"
BORDER = 2  # pixels of a picture box's sunken border

# ---- what the scenes define, in twips (client coordinates) -------------------

FORM2_ENTER = (0, 3840, 5895, 855)          # "進入！！"
FORM2_PICTURE = (0, 0, 5895, 3255)
FORM3_START = (480, 840, 1095, 495)          # "開始"
FORM3_WALL_PICTURE2 = (0, 360, 1815, 375)    # light pink roof of the start chamber
FORM3_GOAL = (4920, 6360, 855, 375)          # "ゴール", light green
GOAL_GROUND = (380, 443)                     # a pixel of the goal label clear of its text
PINK = (0xFF, 0xC0, 0xC0)
GREEN = (0x80, 0xFF, 0x80)

# The right can, Picture4, and the one can that may lie over it, Picture5. The
# cans are placed by the program's own random sequence, which is never seeded:
# the first ten draws of every run put Picture4 at left 2318.57, top 9337.81
# and Picture5 at left 4266.75, top 8887.84 (computed once from the sequence;
# the play checks on the screen that the can is there before it clicks).
FORM5_PICTURE4 = (2318.565673828125, 9337.8125, 2415, 2655)
FORM5_PICTURE5 = (4266.748046875, 8887.83984375, 2445, 2655)

FORM7_START = (1440, 3960, 2535, 660)        # "スタート", over "押せ！"
FORM7_PRESS = (1440, 3960, 2535, 615)        # "押せ！"
FORM7_HAMMER = (960, 480, 3375, 3375)
FORM10_START = (2040, 3960, 1335, 375)
FORM10_STOP = (2040, 4440, 1335, 375)
FORM10_BOTTLE = (1920, 600, 1935, 2895)
FORM11_PONTA = (0, 0, 2175, 495)            # "ぽんた", whose portrait is Picture2
FORM11_OMORI = (0, 480, 2175, 495)           # "大森", whose portrait is Picture3
FORM11_OK = (0, 5160, 2175, 375)
FORM11_PORTRAIT = (0, 1920, 2175, 3135)
FORM12_START = (2040, 480, 1575, 375)
FORM12_LEFT = (2280, 960, 375, 375)          # Command2
FORM12_RIGHT = (3000, 960, 375, 375)         # Command3
FORM14_OK = (240, 3600, 5415, 495)
FORM14_PICTURE = (120, 360, 6015, 3135)
FORM13_OK = (480, 1320, 3495, 375)
FORM13_LABEL = (240, 120, 4095, 975)
FORM16_BUTTON = (240, 1200, 4215, 1815)
FORM6_ON = (3120, 2760, 375, 375)            # "▼"
FORM6_PICTURE = (120, 120, 3495, 2055)
FORM8_ACCEPT = (4560, 4680, 615, 375)        # "わかりました"
FORM8_PICTURE = (0, 0, 5175, 4575)
FORM9_TEXT = (600, 120, 7695, 375)
FORM9_OK = (120, 360, 375, 255)

# The free way of the maze, as pixel points of Form3's client area
# on the middle line of each corridor: from the start button right to the down
# corridor (x 1575-1800 tw = px 105-119), down to the cross corridor (y
# 3015-3240 tw = px 201-215), right to the final channel (x 5295-5400 tw = px
# 353-359) and down onto the goal label (from y 6360 tw = px 424).
MAZE_WAY = [(68, 72), (112, 72), (112, 208), (356, 208), (356, 430)]


# ---- reading the screen ------------------------------------------------------

def rect_px(r: tuple[float, float, float, float]) -> tuple[int, int, int, int]:
    left, top, width, height = r
    return (px(left), px(top), px(left) + px(width), px(top) + px(height))


def inner_px(r) -> tuple[int, int, int, int]:
    """The inside of a picture box, within its border."""
    a, b, c, d = rect_px(r)
    return (a + BORDER, b + BORDER, c - BORDER, d - BORDER)


def centre(r) -> tuple[float, float]:
    left, top, width, height = r
    return (left + width / 2, top + height / 2)


def near(c1, c2, tol: int = 6) -> bool:
    return all(abs(a - b) <= tol for a, b in zip(c1, c2))


def dark_pixels(img: Image.Image, box) -> int:
    region = img.crop(box).convert("L")
    return sum(1 for v in region.getdata() if v < 110)


def distinct(img: Image.Image, box) -> int:
    region = img.crop(box)
    return len(region.getcolors(maxcolors=1 << 16) or range(1 << 16))


def picture_shown(client: Image.Image, asset: str, box, only_width: int | None = None,
                  hidden: tuple[int, int, int, int] | None = None) -> float:
    """How much of a picture box's inside shows the asset pixel for pixel (0 to 1).

    `hidden` is a rectangle of the client area that another window covers, such
    as a message box that the compositor opened over the scene; it is not judged."""
    pic = Image.open(ASSETS / f"{asset}.bmp").convert("RGB")
    x0, y0, x1, y1 = box
    w = min(pic.width, x1 - x0, client.width - x0)
    h = min(pic.height, y1 - y0, client.height - y0)
    if only_width is not None:
        w = min(w, only_width)
    if w <= 0 or h <= 0:
        return 0.0
    seen = client.crop((x0, y0, x0 + w, y0 + h)).tobytes()
    want = pic.crop((0, 0, w, h)).tobytes()
    judged = same = 0
    for i in range(0, len(seen), 3):
        if hidden is not None:
            x, y = x0 + (i // 3) % w, y0 + (i // 3) // w
            if hidden[0] <= x < hidden[2] and hidden[1] <= y < hidden[3]:
                continue
        judged += 1
        same += all(abs(seen[i + k] - want[i + k]) <= 8 for k in range(3))
    return same / judged if judged else 0.0


def covered(win: Window, other: Window) -> tuple[int, int, int, int]:
    """The part of a window's client area that another window, frame and all, would cover."""
    x0, y0, x1, y1 = other.frame_box()
    return (x0 - win.x, y0 - win.y, x1 - win.x, y1 - win.y)


def expect_picture(client: Image.Image, asset: str, r, what: str, only_width: int | None = None) -> None:
    share = picture_shown(client, asset, inner_px(r), only_width)
    if share < 0.99:
        raise Failure(f"{what}: the screen shows only {share:.1%} of {asset} where it belongs")


# ---- steps shared by the plays -----------------------------------------------

class Player:
    def __init__(self, s):
        self.s = s

    def box(self, name: str, timeout: float = 10, over: Window | None = None) -> None:
        """A message box comes (opened by the scene `over`, if given): it is saved
        and closed with Return."""
        b = self.opened(self.s.wait_box(timeout), over)
        self.s.shot(f"box-{name}", b, ready=lambda c: dark_pixels(c, (0, 0, c.width, c.height)) > 30)
        self.s.close_box(b)

    def opened(self, box: Window, over: Window | None) -> Window:
        """What a platform promises of a box as it opens (over the scene that opened
        it, if given) is checked here; the box as it is then."""
        return box

    def lone_box(self, name: str) -> None:
        """A box that stands alone, no story window open beside it: saved and closed."""
        s = self.s
        b = s.wait_box()
        if s.scenes():
            raise Failure(f"a story window is open with the box {name}: {sorted(s.scenes())}")
        s.shot(f"box-{name}", b)
        s.close_box(b)

    def game_over(self) -> None:
        """The program ends with status 0 and leaves no window."""
        expect_exit(self.s)

    def title(self, meanwhile: Callable[[Window], None] | None = None) -> Window:
        """The title, then the shop on time; `meanwhile` is done to the title as it shows."""
        s = self.s
        f1 = s.wait_scene("Form1", 20)
        seen = time.monotonic()
        if f1.size != (312, 213):
            raise Failure(f"Form1's client area is {f1.w}x{f1.h}, not 312x213")
        s.shot("title-Form1", f1, ready=lambda c: dark_pixels(c, (0, 0, 312, 213)) > 200
               and any(near(p, (255, 0, 0), 60) for p in c.crop((24, 24, 280, 130)).getdata()))
        if meanwhile is not None:
            meanwhile(f1)
        f2 = s.wait_scene("Form2", 10)
        handed = time.monotonic() - seen
        s.log(f"Form2 came {handed:.2f} s after Form1 was first seen")
        if any(w.scene() == "Form1" for w in s.windows()):
            s.wait_gone(f1, 2)
        # Form1's timer starts at its load, a moment before its window is seen;
        # 3 s with 1 s of slack below (the window may be late to map) and 1.5 s above.
        if not 2.0 <= handed <= 4.5:
            raise Failure(f"the title handed over after {handed:.2f} s, not about 3 s")
        c = s.shot("shop-Form2", f2, ready=lambda c: picture_shown(c, "Form2.Picture1", inner_px(FORM2_PICTURE)) > 0.99
                   and dark_pixels(c, rect_px(FORM2_ENTER)) > 100)
        expect_picture(c, "Form2.Picture1", FORM2_PICTURE, "Form2")
        return f2

    def enter_maze(self, f2: Window) -> Window:
        s = self.s
        s.click_tw(f2, *centre(FORM2_ENTER))
        f3 = s.wait_scene("Form3", 10)
        s.wait_gone(f2, 5)
        form4 = [w for w in s.windows(viewable_only=False) if w.title == "Form4"]
        if not form4:
            raise Failure("Form4, the maze's companion window, was not opened")
        return f3

    def walls_shown(self, c: Image.Image) -> bool:
        x0, y0, x1, y1 = inner_px(FORM3_WALL_PICTURE2)
        return near(c.getpixel(((x0 + x1) // 2, (y0 + y1) // 2)), PINK) and near(c.getpixel(GOAL_GROUND), GREEN)

    def walls_hidden(self, c: Image.Image) -> bool:
        x0, y0, x1, y1 = inner_px(FORM3_WALL_PICTURE2)
        wall = c.getpixel(((x0 + x1) // 2, (y0 + y1) // 2))
        return (not near(wall, PINK) and not near(c.getpixel(GOAL_GROUND), GREEN)
                and dark_pixels(c, rect_px(FORM3_START)) > 20)

    def start_maze(self, f3: Window, shot: str | None, key: bool = False) -> None:
        """"開始", clicked or (with `key`) pressed with Enter where the focus is."""
        s = self.s
        if key:
            s.key("Return")
        else:
            s.click_tw(f3, *centre(FORM3_START))
        s.wait(lambda: self.walls_shown(s.client(f3)), 5,
               f"{'Enter in the maze' if key else '開始'} to show the walls and the goal")
        if shot:
            s.shot(shot, f3, ready=self.walls_shown)

    def fresh_maze(self, old: Window, shot: str | None) -> Window:
        """After a finding: a new Form3 window, its walls hidden and "開始" back."""
        s = self.s
        f3 = s.wait_scene("Form3", 10, other_than=old.id)
        s.wait(lambda: self.walls_hidden(s.client(f3)), 5, "the rebuilt maze with its walls hidden")
        if shot:
            s.shot(shot, f3, ready=self.walls_hidden)
        return f3

    def touch_wall(self, f3: Window) -> None:
        """From the start button right into the chamber's right wall (Picture3, x px 120-144)."""
        self.s.walk(f3, [(68, 72), (128, 72)], step=2)

    def through_maze(self, f3: Window) -> Window:
        s = self.s
        s.walk(f3, MAZE_WAY, step=3)
        s.wait_gone(f3, 5)
        self.box("goal-gen-well-done")
        self.box("goal-everyone-yeah")
        f5 = s.wait_scene("Form5", 10)
        return f5

    def right_can(self, f5: Window) -> tuple[float, float]:
        """Where to click Picture4: on its left part, which Picture5 does not cover."""
        left, top, width, height = FORM5_PICTURE4
        p5left = FORM5_PICTURE5[0]
        x = (left + min(left + width, p5left)) / 2
        y = top + height / 2
        return (x, y)

    def cans(self, f5: Window, scrolled: int = 0) -> Window:
        """The right can clicked where it is seen (where a scroll of the cans'
        window by `scrolled` pixels has brought it), and the way on to the dry ice."""
        s = self.s
        x0, y0, x1, y1 = inner_px(FORM5_PICTURE4)
        y0, y1 = y0 - scrolled, y1 - scrolled
        visible = px(FORM5_PICTURE5[0]) - x0  # columns of Picture4 left of Picture5

        def can_there(c: Image.Image) -> bool:
            return picture_shown(c, "Form5.Picture4", (x0, y0, x1, y1), visible) > 0.99

        s.shot("cans-scrolled" if scrolled else "cans-Form5", f5, ready=can_there)
        x, y = self.right_can(f5)
        s.click_tw(f5, x, y - scrolled * TWIPS_PER_PIXEL)
        s.wait_gone(f5, 5)
        self.lone_box("cans-something-like-a-bottle")
        f7 = s.wait_scene("Form7", 10)
        self.box("cans-a-bottle")
        self.box("cans-gen-well-done")
        return f7

    def dry_ice(self, f7: Window) -> Window:
        s = self.s
        s.shot("dry-ice-Form7", f7, ready=lambda c: dark_pixels(c, rect_px(FORM7_START)) > 30)
        s.click_tw(f7, *centre(FORM7_START))
        started = time.monotonic()
        # Timed by the story: 31 or more presses within the 5 s after "スタート".
        # 50 clicks 30 ms apart take about 2 s: 19 presses and some 3 s of slack.
        s.click_repeat(50, 0.03)
        pressed = time.monotonic() - started
        s.log(f"50 presses sent {pressed:.2f} s after the start")
        if pressed > 4.5:
            raise Failure(f"the presses took {pressed:.2f} s, too close to the 5 s check")
        s.shot("dry-ice-hammer", f7, ready=lambda c: picture_shown(c, "Form7.Picture1", inner_px(FORM7_HAMMER)) > 0.99
               or picture_shown(c, "Form7.Picture2", inner_px(FORM7_HAMMER)) > 0.99)
        b = s.wait_box(10)
        s.shot("box-dry-ice-well-done", b)
        s.close_box(b)
        s.wait_gone(f7, 5)
        found = s.wait_scene(("Form10", "Form6"), 10)
        if found.scene() != "Form10":
            raise Failure("the presses were not enough: the police car came instead of the water level")
        return found

    def water(self, f10: Window) -> None:
        s = self.s
        bottle = inner_px(FORM10_BOTTLE)
        s.shot("water-Form10", f10, ready=lambda c: dark_pixels(c, rect_px(FORM10_START)) > 20
               and dark_pixels(c, rect_px(FORM10_STOP)) > 20)
        # Timed by the story: the display reads "10" from the 100th to the 101st
        # 100 ms tick after "スタート", so "ストップ" must land 10.0 to 10.1 s after
        # it. Both clicks go out the same way, so their delays cancel; aiming at
        # 10.05 s leaves 50 ms of slack either side. A miss shows which way it
        # went (the bottle with too little or too much water) and the next of the
        # three chances aims 40 ms the other way.
        target = 10.05
        for chance in (1, 2, 3):
            s.move_tw(f10, *centre(FORM10_START))
            t0 = time.monotonic()
            s.click()
            sent = time.monotonic() - t0
            s.move_tw(f10, *centre(FORM10_STOP))
            s.wait(lambda: dark_pixels(s.client(f10), rect_px(FORM10_START)) < 5, 3,
                   "スタート to give way to ストップ")
            delay = t0 + target - time.monotonic()
            if delay < 0.5:
                raise Failure("too slow to aim the stop")
            time.sleep(delay)  # the stopwatch itself: wall-clock time is the game
            t1 = time.monotonic()
            s.click()
            stopped = t1 - t0
            s.log(f"chance {chance}: the stop went out {stopped:.3f} s after the start "
                  f"(each click took {sent * 1000:.0f} and {(time.monotonic() - t1) * 1000:.0f} ms to send)")
            b = s.wait_box()
            c = s.shot(f"box-water-{chance}", b)
            c = s.client(f10)
            # Where the compositor opens the box over the bottle, the rest of it tells.
            hidden = covered(f10, b)
            result = max(("just right", "Form10.Picture1"), ("too little", "Form10.Picture2"),
                         ("too much", "Form10.Picture3"), key=lambda r: picture_shown(c, r[1], bottle, hidden=hidden))
            s.log(f"chance {chance}: {result[0]}")
            s.shot(f"water-result-{chance}", f10,
                   ready=lambda c: picture_shown(c, result[1], bottle, hidden=hidden) > 0.99)
            s.close_box(b)
            if result[0] == "just right":
                s.wait_gone(f10, 5)
                return
            if chance == 3:
                raise Failure("the stopwatch was missed three times")
            target += -0.04 if result[0] == "too much" else 0.04
            s.wait(lambda: dark_pixels(s.client(f10), rect_px(FORM10_START)) > 20, 5, "スタート to come back")

    def thrower(self, who: str = "ponta") -> Window:
        s = self.s
        button, portrait = {"ponta": (FORM11_PONTA, "Form11.Picture2"), "omori": (FORM11_OMORI, "Form11.Picture3")}[who]
        self.lone_box("thrower-question")
        f11 = s.wait_scene("Form11", 10)
        s.shot("thrower-Form11", f11, ready=lambda c: dark_pixels(c, rect_px(FORM11_PONTA)) > 20)
        s.click_tw(f11, *centre(button))
        s.shot(f"thrower-{who}", f11, ready=lambda c: picture_shown(c, portrait, inner_px(FORM11_PORTRAIT)) > 0.99)
        s.click_tw(f11, *centre(FORM11_OK))
        f12 = s.wait_scene("Form12", 10)
        s.wait_gone(f11, 5)
        return f12

    def bomb(self, f12: Window, hit: bool = True) -> None:
        """Presses "スタート", reads which button shows "1" and presses it (or the "5")."""
        s = self.s
        left, right = inner_px(FORM12_LEFT), inner_px(FORM12_RIGHT)
        s.shot("bomb-Form12", f12, ready=lambda c: dark_pixels(c, rect_px(FORM12_START)) > 20)
        s.move_tw(f12, *centre(FORM12_START))
        # Timed by the story: the numbers show about 1 ms after "スタート", and the
        # button with "1" must be pressed within 0.5 s of that. The play reads the
        # two captions from the screen (a few ms a look) and clicks the one with
        # fewer dark pixels: "1" has far fewer than "5". That takes some 30 ms
        # on a quiet machine, leaving over 0.4 s of slack. (The program's fixed
        # random sequence puts the "1" on the right button; the play does not
        # rely on it but reads it.)
        t0 = time.monotonic()
        s.click()
        while True:
            framed, c = s.grab_frame(f12)
            dl, dr = dark_pixels(c, left), dark_pixels(c, right)
            if dl > 0 and dr > 0:
                break
            if time.monotonic() - t0 > 0.4:
                raise Failure("the numbers did not show on the buttons in time")
        one, five = (FORM12_LEFT, FORM12_RIGHT) if dl < dr else (FORM12_RIGHT, FORM12_LEFT)
        s.click_tw(f12, *centre(one if hit else five))
        took = time.monotonic() - t0
        s.log(f"dark pixels left {dl}, right {dr}: the 1 is on the {'left' if one is FORM12_LEFT else 'right'}; "
              f"pressed the {'1' if hit else '5'} {took:.3f} s after the start")
        if hit and took > 0.45:
            raise Failure(f"the press took {took:.3f} s, too close to the 0.5 s limit")
        s.save("bomb-draw", framed)

    def outcome(self) -> Window:
        s = self.s
        found = s.wait_scene(("Form13", "Form14"), 10)
        return found

    def success(self) -> None:
        s = self.s
        found = self.outcome()
        if found.scene() != "Form13":
            raise Failure("the throw failed: the café scene Form14 came instead of the success")
        f13 = found
        s.shot("success-Form13", f13,
               ready=lambda c: sum(1 for p in c.crop(rect_px(FORM13_LABEL)).getdata() if near(p, (255, 0, 0), 60)) > 100)
        s.click_tw(f13, *centre(FORM13_OK))
        f16 = s.wait_scene("Form16", 10)
        s.wait_gone(f13, 5)
        s.shot("song-Form16", f16, ready=lambda c: dark_pixels(c, (16, 8, 280, 64)) > 200
               and dark_pixels(c, rect_px(FORM16_BUTTON)) > 100)
        s.click_tw(f16, *centre(FORM16_BUTTON))

    def cafe(self) -> Window:
        s = self.s
        f14 = self.outcome()
        if f14.scene() != "Form14":
            raise Failure("the wrong number led to the success")
        c = s.shot("cafe-Form14", f14,
                   ready=lambda c: picture_shown(c, "Form14.Picture1", inner_px(FORM14_PICTURE)) > 0.99)
        expect_picture(c, "Form14.Picture1", FORM14_PICTURE, "Form14")
        s.click_tw(f14, *centre(FORM14_OK))
        f6 = s.wait_scene("Form6", 10)
        s.wait_gone(f14, 5)
        return f6

    def caught_route(self, f6: Window) -> None:
        """The police car, the station's demand accepted at once, the letter typed and sent."""
        self.write_letter(self.to_letter(f6))

    def police(self, f6: Window) -> Window:
        """From the police car to the station, which is returned."""
        s = self.s
        c = s.shot("police-car-Form6", f6, ready=lambda c: picture_shown(c, "Form6.Picture1", inner_px(FORM6_PICTURE)) > 0.99)
        expect_picture(c, "Form6.Picture1", FORM6_PICTURE, "Form6")
        s.click_tw(f6, *centre(FORM6_ON))
        f8 = s.wait_scene("Form8", 10)
        s.wait_gone(f6, 5)
        s.shot("police-station-Form8", f8,
               ready=lambda c: picture_shown(c, "Form8.Picture1", inner_px(FORM8_PICTURE)) > 0.99)
        return f8

    def to_letter(self, f6: Window) -> Window:
        """From the police car through the station ("わかりました") to the letter, Form9."""
        f8 = self.police(f6)
        self.s.click_tw(f8, *centre(FORM8_ACCEPT))
        return self.letter(f8)

    def letter(self, f8: Window) -> Window:
        """The letter, Form9, as the station goes."""
        s = self.s
        f9 = s.wait_scene("Form9", 10)
        s.wait_gone(f8, 5)
        s.shot("letter-Form9", f9, ready=lambda c: dark_pixels(c, (0, 8, 40, 25)) > 20)
        return f9

    def write_letter(self, f9: Window) -> None:
        """A few words typed into the letter, and "ok"."""
        s = self.s
        s.click_tw(f9, *centre(FORM9_TEXT))
        before = dark_pixels(s.client(f9), rect_px(FORM9_TEXT))
        s.type_text("gomen nasai")
        s.wait(lambda: dark_pixels(s.client(f9), rect_px(FORM9_TEXT)) > before + 60, 5, "the typed letter to show")
        s.shot("letter-typed", f9, ready=lambda c: dark_pixels(c, rect_px(FORM9_TEXT)) > before + 60)
        s.click_tw(f9, *centre(FORM9_OK))


# ---- the plays every session plays alike -----------------------------------------

def play_title(p: Player) -> None:
    """The title scene: Form1 (312x213) for about 3 s, then the shop Form2.

    Slack: the hand-over may come 2.0 to 4.5 s after Form1 is first seen (the
    timer starts at the load, a moment before the window maps); no input is timed."""
    p.title()


def play_wall(p: Player) -> None:
    """A wall touched: "見つかりました", then a fresh maze with the walls hidden,
    which is played to the goal. Nothing is timed."""
    s = p.s
    f3 = p.enter_maze(p.title())
    p.start_maze(f3, "maze-walls")
    p.touch_wall(f3)
    p.box("maze-found")
    f3 = p.fresh_maze(f3, "maze-rebuilt")
    p.start_maze(f3, "maze-walls-again")
    s.walk(f3, MAZE_WAY, step=3)
    p.box("goal-gen-well-done")


def play_story(p: Player, enter: bool = False) -> None:
    """The whole story to the success ending; the song's button ends the program
    ("開始" pressed with Enter where the focus is, with `enter`).

    Timed by the story, each with its slack: the dry ice (50 presses sent in
    about 1.6 s, where 31 within 5 s win: 19 presses and over 3 s), the
    stopwatch (the stop aimed at the middle of the 100 ms that read "10": 50 ms
    either side, and three chances), the bomb (the "1" read and pressed some
    30 ms after "スタート", where 500 ms are allowed)."""
    f3 = p.enter_maze(p.title())
    p.s.shot("maze-Form3", f3, ready=p.walls_hidden)
    p.start_maze(f3, "maze-walls", key=enter)
    f5 = p.through_maze(f3)
    f7 = p.cans(f5)
    f10 = p.dry_ice(f7)
    p.water(f10)
    f12 = p.thrower()
    p.bomb(f12)
    p.success()
    p.game_over()


def caught_in_maze(p: Player, enter: bool = False) -> Window:
    """Found three times (the second "開始" pressed with Enter, with `enter`), the
    fourth "開始" calls the police: the police car, Form6."""
    s = p.s
    f3 = p.enter_maze(p.title())
    for attempt in (1, 2, 3):
        p.start_maze(f3, "maze-walls" if attempt == 1 else None, key=enter and attempt == 2)
        p.touch_wall(f3)
        p.box(f"maze-found-{attempt}", over=f3)
        f3 = p.fresh_maze(f3, "maze-rebuilt" if attempt == 1 else None)
    s.click_tw(f3, *centre(FORM3_START))
    f6 = s.wait_scene("Form6", 10)
    s.wait_gone(f3, 5)
    return f6


def play_caught(p: Player) -> None:
    """Found three times, the fourth "開始" calls the police; the station's demand
    accepted; a few characters typed into the letter and "ok" end the game.
    Nothing is timed."""
    p.caught_route(caught_in_maze(p))
    p.game_over()


def expect_exit(s) -> None:
    rc = s.wait_exit(10)
    if rc != 0:
        raise Failure(f"the program ended with status {rc}, not 0")
    left = [w.title for w in s.windows()]
    if left:
        raise Failure(f"windows are left after the end: {left}")
