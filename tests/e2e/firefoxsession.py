"""The page in headless Firefox, through WebDriver BiDi: the browser plays in a
second engine, so that a fault of the page that one engine forgives shows.

What it does is the page session's (websession.PageSession): the windows read from
the page, input through the browser's own input path. Here the page is served as
for chromium (cdp.Server), Firefox runs headless with a fresh profile (bidi.py),
and BiDi carries the rest: script.evaluate and script.callFunction read the
page (an element's shared id names its window while it lives),
browsingContext.captureScreenshot shows it, and input.performActions moves,
presses and releases the mouse and types keys, as a player's devices would.
"""

from __future__ import annotations

import base64
import io
from pathlib import Path

from PIL import Image

import bidi
from session import child_setup
from websession import DESCRIBE, LOOK, VIEWPORT, PageSession

KEYS = {"Return": "\ue007", "Escape": "\ue00c"}


class FirefoxSession(PageSession):
    """One static server, one headless Firefox and the page in it, through WebDriver BiDi."""

    logs = ("page.log", "firefox.log")
    engine = "firefox"

    def __init__(self, page_dir: Path, outdir: Path):
        super().__init__(page_dir, outdir)
        self.bidi: bidi.Session | None = None

    @staticmethod
    def tools_missing() -> list[str]:
        return bidi.firefox_missing()

    def start(self) -> None:
        super().start()
        self.serve()
        self.browser = bidi.Firefox(self.outdir / "firefox.log", VIEWPORT, preexec=child_setup)
        self.bidi = self.connection = self.browser.session()
        self.log(f"{self.bidi.version} on BiDi port {self.browser.port}; page served at {self.server.url}")
        self.bidi.listeners.append(self._page_event)
        self.bidi.call("session.subscribe", events=["log.entryAdded"])
        # A desktop-sized page at one device pixel per CSS pixel.
        self.bidi.call("browsingContext.setViewport", context=self.bidi.context,
                       viewport={"width": VIEWPORT[0], "height": VIEWPORT[1]}, devicePixelRatio=1)

    def start_game(self, args: list[str] | None = None, env: dict[str, str] | None = None) -> None:
        """Opens the page, which starts the game."""
        assert self.bidi is not None and self.server is not None
        url = self.address(self.server.url)
        self.bidi.navigate(url, wait="interactive")
        self.log(f"opened {url}")

    def _page_event(self, msg: dict) -> None:
        if msg.get("method") != "log.entryAdded":
            return
        entry = msg.get("params", {})
        text = entry.get("text") or ""
        if entry.get("type") == "javascript" and entry.get("level") == "error":
            self.errors.append(text)
            self.page_log.write(f"uncaught: {text}\n")
        else:
            self.page_log.write(f"console.{entry.get('method', entry.get('level'))}: {text}\n")
        self.page_log.flush()

    def describe_windows(self) -> list[tuple[int, dict]]:
        """Each element's record, and its shared id, which lasts as long as the element."""
        assert self.bidi is not None
        r = self.bidi.call_function(f"function () {{ const found = {LOOK}; return [found, ({DESCRIBE}).call(found)]; }}")
        nodes, infos = r["value"]
        return list(zip([n.get("sharedId") for n in nodes["value"]], bidi.value_of(infos)))

    def capture(self, x0: int, y0: int, x1: int, y1: int) -> Image.Image:
        assert self.bidi is not None
        r = self.bidi.call("browsingContext.captureScreenshot", context=self.bidi.context, origin="viewport",
                           clip={"type": "box", "x": x0, "y": y0, "width": x1 - x0, "height": y1 - y0})
        return Image.open(io.BytesIO(base64.b64decode(r["data"]))).convert("RGB")

    def page_size(self, width: int, height: int) -> None:
        """The page made another size, as a browser window resized."""
        assert self.bidi is not None
        self.bidi.call("browsingContext.setViewport", context=self.bidi.context,
                       viewport={"width": width, "height": height}, devicePixelRatio=1)
        self.screen = (width, height)
        self.log(f"the page is {width}x{height}")

    def wheel(self, dy: float) -> None:
        """The mouse wheel turned where the pointer is: `dy` pixels down."""
        assert self.bidi is not None
        self.bidi.actions({"type": "wheel", "id": "wheel", "actions": [
            {"type": "scroll", "x": self.pointer[0], "y": self.pointer[1], "deltaX": 0, "deltaY": round(dy),
             "origin": "viewport"}]})

    def mouse(self, kind: str, x: int, y: int, buttons: int, count: int = 0) -> None:
        assert self.bidi is not None
        steps: list[dict] = [{"type": "pointerMove", "x": round(x), "y": round(y), "origin": "viewport"}]
        if kind == "press":
            steps.append({"type": "pointerDown", "button": 0})
        elif kind == "release":
            steps.append({"type": "pointerUp", "button": 0})
        self.bidi.actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                           "actions": steps})

    def key(self, name: str) -> None:
        """Presses and releases one key: Return or Escape."""
        self._keys([KEYS[name]])

    def type_text(self, text: str, delay: float = 0.03) -> None:
        """Types text one key a character, as a keyboard (or, beyond its keys, an input method) gives it."""
        for ch in text:
            self._keys([ch])
            self.pause(delay)

    def _keys(self, values: list[str]) -> None:
        assert self.bidi is not None
        steps = []
        for v in values:
            steps += [{"type": "keyDown", "value": v}, {"type": "keyUp", "value": v}]
        self.bidi.actions({"type": "key", "id": "keyboard", "actions": steps})
