"""A real browser session for the end-to-end plays: the page in a browser.

PageSession is what any browser session does with the page: windows are read
from the page the way the X11 plays read xwininfo (each scene's element, its
caption and its client rectangle, each message box); input goes through the
browser's own input path, as from a mouse and a keyboard; nothing is clicked,
set or called in the page. A scene's window is told by its caption (and the
untitled scenes by their client sizes), exactly as under X11; the scene the
page says it is must agree, or the play fails on the spot. A browser joins with
a subclass that speaks its protocol: how to evaluate an expression, read the
windows, take a screenshot, and send pointer and key events.

ChromiumSession is headless chromium through its DevTools protocol (cdp.py),
the page served from its build folder on a loopback port of its own.
"""

from __future__ import annotations

import base64
import io
import time
from argparse import ArgumentParser, Namespace
from dataclasses import dataclass
from pathlib import Path
from typing import Any

from PIL import Image

import cdp
import session
from session import BOX_TITLE, Failure, child_setup

VIEWPORT = (1280, 1024)


@dataclass
class Window(session.Window):
    name: str = ""       # the scene the page says the element shows; "" for a message box
    state: str = ""      # normal, minimized or maximized
    close_box: tuple[float, float, float, float] = (0, 0, 0, 0)  # the close box, page coordinates
    prompt: str = ""     # a message box's prompt
    buttons: tuple[str, ...] = ()
    role: str = ""

    def show(self) -> str:
        return f"{self.name or self.title!r} {self.w}x{self.h}+{self.x}+{self.y} {self.state}"


# The windows as the page lays them out: read only.
LOOK = "[...document.querySelectorAll('.form, .msgbox')]"
DESCRIBE = r"""function () {
  const rect = e => { if (!e) return null; const b = e.getBoundingClientRect(); return [b.left, b.top, b.width, b.height]; };
  const shown = e => !!e && e.checkVisibility({visibilityProperty: true});
  return this.map(e => {
    const box = e.classList.contains('msgbox');
    const caption = e.querySelector('.caption');
    const client = box ? null : e.querySelector('.client');
    const o = e.getBoundingClientRect();
    let inner = rect(client);
    if (box) {  // a box's client area: inside its border, below its caption
      const top = caption ? caption.getBoundingClientRect().bottom : o.top + e.clientTop;
      inner = [o.left + e.clientLeft, top, e.clientWidth, o.top + e.clientTop + e.clientHeight - top];
    }
    return {
      box, scene: e.dataset.scene || '', state: e.dataset.state || '',
      caption: caption ? caption.textContent : null,
      outer: rect(e), client: inner, close: rect(e.querySelector('.close')),
      shown: shown(e), clientShown: shown(client),
      role: e.getAttribute('role') || '',
      prompt: box ? (e.querySelector('.prompt')?.textContent ?? '') : '',
      buttons: box ? [...e.querySelectorAll('button')].map(b => b.textContent.trim()) : [],
    };
  });
}"""
GAME = "document.documentElement?.dataset.game || ''"
AGAIN = ("(() => { const a = document.getElementById('again'); if (!a || !a.checkVisibility()) return null;"
         " const b = a.getBoundingClientRect(); return b.width > 0 ? [b.left, b.top, b.width, b.height] : null; })()")


