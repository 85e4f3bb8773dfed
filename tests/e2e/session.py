"""What every session of the end-to-end plays does alike, whatever the platform.

A session is one desktop (or browser) with the game in it, seen and played from
outside: windows found by their titles (the untitled scenes by their client
sizes), what the player sees read from screenshots, input given the way a player
gives it. The story's steps (story.py) talk to a session only through what this
class offers, so the same steps play under X11, Wayland and in a browser.

How a new session joins: a file of its own with a subclass of Session that
supplies what its platform does differently, and nothing more:

- `add_arguments(parser)`, `for_play(args, outdir)` and `tools_missing()`: its
  command line, how it is made, and what it needs installed;
- `start()` (the desktop or the browser) and `start_game(args, env)` (the game
  in it; `spawn_game` starts a program as the game, `spawn` any other, and
  `stop()` ends them all);
- `windows(viewable_only)`: the windows there are now, as Window records;
- `grab_box(x0, y0, x1, y1)`: a screenshot of a rectangle of the screen;
- `move_to(x, y)`, `click()`, `key(name)` and `type_text(text, delay)`: input
  (key names as xdotool spells them: "Return", "alt+F4");
- optionally `focus(win)`, `gone(...)`, `watch(find)`, or a faster `click_at`,
  `move_along` or `click_repeat` where the platform has one.

Then a play file holds its plays in a table and calls runner.main() with the
session's class (play.py, wayland.py and web.py show the three there are). A
play that needs something beside the game on an existing session (a session bus,
an input method, a screen reader) keeps the session and passes runner.main() a
context to hold around the game instead (assistive.py).
"""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import time
from argparse import ArgumentParser, Namespace
from dataclasses import dataclass, field
from pathlib import Path
from typing import Callable, TypeVar

from PIL import Image

TWIPS_PER_PIXEL = 15
BOX_TITLE = "ボトロンゲーム2001"

# The three scenes without a caption carry a single blank as their title; they
# are told apart by their client sizes in pixels.
UNTITLED = {"Form3": (397, 447), "Form10": (396, 325), "Form12": (406, 110)}

T = TypeVar("T")


class Failure(Exception):
    """A play did not see what it expected."""


def px(twips: float) -> int:
    """Twips to the pixel the program places them at (15 twips a pixel, rounded)."""
    return int(twips / TWIPS_PER_PIXEL + 0.5)


@dataclass
class Window:
    id: int
    title: str
    x: int  # client area, in the screen's (or the page's) coordinates
    y: int
    w: int
    h: int
    viewable: bool
    frame: tuple[int, int, int, int] = (0, 0, 0, 0)  # left, right, top, bottom
    states: frozenset[str] = field(default_factory=frozenset)

    @property
    def size(self) -> tuple[int, int]:
        return (self.w, self.h)

    def frame_box(self) -> tuple[int, int, int, int]:
        left, right, top, bottom = self.frame
        return (self.x - left, self.y - top, self.x + self.w + right, self.y + self.h + bottom)

    def scene(self) -> str | None:
        """The scene this window shows, judged from the title and size alone."""
        if self.title == BOX_TITLE:
            return None
        if self.title.strip() == "":
            for name, size in UNTITLED.items():
                if self.size == size:
                    return name
            return None
        return self.title if self.title.startswith("Form") else None

    def show(self) -> str:
        """The window in a line of a failure report."""
        return f"{self.scene() or self.title!r} {self.w}x{self.h}+{self.x}+{self.y}"


