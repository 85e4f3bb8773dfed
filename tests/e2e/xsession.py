"""A real X session for the end-to-end plays: Xvfb, openbox and the game.

Everything here talks to the X server from outside the program: windows are
found by their titles and client sizes (xprop, xwininfo), input is sent through
the X server (xdotool, which uses XTEST), and what the player sees is read from
screenshots (XGetImage, or ImageMagick's `import`). Nothing reaches inside the game.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import io
import os
import re
import select
import shutil
import subprocess
import tempfile
import time
from argparse import ArgumentParser, Namespace
from pathlib import Path
from typing import Iterable

from PIL import Image

from session import Failure, Session, Window, child_setup, span, stop_process

SCREEN = (1280, 1024)

DESKTOP_MENU = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_menu xmlns="http://openbox.org/3.4/menu">
  <menu id="root-menu" label="Desktop"><separator label="Desktop"/></menu>
</openbox_menu>
"""


def openbox_config(system: Path = Path("/etc/xdg/openbox/rc.xml")) -> str:
    """Openbox's own settings, but for one: it does not grab its key bindings anew
    whenever the keyboard's map changes.

    xdotool types a character that no key gives by lending it a spare key for a
    moment, and each loan and its return change the map. Grabbing every binding
    anew on every window takes openbox a while, and it handles no other event
    meanwhile: under load, a line of kana typed by the monkey kept it busy for
    seconds, with a closed window still in its list and its frame on the screen
    and a new window left unmapped, which looked like a game with no window. The
    plays never change the keyboard's layout, so the bindings never need it."""
    setting = "<rebindOnMappingNotify>no</rebindOnMappingNotify>"
    rc = re.sub(r"\s*<rebindOnMappingNotify>.*?</rebindOnMappingNotify>", "", system.read_text(encoding="utf-8"))
    if "<keyboard>" not in rc:
        raise Failure(f"{system} has no <keyboard> section to add {setting} to")
    return rc.replace("<keyboard>", f"<keyboard>\n  {setting}", 1)


def _unquote(s: str) -> str:
    """Decodes xprop's quoted string (octal escapes for bytes it will not print)."""
    s = s.strip()
    if len(s) >= 2 and s[0] == '"' and s[-1] == '"':
        s = s[1:-1]
    out = bytearray()
    i = 0
    raw = s.encode("utf-8", "surrogateescape")
    while i < len(raw):
        c = raw[i]
        if c == 0x5C and i + 1 < len(raw):  # backslash
            nxt = raw[i + 1 : i + 4]
            if len(nxt) == 3 and all(0x30 <= b <= 0x37 for b in nxt):
                out.append(int(nxt.decode(), 8))
                i += 4
                continue
            out.append(raw[i + 1])
            i += 2
            continue
        out.append(c)
        i += 1
    return out.decode("utf-8", "replace")