class PageSession(session.Session):
    """The game's page in one browser: what every browser session does alike."""

    where = "on the page"
    what = "page"
    logs = ("page.log",)

    def __init__(self, page_dir: Path, outdir: Path):
        super().__init__(outdir)
        self.page_dir = Path(page_dir)
        self.screen = VIEWPORT
        self.pointer = (0, 0)
        self.last_click = (0.0, (-99, -99), 0)  # time, place and count of the last click
        self.errors: list[str] = []  # what the page threw
        self.as_file = False  # the page opened as a file, with no server at all
        self.refused: set[str] = set()  # paths the server answers "not found", as one without them
        # What a subclass starts: the page's server, the browser, its protocol's
        # connection (evaluate and pump) and the log of what the page says.
        self.server: cdp.Server | None = None
        self.browser: cdp.BrowserProcess | None = None
        self.connection: Any = None
        self.page_log = None

    @classmethod
    def add_arguments(cls, ap: ArgumentParser) -> None:
        ap.add_argument("--page", default=str(Path(__file__).resolve().parents[2] / "build-web" / "page"),
                        help="the built page's folder")

    @classmethod
    def for_play(cls, args: Namespace, outdir: Path) -> "PageSession":
        return cls(Path(args.page), outdir)

    # ---- what the browser's protocol supplies ------------------------------------

    engine = "the browser"  # its name in a report

    def evaluate(self, expression: str) -> Any:
        """The value of a JavaScript expression in the page (read, as a debugger would)."""
        return self.connection.evaluate(expression)

    def pause(self, seconds: float) -> None:
        self.connection.pump(seconds)

    def describe_windows(self) -> list[tuple[int, dict]]:
        """DESCRIBE's record of each element LOOK finds, with an id that stays the
        element's while it lives."""
        raise NotImplementedError

    def capture(self, x0: int, y0: int, x1: int, y1: int) -> Image.Image:
        """A screenshot of a rectangle of the page (within it), in CSS pixels."""
        raise NotImplementedError

    def mouse(self, kind: str, x: int, y: int, buttons: int, count: int = 0) -> None:
        """A mouse event at a point of the page: "move", "press" or "release" of the left button."""
        raise NotImplementedError

    # ---- lifecycle ----------------------------------------------------------

    def start(self) -> None:
        if not (self.page_dir / "index.html").is_file():
            raise Failure(f"no page in {self.page_dir}: build it first (scripts/web --build-only)")

    def address(self, served_at: str) -> str:
        """Where the page is opened: the server's address, or the page's file."""
        return (self.page_dir.resolve() / "index.html").as_uri() if self.as_file else served_at

    def game(self) -> str:
        """What the page says of the game: "loading", "running" or "ended"."""
        return self.evaluate(GAME)

    def wait_exit(self, timeout: float = 10) -> int:
        """Waits for the page to say the game is over and to offer another; 0 then."""
        try:
            self.wait(lambda: self.game() == "ended", timeout, "the page to say the game is over", ended_ok=True)
        except Failure as e:
            raise Failure(f"the program did not end within {timeout} s") from e
        self.wait(self.again_offered, 5, "the page to offer to play again", ended_ok=True)
        self.log("the page says the game is over and offers another")
        return 0

    def again_offered(self) -> tuple[float, float, float, float] | None:
        """Where the page's "play again" is, once it is shown."""
        return self.evaluate(AGAIN)

    def serve(self, compress: bool = False) -> None:
        """The page's server on a loopback port, and the log of what the page says."""
        self.server = cdp.Server(self.page_dir, compress).__enter__()
        self.server.refused |= self.refused
        self.page_log = open(self.outdir / "page.log", "w", encoding="utf-8")

    def stop(self) -> None:
        for part in (self.connection, self.browser):
            if part is not None:
                part.close()
        if self.server is not None:
            self.server.__exit__()
        if self.page_log is not None:
            self.page_log.close()
        super().stop()

    def running(self) -> bool:
        return self.browser is not None and self.browser.running() and self.game() != "ended"

    def finish(self) -> None:
        self.check_page()

    def check_page(self) -> None:
        if self.browser is not None and not self.browser.running():
            raise Failure(f"{self.engine} ended (status {self.browser.proc.returncode})")
        if self.errors:
            raise Failure(f"the page threw: {self.errors[0]}")

    def gone(self, ended_ok: bool, proc=None) -> str | None:
        """The page threw (a failure at once), or the game is over."""
        self.check_page()
        if not ended_ok and self.game() == "ended":
            return "the game ended"
        return None

    # ---- the page's windows -------------------------------------------------

    def windows(self, viewable_only: bool = True) -> list[Window]:
        """Every window on the page, in document order. A minimized scene is not
        viewable (its client area is not shown), as under X11."""
        out = []
        for wid, info in self.describe_windows():
            w = self._window(wid, info)
            if w is not None and (w.viewable or not viewable_only):
                out.append(w)
        return out

    def _window(self, wid: int, info: dict) -> Window | None:
        if not info["shown"] or info["outer"] is None:
            return None
        ox, oy, ow, oh = info["outer"]
        viewable = info["box"] or (info["clientShown"] and info["client"] is not None and info["client"][2] > 0)
        cx, cy, cw, ch = info["client"] if viewable else (ox, oy, 0, 0)
        x, y, w, h = round(cx), round(cy), round(cw), round(ch)
        frame = (x - round(ox), round(ox + ow) - x - w, y - round(oy), round(oy + oh) - y - h)
        win = Window(wid, info["caption"] if info["caption"] is not None else "", x, y, w, h, viewable, frame,
                     frozenset({info["state"]}) if info["state"] else frozenset(),
                     "" if info["box"] else info["scene"], info["state"], tuple(info["close"] or (0, 0, 0, 0)),
                     info["prompt"], tuple(info["buttons"]), info["role"])
        if info["box"]:
            if win.title != BOX_TITLE or win.role != "alertdialog" or win.buttons != ("OK",):
                raise Failure(f"a message box is captioned {win.title!r} with role {win.role!r} and buttons "
                              f"{list(win.buttons)}, not {BOX_TITLE!r}, alertdialog and one OK")
        elif viewable and win.scene() != win.name:
            raise Failure(f"the window of {win.name} is captioned {win.title!r} with a client area of {w}x{h}: "
                          f"a player would take it for {win.scene() or 'no scene'}")
        return win

    def wait_box(self, timeout: float = 10) -> Window:
        box = super().wait_box(timeout)
        self.log(f"its prompt: {box.prompt!r}")
        return box

    # ---- screen -------------------------------------------------------------

    def grab_box(self, x0: int, y0: int, x1: int, y1: int) -> Image.Image:
        x0, y0, x1, y1 = max(x0, 0), max(y0, 0), min(x1, self.screen[0]), min(y1, self.screen[1])
        if x1 <= x0 or y1 <= y0:
            raise Failure(f"nothing of {(x0, y0, x1, y1)} is on the page")
        return self.capture(x0, y0, x1, y1)

    # ---- input --------------------------------------------------------------

    def move_to(self, x: float, y: float) -> None:
        self.pointer = (round(x), round(y))
        self.mouse("move", *self.pointer, buttons=0)

    def click(self) -> None:
        """A left click where the pointer is. A second click soon after at the same
        place is the second of a double click, as a mouse's would be."""
        now = time.monotonic()
        at, where, count = self.last_click
        count = 2 if count == 1 and now - at < 0.5 and where == self.pointer else 1
        self.last_click = (now, self.pointer, count)
        self.mouse("press", *self.pointer, buttons=1, count=count)
        self.mouse("release", *self.pointer, buttons=0, count=count)

    def drag(self, start: tuple[float, float], end: tuple[float, float], steps: int = 10) -> None:
        """Presses the left button at `start`, moves to `end` and lets go there."""
        self.move_to(*start)
        self.mouse("press", *self.pointer, buttons=1, count=1)
        (x0, y0), (x1, y1) = start, end
        for i in range(1, steps + 1):
            self.pointer = (round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps))
            self.mouse("move", *self.pointer, buttons=1)
            time.sleep(0.01)
        self.mouse("release", *self.pointer, buttons=0, count=1)
        self.last_click = (0.0, (-99, -99), 0)

    def close_window(self, win: Window) -> None:
        """Closes a window as a player does: a click on its close box."""
        x, y, w, h = win.close_box
        if w <= 0 or h <= 0:
            raise Failure(f"the window of {win.scene()} has no close box")
        self.click_at(x + w / 2, y + h / 2)
        self.wait_gone(win, 5)