class Session:
    """One desktop (or browser) and one run of the game in it."""

    where = "on screen"  # where the windows are, for the log
    what = "screen"      # what save_screen saves
    logs: tuple[str, ...] = ("game.stdout", "game.stderr")  # shown when a play fails
    tries = 1            # how often a key that should close a window is pressed
    gone_within = 5.0    # seconds a window has to go after that key

    def __init__(self, outdir: Path):
        self.outdir = outdir
        self.t0 = time.monotonic()
        self.shot_no = 0
        self.screen = (1280, 1024)  # in the pixels the windows are measured in
        self.proc: subprocess.Popen | None = None  # the game
        self.env: dict[str, str] = {}
        self.tmp = ""  # a folder of the session's own, removed at the end
        self.log_files: list = []
        self.spawned: list[tuple[str, subprocess.Popen]] = []
        self.on_scene: Callable[[Window], None] | None = None  # told of every scene window waited for

    # ---- made from the command line ---------------------------------------------

    @classmethod
    def add_arguments(cls, ap: ArgumentParser) -> None:
        ap.add_argument("--game", required=True, help="the program to play (build/botoron)")

    @classmethod
    def for_play(cls, args: Namespace, outdir: Path) -> "Session":
        raise NotImplementedError

    @staticmethod
    def tools_missing() -> list[str]:
        return []

    # ---- lifecycle --------------------------------------------------------------

    def log(self, msg: str) -> None:
        print(f"[{time.monotonic() - self.t0:7.3f}] {msg}", flush=True)

    def logfile(self, name: str):
        f = open(self.outdir / name, "wb")
        self.log_files.append(f)
        return f

    def command(self, args: list[str]) -> list[str]:
        """How a program runs in the session (a session may run it as another account)."""
        return args

    def spawn(self, args: list[str], log: str, env: dict[str, str] | None = None, err: str | None = None,
              name: str | None = None) -> subprocess.Popen:
        """Starts a program of the session, its output in `log` (its errors in `err`,
        if given); stop() ends it with the session."""
        out = self.logfile(log)
        p = subprocess.Popen(self.command(args), env=env or self.env, stdin=subprocess.DEVNULL, stdout=out,
                             stderr=self.logfile(err) if err else subprocess.STDOUT, preexec_fn=child_setup)
        self.spawned.append((name or Path(args[0]).name, p))
        return p

    def spawn_game(self, args: list[str], env: dict[str, str], log: str, err: str | None = None) -> None:
        self.proc = self.spawn(args, log, env, err, name="the program")
        self.log(f"started {' '.join(args)} (pid {self.proc.pid})")

    def start(self) -> None:
        raise NotImplementedError

    def start_game(self, args: list[str] | None = None, env: dict[str, str] | None = None) -> None:
        raise NotImplementedError

    def stop(self) -> None:
        for p in [self.proc] + [p for _name, p in reversed(self.spawned)]:
            if p is not None:
                stop_process(p)
        for f in self.log_files:
            f.close()
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def finish(self) -> None:
        """Checks made once a play has passed."""

    def name_of(self, proc: subprocess.Popen) -> str:
        if proc is self.proc:
            return "the program"
        return next((name for name, p in self.spawned if p is proc), "a helper")

    def wait_exit(self, timeout: float = 10) -> int:
        assert self.proc is not None
        try:
            rc = self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired as e:
            raise Failure(f"the program did not end within {timeout} s") from e
        self.log(f"the program ended with status {rc}")
        return rc

    def running(self) -> bool:
        return self.proc is not None and self.proc.poll() is None

    def run(self, *args: str, timeout: float = 10) -> subprocess.CompletedProcess:
        """A tool of the session, run to its end; its output captured."""
        return subprocess.run(self.command(list(args)), env=self.env, capture_output=True, timeout=timeout)

    # ---- waiting ----------------------------------------------------------------

    def wait(self, cond: Callable[[], T], timeout: float, what: str, every: float = 0.03,
             ended_ok: bool = False, proc: subprocess.Popen | None = None) -> T:
        """Polls `cond` until it returns something true; fails after `timeout`
        seconds, or as soon as nothing can change any more (the game has ended,
        unless `ended_ok`; `proc`, when given, has ended)."""
        deadline = time.monotonic() + timeout
        while True:
            value = cond()
            if value:
                return value
            why = self.gone(ended_ok, proc)
            if why:
                value = cond()
                if value:
                    return value
                raise Failure(f"{why} while waiting for {what}")
            if time.monotonic() > deadline:
                raise Failure(f"timed out after {timeout} s waiting for {what}")
            self.pause(every)

    def gone(self, ended_ok: bool, proc: subprocess.Popen | None) -> str | None:
        """Why waiting is in vain: the process waited on has ended."""
        proc = proc or self.proc
        if proc is None or proc.poll() is None or (ended_ok and proc is self.proc):
            return None
        return f"{self.name_of(proc)} ended (status {proc.returncode})"

    def pause(self, seconds: float) -> None:
        time.sleep(seconds)

    # ---- windows ----------------------------------------------------------------

    def windows(self, viewable_only: bool = True) -> list[Window]:
        raise NotImplementedError

    def scenes(self) -> dict[str, Window]:
        return {s: w for w in self.windows() if (s := w.scene()) is not None}

    def boxes(self) -> list[Window]:
        return [w for w in self.windows() if w.title == BOX_TITLE]

    def watch(self, find: Callable[[list[Window]], Window | None]) -> Callable[[], Window | None]:
        """A condition for `wait`: the window that `find` picks from all windows."""
        return lambda: find(self.windows(viewable_only=False))

    def wait_scene(self, name: str | tuple[str, ...], timeout: float = 10, other_than: int | None = None) -> Window:
        """The window of a scene, or of whichever of several scenes comes."""
        names = (name,) if isinstance(name, str) else name

        def find(ws: list[Window]) -> Window | None:
            return next((w for n in names for w in ws if w.viewable and w.scene() == n and w.id != other_than), None)

        w = self.wait(self.watch(find), timeout, f"the window of {' or '.join(names)}")
        self.log(f"{w.scene()} is {self.where}: client {w.w}x{w.h} at +{w.x}+{w.y}")
        if self.on_scene is not None:
            self.on_scene(w)
        return w

    def wait_gone(self, win: Window, timeout: float = 10) -> None:
        self.wait(lambda: all(w.id != win.id for w in self.windows()), timeout,
                  f"the window of {win.scene() or win.title!r} to go", ended_ok=True)

    def wait_box(self, timeout: float = 10) -> Window:
        box = self.wait(self.watch(lambda ws: next((w for w in ws if w.viewable and w.title == BOX_TITLE), None)),
                        timeout, "a message box")
        self.log(f"message box {self.where} ({box.w}x{box.h})")
        return box

    def describe(self) -> str:
        """Every window there is, for a failure report."""
        return f"windows {self.where}: " + ", ".join(w.show() for w in self.windows(viewable_only=False))

    # ---- screen -----------------------------------------------------------------

    def grab_box(self, x0: int, y0: int, x1: int, y1: int) -> Image.Image:
        """What the player sees of a rectangle; what lies beyond the screen's edge is not seen."""
        raise NotImplementedError

    def grab(self, win: Window | None = None) -> Image.Image:
        """A screenshot of the whole screen, or of one window's client area."""
        if win is None:
            return self.grab_box(0, 0, *self.screen)
        return self.grab_box(win.x, win.y, win.x + win.w, win.y + win.h)

    def client(self, win: Window, screen: Image.Image | None = None) -> Image.Image:
        """The client area of a window, from a screenshot of the whole screen if one is given."""
        if screen is None:
            return self.grab(win)
        return screen.crop((win.x, win.y, win.x + win.w, win.y + win.h))

    def grab_frame(self, win: Window) -> tuple[Image.Image, Image.Image]:
        """The window with its frame (as far as it is on the screen), and its client
        area cut from the same shot."""
        x0, y0, x1, y1 = win.frame_box()
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, self.screen[0]), min(y1, self.screen[1])
        framed = self.grab_box(x0, y0, x1, y1)
        left, top = win.x - x0, win.y - y0
        return framed, framed.crop((left, top, left + win.w, top + win.h))

    def shot(self, name: str, win: Window | None = None,
             ready: Callable[[Image.Image], bool] | None = None, timeout: float = 5) -> Image.Image:
        """Saves what the player sees of `win` (with its frame) as NN-name.png.

        Waits until the client area is painted: `ready` holds for it, or, without
        a `ready`, two screenshots in a row agree and show more than a few colours.
        Returns the client area."""
        last: Image.Image | None = None

        def painted():
            nonlocal last
            framed, cl = self.grab_frame(win) if win is not None else (self.grab(),) * 2
            if ready is not None:
                ok = ready(cl)
            else:
                ok = last is not None and cl.tobytes() == last.tobytes() and colours(cl) > 4
            last = cl
            return (framed, cl) if ok else None

        framed, cl = self.wait(painted, timeout, f"{name} to be drawn", every=0.05)
        self.save(name, framed)
        return cl

    def save(self, name: str, img: Image.Image) -> Path:
        """Saves a picture as the next numbered shot of the play."""
        self.shot_no += 1
        path = self.outdir / f"{self.shot_no:02d}-{name}.png"
        img.save(path)
        self.log(f"saved {path.name}")
        return path

    def save_screen(self, name: str) -> Path:
        path = self.outdir / name
        try:
            self.grab().save(path)
        except Exception as e:  # noqa: BLE001 - best effort on the way out
            self.log(f"could not save the {self.what}: {e}")
        return path

    # ---- input ------------------------------------------------------------------

    def move_to(self, x: float, y: float) -> None:
        """Moves the pointer to a point of the screen."""
        raise NotImplementedError

    def click(self) -> None:
        """A left click where the pointer is."""
        raise NotImplementedError

    def key(self, name: str) -> None:
        """Presses a key or a chord and lets go: "Return", "alt+F4"."""
        raise NotImplementedError

    def type_text(self, text: str, delay: float = 0.03) -> None:
        raise NotImplementedError

    def click_at(self, x: float, y: float) -> None:
        self.move_to(x, y)
        self.click()

    def move(self, win: Window, x: float, y: float) -> None:
        """Moves the pointer to a pixel of a window's client area."""
        self.move_to(win.x + round(x), win.y + round(y))

    def move_tw(self, win: Window, x_tw: float, y_tw: float) -> None:
        self.move(win, x_tw / TWIPS_PER_PIXEL, y_tw / TWIPS_PER_PIXEL)

    def click_tw(self, win: Window, x_tw: float, y_tw: float) -> None:
        """Moves the pointer to a point of the client area given in twips and clicks there."""
        self.click_at(win.x + int(x_tw / TWIPS_PER_PIXEL), win.y + int(y_tw / TWIPS_PER_PIXEL))

    def click_centre(self, win: Window, left: float, top: float, width: float, height: float) -> None:
        """Clicks the middle of a control's rectangle (twips, client coordinates)."""
        self.click_tw(win, left + width / 2, top + height / 2)

    def click_repeat(self, count: int, delay: float) -> None:
        """`count` clicks where the pointer is, `delay` seconds apart."""
        for _ in range(count):
            self.click()
            time.sleep(delay)

    def walk(self, win: Window, points: list[tuple[float, float]], step: float = 3, pause: float = 0.004) -> None:
        """Moves the pointer along straight segments between pixel points of a
        window's client area, in small steps."""
        path = []
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            n = max(1, int(max(abs(x1 - x0), abs(y1 - y0)) / step))
            path += [(win.x + round(x0 + (x1 - x0) * i / n), win.y + round(y0 + (y1 - y0) * i / n))
                     for i in range(1, n + 1)]
        self.move_along(path, pause)

    def move_along(self, path: list[tuple[int, int]], pause: float) -> None:
        for x, y in path:
            self.move_to(x, y)
            time.sleep(pause)

    def focus(self, win: Window) -> Window:
        """Makes the window hold the keyboard, so that a key goes to it; the window as it is then."""
        return win

    def close_box(self, box: Window) -> None:
        """Presses Return in a message box (its OK button is the default) and waits for it to go."""
        self.press_until_gone(box, "Return")

    def close_window(self, win: Window) -> None:
        """Closes a window as a player does: Alt+F4, which the window manager turns into a close request."""
        self.press_until_gone(win, "alt+F4")

    def press_until_gone(self, win: Window, key: str) -> None:
        """Gives the window the keyboard and presses `key` until the window goes:
        a press that falls into a moment of changing focus is made again."""
        for attempt in range(1, self.tries + 1):
            try:
                target = self.focus(win)
                self.key(key)
                self.wait_gone(target, self.gone_within)
                return
            except Failure:
                if all(w.id != win.id for w in self.windows()):
                    return  # it went after all, late
                if attempt == self.tries:
                    raise
                self.log(f"the window of {win.scene() or win.title!r} is still there; pressing {key} again")


def child_setup() -> None:
    """In each child: a process group of its own (so it and its children can be ended
    together), and an end of its own when the driver dies, whatever kills it."""
    os.setsid()
    libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
    libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def stop_process(p: subprocess.Popen) -> None:
    """Ends one process this driver started (and its own children), by its id."""
    if p.poll() is not None:
        return
    try:
        os.killpg(p.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        p.wait(timeout=5)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(p.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        p.wait(timeout=5)


def colours(img: Image.Image) -> int:
    return len(img.getcolors(maxcolors=1 << 16) or range(1 << 16))


def span(text: str) -> range:
    """"60-69" (or "60") as the numbers it names."""
    first, _, last = text.partition("-")
    return range(int(first), int(last or first) + 1)