class XSession(Session):
    """One X server with a window manager and one run of the game in it."""

    tries = 3          # a key pressed while the focus changes is lost: pressed again
    gone_within = 3.0

    def __init__(self, game: str, outdir: Path, displays: Iterable[int]):
        super().__init__(outdir)
        self.game = game
        self.displays = list(displays)
        self.screen = SCREEN
        self.xvfb: subprocess.Popen | None = None
        self.wm: subprocess.Popen | None = None
        self.display = ""
        self.xlib: XScreen | None = None

    @classmethod
    def add_arguments(cls, ap: ArgumentParser) -> None:
        super().add_arguments(ap)
        ap.add_argument("--displays", default=os.environ.get("BOTORON_E2E_DISPLAYS", "60-69"),
                        help="X display numbers to choose a free one from (default $BOTORON_E2E_DISPLAYS or 60-69)")

    @classmethod
    def for_play(cls, args: Namespace, outdir: Path) -> "XSession":
        return cls(str(Path(args.game).resolve()), outdir, span(args.displays))

    @staticmethod
    def tools_missing() -> list[str]:
        return [t for t in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "import") if shutil.which(t) is None]

    # ---- lifecycle ----------------------------------------------------------

    def start(self) -> None:
        self.tmp = tempfile.mkdtemp(prefix="botoron-e2e-")
        runtime = Path(self.tmp) / "runtime"
        runtime.mkdir(mode=0o700)
        xdg = Path(self.tmp) / "xdg-config"  # so no openbox or Qt settings of this machine's user apply
        xdg.mkdir()
        self.xvfb = self._start_xvfb()
        self.env = dict(os.environ)
        for k in ("WAYLAND_DISPLAY", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_QPA_PLATFORM",
                  "QT_FONT_DPI", "XAUTHORITY"):
            self.env.pop(k, None)
        self.env.update(DISPLAY=self.display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=str(runtime),
                        XDG_CONFIG_HOME=str(xdg), LC_ALL="C.UTF-8", QT_AUTO_SCREEN_SCALE_FACTOR="0")
        self.log(f"Xvfb on {self.display}")
        self.xlib = XScreen.open(self.display)
        # The desktop's menu without its entries that start programs or end or restart
        # openbox: a right click beside a window opens it, and a click that lands on
        # "Exit" would leave the windows with no manager to restore them.
        (xdg / "openbox").mkdir()
        (xdg / "openbox" / "menu.xml").write_text(DESKTOP_MENU)
        (xdg / "openbox" / "rc.xml").write_text(openbox_config())
        self.wm = self.spawn(["openbox", "--sm-disable"], "openbox.log")
        self.wait(lambda: "window id" in self.xprop_root("_NET_SUPPORTING_WM_CHECK"), 15, "openbox to manage the screen",
                  proc=self.wm)
        self.log("openbox is running")

    def _start_xvfb(self) -> subprocess.Popen:
        """Xvfb on the first free display of the session's, which it reports when it is ready."""
        for n in self.displays:
            if _display_taken(n):
                continue
            rfd, wfd = os.pipe()
            proc = subprocess.Popen(
                ["Xvfb", f":{n}", "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24", "-nolisten", "tcp",
                 "-noreset", "-displayfd", str(wfd)],
                stdout=self.logfile(f"xvfb-{n}.log"), stderr=subprocess.STDOUT, pass_fds=(wfd,),
                preexec_fn=child_setup)
            os.close(wfd)
            got = b""
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline and proc.poll() is None and not got.endswith(b"\n"):
                ready, _, _ = select.select([rfd], [], [], 0.1)
                if ready:
                    chunk = os.read(rfd, 64)
                    if not chunk:
                        break
                    got += chunk
            os.close(rfd)
            if got.strip() == str(n).encode() and proc.poll() is None:
                self.spawned.insert(0, ("Xvfb", proc))  # the last to stop
                self.display = f":{n}"
                return proc
            stop_process(proc)
        raise Failure(f"no free X display among :{self.displays[0]}..:{self.displays[-1]}")

    def start_game(self, args: list[str] | None = None, env: dict[str, str] | None = None) -> None:
        self.spawn_game([self.game, *(args or [])], dict(self.env, **(env or {})), "game.stdout", "game.stderr")

    def stop(self) -> None:
        if self.xlib is not None:
            self.xlib.close()
            self.xlib = None
        super().stop()

    # ---- X queries ----------------------------------------------------------

    def xprop_root(self, prop: str) -> str:
        return self.run("xprop", "-root", "-notype", prop).stdout.decode("utf-8", "replace")

    def client_ids(self) -> list[int]:
        out = self.xprop_root("_NET_CLIENT_LIST")
        if "#" not in out:
            return []
        return [int(w.strip(), 16) for w in out.split("#", 1)[1].split(",") if w.strip()]

    def info(self, wid: int) -> Window | None:
        geo = self.run("xwininfo", "-id", hex(wid))
        props = self.run("xprop", "-id", hex(wid), "-notype", "_NET_WM_NAME", "_NET_FRAME_EXTENTS", "_NET_WM_STATE")
        if geo.returncode != 0 or props.returncode != 0:
            return None  # gone meanwhile
        g: dict[str, str] = {}
        for line in geo.stdout.decode("utf-8", "replace").splitlines():
            if ":" in line:
                k, v = line.split(":", 1)
                g[k.strip()] = v.strip()
        title, frame, states = "", (0, 0, 0, 0), frozenset()
        for line in props.stdout.decode("utf-8", "replace").splitlines():
            if line.startswith("_NET_WM_NAME") and "=" in line:
                title = _unquote(line.split("=", 1)[1])
            elif line.startswith("_NET_FRAME_EXTENTS") and "=" in line:
                vals = [int(v) for v in line.split("=", 1)[1].split(",")]
                if len(vals) == 4:
                    frame = (vals[0], vals[1], vals[2], vals[3])
            elif line.startswith("_NET_WM_STATE") and "=" in line:
                states = frozenset(s.strip() for s in line.split("=", 1)[1].split(",") if s.strip())
        try:
            return Window(wid, title, int(g["Absolute upper-left X"]), int(g["Absolute upper-left Y"]),
                          int(g["Width"]), int(g["Height"]), g.get("Map State") == "IsViewable", frame, states)
        except (KeyError, ValueError):
            return None

    def windows(self, viewable_only: bool = True) -> list[Window]:
        out = []
        for wid in self.client_ids():
            w = self.info(wid)
            if w is not None and (w.viewable or not viewable_only):
                out.append(w)
        return out

    def active_id(self) -> int:
        out = self.xprop_root("_NET_ACTIVE_WINDOW")
        try:
            return int(out.split("#", 1)[1].split(",")[0].strip(), 16)
        except (IndexError, ValueError):
            return 0

    # ---- screen -------------------------------------------------------------

    def grab_box(self, x0: int, y0: int, x1: int, y1: int) -> Image.Image:
        """Read straight from the X server with XGetImage (a few milliseconds), or,
        where libX11 cannot be loaded, with ImageMagick's `import`."""
        if self.xlib is not None:
            return self.xlib.grab(x0, y0, x1 - x0, y1 - y0)
        r = self.run("import", "-window", "root", "-depth", "8", "-crop", f"{x1 - x0}x{y1 - y0}+{x0}+{y0}",
                     "+repage", "png:-")
        if r.returncode != 0 or not r.stdout:
            raise Failure(f"screenshot failed: {r.stderr.decode('utf-8', 'replace').strip()}")
        return Image.open(io.BytesIO(r.stdout)).convert("RGB")

    # ---- input --------------------------------------------------------------

    def xdotool(self, *args: str) -> None:
        r = self.run("xdotool", *args, timeout=60)
        if r.returncode != 0:
            raise Failure(f"xdotool {' '.join(args)} failed: {r.stderr.decode('utf-8', 'replace').strip()}")

    def move_to(self, x: float, y: float) -> None:
        self.xdotool("mousemove", str(round(x)), str(round(y)))

    def click(self) -> None:
        """A left click where the pointer is (xdotool's own 100 ms wait after a click left out)."""
        self.xdotool("click", "--delay", "0", "1")

    def click_at(self, x: float, y: float) -> None:
        self.xdotool("mousemove", str(round(x)), str(round(y)), "click", "--delay", "0", "1")

    def click_repeat(self, count: int, delay: float) -> None:
        self.xdotool("click", "--repeat", str(count), "--delay", str(round(delay * 1000)), "1")

    def move_along(self, path: list[tuple[int, int]], pause: float) -> None:
        """The whole path in one run of xdotool, so the steps keep their pace."""
        args: list[str] = []
        for x, y in path:
            args += ["mousemove", str(x), str(y), "sleep", str(pause)]
        self.xdotool(*args)

    def key(self, name: str) -> None:
        self.xdotool("key", "--clearmodifiers", name)

    def type_text(self, text: str, delay: float = 0.03) -> None:
        self.xdotool("type", "--delay", str(round(delay * 1000)), "--", text)

    def focus(self, win: Window) -> Window:
        """Makes the window the active one: the keys go to the focused window."""
        if self.active_id() != win.id:
            self.xdotool("windowactivate", hex(win.id))
            self.wait(lambda: self.active_id() == win.id, 3, "the window to get the focus")
        return win


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_ignore_x_errors = _X_ERROR_HANDLER(lambda display, event: 0)