class ChromiumSession(PageSession):
    """One static server, one headless chromium and the page in it, through the DevTools protocol."""

    engine = "chromium"

    def __init__(self, page_dir: Path, outdir: Path, compress: bool = False):
        super().__init__(page_dir, outdir)
        self.compress = compress
        self.page: cdp.Page | None = None

    @staticmethod
    def tools_missing() -> list[str]:
        return cdp.browser_missing()

    def start(self) -> None:
        super().start()
        self.serve(self.compress)
        self.browser = cdp.Browser(self.outdir / "chromium.log", VIEWPORT, preexec=child_setup)
        self.log(f"{self.browser.version()} on DevTools port {self.browser.port}; page served at {self.server.url}")
        self.page = self.connection = self.browser.page()
        self.page.listeners.append(self._page_event)
        for method in ("Page.enable", "Runtime.enable", "Network.enable"):
            self.page.call(method)
        # A desktop-sized page at one device pixel per CSS pixel, in a browser window that has the focus.
        self.page.call("Emulation.setDeviceMetricsOverride", width=VIEWPORT[0], height=VIEWPORT[1],
                       deviceScaleFactor=1, mobile=False)
        self.page.call("Emulation.setFocusEmulationEnabled", enabled=True)

    def start_game(self, args: list[str] | None = None, env: dict[str, str] | None = None) -> None:
        """Opens the page, which starts the game."""
        assert self.page is not None and self.server is not None
        url = self.address(self.server.url)
        self.page.call("Page.navigate", url=url)
        self.log(f"opened {url}")

    def _page_event(self, msg: dict) -> None:
        method, params = msg["method"], msg.get("params", {})
        if method == "Runtime.exceptionThrown":
            text = cdp.describe_exception(params.get("exceptionDetails", {}))
            self.errors.append(text)
            self.page_log.write(f"uncaught: {text}\n")
        elif method == "Runtime.consoleAPICalled":
            args = " ".join(str(a.get("value", a.get("description", ""))) for a in params.get("args", []))
            self.page_log.write(f"console.{params.get('type')}: {args}\n")
        self.page_log.flush()

    def describe_windows(self) -> list[tuple[int, dict]]:
        """Each element's record, and its backend node id, which lasts as long as the element."""
        assert self.page is not None
        page = self.page

        def look() -> list[tuple[int, dict]]:
            found = page.call("Runtime.evaluate", expression=LOOK, objectGroup="look")["result"]
            try:
                infos = page.call("Runtime.callFunctionOn", objectId=found["objectId"], functionDeclaration=DESCRIBE,
                                  returnByValue=True)["result"]["value"]
                props = page.call("Runtime.getProperties", objectId=found["objectId"], ownProperties=True)["result"]
                ids = {int(p["name"]): page.call("DOM.describeNode",
                                                 objectId=p["value"]["objectId"])["node"]["backendNodeId"]
                       for p in props if p["name"].isdigit()}
            finally:
                try:
                    page.call("Runtime.releaseObjectGroup", objectGroup="look")
                except cdp.DocumentGone:
                    pass  # went with its document
            return [(ids[i], info) for i, info in enumerate(infos)]

        return page.read(look)

    def capture(self, x0: int, y0: int, x1: int, y1: int) -> Image.Image:
        assert self.page is not None
        r = self.page.call("Page.captureScreenshot", format="png",
                           clip={"x": x0, "y": y0, "width": x1 - x0, "height": y1 - y0, "scale": 1})
        return Image.open(io.BytesIO(base64.b64decode(r["data"]))).convert("RGB")

    def page_size(self, width: int, height: int) -> None:
        """The page made another size, as a browser window resized."""
        assert self.page is not None
        self.page.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                       mobile=False)
        self.screen = (width, height)
        self.log(f"the page is {width}x{height}")

    def wheel(self, dy: float) -> None:
        """The mouse wheel turned where the pointer is: `dy` pixels down."""
        assert self.page is not None
        self.page.call("Input.dispatchMouseEvent", type="mouseWheel", x=self.pointer[0], y=self.pointer[1],
                       deltaX=0, deltaY=dy)

    MOUSE = {"move": "mouseMoved", "press": "mousePressed", "release": "mouseReleased"}

    def mouse(self, kind: str, x: int, y: int, buttons: int, count: int = 0) -> None:
        assert self.page is not None
        extra = {"clickCount": count} if kind != "move" else {}
        button = "none" if kind == "move" and not buttons else "left"
        self.page.call("Input.dispatchMouseEvent", type=self.MOUSE[kind], x=x, y=y, button=button, buttons=buttons,
                       **extra)

    KEYS = {"Return": ("Enter", "Enter", 13, "\r"), "Escape": ("Escape", "Escape", 27, "")}

    def key(self, name: str) -> None:
        """Presses and releases one key: Return or Escape."""
        assert self.page is not None
        key, code, vk, text = self.KEYS[name]
        self.page.call("Input.dispatchKeyEvent", type="keyDown", key=key, code=code, windowsVirtualKeyCode=vk,
                       nativeVirtualKeyCode=vk, text=text, unmodifiedText=text)
        self.page.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code, windowsVirtualKeyCode=vk,
                       nativeVirtualKeyCode=vk)

    def type_text(self, text: str, delay: float = 0.03) -> None:
        """Types text as a keyboard does, one key a character; what no key of a
        US keyboard gives is committed as an input method would."""
        assert self.page is not None
        for ch in text:
            if " " <= ch <= "~":
                vk = ord(ch.upper()) if ch.isalnum() else (32 if ch == " " else 0)
                code = f"Key{ch.upper()}" if ch.isalpha() else f"Digit{ch}" if ch.isdigit() else (
                    "Space" if ch == " " else "")
                self.page.call("Input.dispatchKeyEvent", type="keyDown", key=ch, code=code, text=ch,
                               unmodifiedText=ch, windowsVirtualKeyCode=vk)
                self.page.call("Input.dispatchKeyEvent", type="keyUp", key=ch, code=code, windowsVirtualKeyCode=vk)
            else:
                self.page.call("Input.insertText", text=ch)
            time.sleep(delay)
