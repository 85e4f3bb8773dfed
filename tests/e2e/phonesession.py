"""The page on an emulated phone: headless chromium as a 390 x 844 phone at three
device pixels to a CSS pixel, with a mobile viewport and a touch screen, played
by touch alone.

Every input is a finger (the DevTools protocol's Input.dispatchTouchEvent): a
click is a tap, a drag a finger held and moved, the maze's walk a finger slid
along the corridor from where it comes down; a message box is closed by a tap on
its OK, since a phone has no Return key; text comes from the phone's keyboard,
composed a word at a time and then committed, as an input method gives it.

Where a window does not fit the phone's width the page draws its whole desk
smaller. The session reads the windows and sees the screen in the desk's own
pixels, one to a picture pixel, as the plays do everywhere else: a rectangle of
the page is divided by the desk's scale, a point to touch multiplied by it, and a
screenshot taken at the phone's device pixels is sampled once per desk pixel (at
the middle of the device pixels that show it). So a picture compared pixel for
pixel with its asset is also a check that the phone shows it sharp.
"""

from __future__ import annotations

import math
import time
from pathlib import Path

from PIL import Image

from session import Failure, Window
from websession import ChromiumSession

PHONE = (390, 844)  # CSS pixels, upright
DPR = 3  # device pixels to a CSS pixel
READABLE = 2 / 3  # the least scale at which the game's 12 px text is 8 px high

# The desk's scale as the page applies it, and the size of the page, read together.
SCALE = ("(() => { const d = document.getElementById('desk'); const w = d ? d.offsetWidth : 0;"
         " return [w ? d.getBoundingClientRect().width / w : 1, innerWidth, innerHeight]; })()")