class XScreen:
    """Reads the screen's pixels with XGetImage, as xwd or `import` would, only faster."""

    def __init__(self, lib, display):
        self.lib = lib
        self.display = display
        self.root = lib.XDefaultRootWindow(display)

    @classmethod
    def open(cls, name: str) -> "XScreen | None":
        path = ctypes.util.find_library("X11")
        if path is None:
            return None
        lib = ctypes.CDLL(path)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        lib.XSetErrorHandler(_ignore_x_errors)
        display = lib.XOpenDisplay(name.encode())
        if not display:
            return None
        return cls(lib, display)

    def grab(self, x: int, y: int, w: int, h: int) -> Image.Image:
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + w, SCREEN[0]), min(y + h, SCREEN[1])
        if x1 <= x0 or y1 <= y0:
            raise Failure(f"nothing of {w}x{h}+{x}+{y} is on the screen")
        img = self.lib.XGetImage(self.display, self.root, x0, y0, x1 - x0, y1 - y0, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            raise Failure("XGetImage failed")
        try:
            im = img.contents
            if im.bits_per_pixel != 32:
                raise Failure(f"unexpected screen format: {im.bits_per_pixel} bits a pixel")
            data = ctypes.string_at(im.data, im.bytes_per_line * im.height)
            pic = Image.frombuffer("RGB", (im.width, im.height), data, "raw", "BGRX", im.bytes_per_line, 1)
        finally:
            self.lib.XDestroyImage(img)
        if (x0, y0, x1, y1) == (x, y, x + w, y + h):
            return pic.copy()
        full = Image.new("RGB", (w, h))
        full.paste(pic, (x0 - x, y0 - y))
        return full

    def close(self) -> None:
        self.lib.XCloseDisplay(self.display)


def _display_taken(n: int) -> bool:
    """Whether a live X server holds display n (a lock left by a dead one does not count:
    Xvfb itself clears such a stale lock)."""
    try:
        pid = int(Path(f"/tmp/.X{n}-lock").read_text().strip())
    except (OSError, ValueError):
        return Path(f"/tmp/.X{n}-lock").exists()
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        return True
    return True


