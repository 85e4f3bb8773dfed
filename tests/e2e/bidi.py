"""Headless Firefox and a small client of WebDriver BiDi, the browsers' common
automation protocol, for the browser plays in a second engine.

Firefox (Debian's firefox-esr) runs headless with a fresh profile of its own and
opens its BiDi port on a free loopback port; the client speaks to it over one
WebSocket with the same client library as the DevTools plays (python3-websocket):
commands answered in order, events kept for whoever asks for them.
"""

from __future__ import annotations

import json
import math
import shutil
import subprocess
import tempfile
import time
from pathlib import Path
from typing import Any, Callable

import cdp
from cdp import ProtocolError, websocket

# What Firefox answers about a document that a navigation threw away meanwhile.
_GONE = ("no such frame", "no such handle", "no such node", "no such script", "invalid argument: Expected \"this\"")

# A quiet profile: no first-run pages, updates or reports; the page's sound muted.
PREFS = {
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.aboutwelcome.enabled": False,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "media.volume_scale": "0.0",
    # Timers run at full speed in a page that nothing seems to watch.
    "dom.min_background_timeout_value": 4,
    "dom.timeout.enable_budget_timer_throttling": False,
}


class Firefox(cdp.BrowserProcess):
    """One headless Firefox with a fresh profile, and its BiDi port."""

    def __init__(self, log: Path, size: tuple[int, int] = (1280, 1024), preexec: Callable | None = None):
        exe = shutil.which("firefox-esr") or shutil.which("firefox")
        if exe is None:
            raise ProtocolError("firefox-esr is missing (see scripts/packages-test.txt)")
        self.profile = tempfile.mkdtemp(prefix="botoron-firefox-")
        with open(Path(self.profile) / "user.js", "w", encoding="utf-8") as f:
            for name, value in PREFS.items():
                f.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        self.log = open(log, "wb")
        args = [exe, "--headless", "--no-remote", "--profile", self.profile, "--remote-debugging-port", "0",
                f"--width={size[0]}", f"--height={size[1]}", "about:blank"]
        env = cdp.env_without_display()
        env["MOZ_HEADLESS"] = "1"
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT,
                                     env=env, preexec_fn=preexec)
        # Firefox writes where it listens into the profile once the port is open.
        where = Path(self.profile) / "WebDriverBiDiServer.json"
        deadline = time.monotonic() + 60
        while True:
            try:
                self.port = int(json.loads(where.read_text())["ws_port"])
                break
            except (OSError, ValueError, KeyError):
                pass
            if self.proc.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise ProtocolError(f"firefox did not open its BiDi port (see {log})")
            time.sleep(0.1)

    def session(self) -> "Session":
        return Session(f"ws://127.0.0.1:{self.port}/session")



class Session(cdp.Connection):
    """A BiDi session on one browser, and its first top-level browsing context."""

    gone = _GONE

    def __init__(self, url: str):
        super().__init__(url)
        self.capabilities = self.call("session.new", capabilities={})["capabilities"]
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]

    @property
    def version(self) -> str:
        return f"{self.capabilities.get('browserName', '')} {self.capabilities.get('browserVersion', '')}".strip()

    def error_of(self, answer: dict) -> str | None:
        return f"{answer.get('error', '')}: {answer.get('message', '')}" if answer.get("type") == "error" else None

    def is_event(self, msg: dict) -> bool:
        return msg.get("type") == "event"

    def _result(self, r: dict) -> Any:
        if r.get("type") == "exception":
            details = r.get("exceptionDetails", {})
            text = details.get("text") or str(value_of(details.get("exception", {})))
            raise ProtocolError(f"evaluating in the page failed: {text[:400]}")
        return r.get("result", {})

    def evaluate(self, expression: str, await_promise: bool = False) -> Any:
        """The value of a JavaScript expression in the page, as plain Python values."""
        return value_of(self.read(lambda: self._result(self.call(
            "script.evaluate", expression=expression, target={"context": self.context}, awaitPromise=await_promise,
            resultOwnership="none"))))

    def call_function(self, declaration: str, this: dict | None = None, await_promise: bool = False) -> dict:
        """A function called in the page; its result as BiDi serialises it (nodes with their shared ids)."""
        params: dict[str, Any] = {"functionDeclaration": declaration, "target": {"context": self.context},
                                  "awaitPromise": await_promise, "resultOwnership": "none"}
        if this is not None:
            params["this"] = this
        return self.read(lambda: self._result(self.call("script.callFunction", **params)))

    def navigate(self, url: str, wait: str = "none") -> None:
        self.call("browsingContext.navigate", context=self.context, url=url, wait=wait)

    def actions(self, *sources: dict) -> None:
        """One tick list of input sources (pointer, key), performed as a user would."""
        self.call("input.performActions", context=self.context, actions=list(sources))

    def close(self) -> None:
        try:
            self.call("session.end")
        except ProtocolError:
            pass
        super().close()


def value_of(v: dict) -> Any:
    """A BiDi RemoteValue as a plain Python value (a node as its shared id)."""
    kind = v.get("type")
    value = v.get("value")
    if kind in ("undefined", "null"):
        return None
    if kind == "number":
        if isinstance(value, str):
            return {"NaN": math.nan, "-0": -0.0, "Infinity": math.inf, "-Infinity": -math.inf}[value]
        return value
    if kind in ("string", "boolean"):
        return value
    if kind == "bigint":
        return int(value)
    if kind in ("array", "set"):
        return [value_of(x) for x in value or []]
    if kind in ("object", "map"):
        out = {}
        for key, item in value or []:
            out[key if isinstance(key, str) else str(value_of(key))] = value_of(item)
        return out
    if kind == "node":
        return v.get("sharedId")
    return value


def firefox_missing() -> list[str]:
    missing = [] if (shutil.which("firefox-esr") or shutil.which("firefox")) else ["firefox-esr"]
    if websocket is None:
        missing.append("python3-websocket")
    return missing