class PhoneSession(ChromiumSession):
    """The page in a headless chromium that emulates a phone, played by touch."""

    where = "on the phone"

    def __init__(self, page_dir: Path, outdir: Path, compress: bool = False):
        super().__init__(page_dir, outdir, compress)
        self.scale = 1.0
        self.upright = True
        self.finger_down = False

    def start(self) -> None:
        super().start()
        self.turn(upright=True)
        self.page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def turn(self, upright: bool) -> None:
        """Holds the phone upright or on its side."""
        self.upright = upright
        w, h = PHONE if upright else PHONE[::-1]
        self.page.call("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=DPR, mobile=True,
                       screenOrientation={"type": "portraitPrimary" if upright else "landscapePrimary",
                                          "angle": 0 if upright else 90})
        self.log(f"the phone is held {'upright' if upright else 'on its side'}: {w}x{h} CSS pixels at {DPR}x")

    # ---- the desk's scale ------------------------------------------------------

    def read_scale(self) -> float:
        """The desk's scale now, to the whole device pixel it stands for (the page
        writes it rounded to six places)."""
        k, vw, vh = self.evaluate(SCALE)
        whole = round(k * DPR)
        self.scale = whole / DPR if abs(k * DPR - whole) < 1e-4 else k
        self.screen = (math.ceil(vw / self.scale), math.ceil(vh / self.scale))
        return self.scale

    def describe_windows(self) -> list[tuple[int, dict]]:
        """The page's rectangles in the desk's pixels; read again should the scale
        change meanwhile (a window shown in between)."""
        for _ in range(5):
            before = self.read_scale()
            found = super().describe_windows()
            if self.read_scale() == before:
                return [(wid, self.unscaled(info)) for wid, info in found]
        raise Failure("the desk's scale kept changing while the windows were read")

    def unscaled(self, info: dict) -> dict:
        k = self.scale
        for key in ("outer", "client", "close"):
            if info.get(key) is not None:
                info[key] = [v / k for v in info[key]]
        return info

    def check_scale(self, win: Window) -> None:
        """What the phone's layout promises of every scene: text readable (the
        game's 9 points at least 8 CSS pixels high), pictures in whole device
        pixels, and the window on the screen, across its whole width."""
        k = self.read_scale()
        if k < READABLE - 1e-6:
            raise Failure(f"{win.scene()} is drawn at {k:.3f}: its 12 px text only {12 * k:.1f} px high")
        if abs(k * DPR - round(k * DPR)) > 1e-4:
            raise Failure(f"{win.scene()} is drawn at {k:.4f}: a picture pixel is {k * DPR:.3f} device pixels")
        x0, y0, x1, y1 = win.frame_box()
        if win.state != "maximized" and (x0 < 0 or x1 > self.screen[0] + 1e-6):
            raise Failure(f"{win.scene()}'s frame lies at x {x0} to {x1} on a screen {self.screen[0]} wide")
        self.log(f"{win.scene()} at scale {k:.4f}: text {12 * k:.1f} px, a picture pixel {k * DPR:.0f}x"
                 f"{k * DPR:.0f} device pixels")

    # ---- screen ----------------------------------------------------------------

    def grab_box(self, x0: int, y0: int, x1: int, y1: int) -> Image.Image:
        """A rectangle of the screen in desk pixels: taken at the phone's device
        pixels and sampled at the middle of each desk pixel."""
        k = self.read_scale()
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, self.screen[0]), min(y1, self.screen[1])
        if x1 <= x0 or y1 <= y0:
            raise Failure(f"nothing of {(x0, y0, x1, y1)} is on the phone's screen")
        shot = self.capture(x0 * k, y0 * k, x1 * k, y1 * k)
        return sample(shot, k * DPR, x1 - x0, y1 - y0)

    def save_phone(self, name: str) -> None:
        """The whole screen as the phone shows it, at half its device pixels (a
        picture pixel at two thirds of the desk's scale is then a 1 x 1 square), for
        the gallery."""
        vw, vh = self.evaluate("[innerWidth, innerHeight]")
        shot = ChromiumSession.capture(self, 0, 0, vw, vh)
        self.save(f"phone-{name}", shot.resize((shot.width // 2, shot.height // 2), Image.LANCZOS))

    # ---- input: a finger -------------------------------------------------------

    def touch(self, kind: str, x: float | None = None, y: float | None = None) -> None:
        """One touch event of one finger at a point in desk pixels, at the desk's
        scale as the windows were last read (every window the plays touch was)."""
        points = [] if kind == "touchEnd" else [{"x": x * self.scale, "y": y * self.scale, "radiusX": 6,
                                                  "radiusY": 6, "force": 1}]
        self.page.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def mouse(self, kind: str, x: int, y: int, buttons: int, count: int = 0) -> None:
        """What a mouse would do, by a finger: a finger does not hover, so a move
        without a press only says where the finger will come down."""
        if kind == "press":
            self.touch("touchStart", x, y)
            self.finger_down = True
        elif kind == "release":
            self.touch("touchEnd")
            self.finger_down = False
        elif self.finger_down:
            self.touch("touchMove", x, y)

    def walk(self, win: Window, points: list[tuple[float, float]], step: float = 3, pause: float = 0.004) -> None:
        """A finger put down at the first point and slid along the others to the last, where it lifts."""
        x, y = points[0]
        self.touch("touchStart", win.x + x, win.y + y)
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            n = max(1, int(max(abs(x1 - x0), abs(y1 - y0)) / step))
            for i in range(1, n + 1):
                self.touch("touchMove", win.x + x0 + (x1 - x0) * i / n, win.y + y0 + (y1 - y0) * i / n)
                time.sleep(pause)
        self.touch("touchEnd")
        self.pointer = (round(win.x + points[-1][0]), round(win.y + points[-1][1]))

    def swipe(self, start: tuple[float, float], end: tuple[float, float], steps: int = 12) -> None:
        """A finger slid from one point of the screen to another, as to scroll."""
        self.touch("touchStart", *start)
        for i in range(1, steps + 1):
            self.touch("touchMove", start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
            time.sleep(0.016)
        self.touch("touchEnd")

    def key(self, name: str) -> None:
        raise Failure(f"a phone has no {name} key: the play must tap")

    def close_box(self, box: Window) -> None:
        """A tap on the box's OK, and the box goes."""
        ok = self.evaluate("(() => { const b = document.querySelector('.msgbox button'); if (!b) return null;"
                           " const r = b.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()")
        if ok is None:
            raise Failure("the message box has no OK to tap")
        k = self.read_scale()
        self.click_at(ok[0] / k, ok[1] / k)
        self.wait_gone(box, 3)

    def type_text(self, text: str, delay: float = 0.03) -> None:
        """Text from the phone's keyboard: each word composed a letter at a time
        (the page sees it composing) and then committed, the blanks between as they are."""
        for n, word in enumerate(text.split(" ")):
            if n:
                self.page.call("Input.insertText", text=" ")
            for i in range(1, len(word) + 1):
                self.page.call("Input.imeSetComposition", text=word[:i], selectionStart=i, selectionEnd=i)
                time.sleep(delay)
            if word:
                self.page.call("Input.insertText", text=word)


def sample(shot: Image.Image, per: float, w: int, h: int) -> Image.Image:
    """One pixel per desk pixel of a screenshot at `per` device pixels a desk pixel:
    the one at the middle of the device pixels that show it (what nearest-neighbour
    resampling picks)."""
    return shot.crop((0, 0, round(w * per), round(h * per))).resize((w, h), Image.NEAREST)
