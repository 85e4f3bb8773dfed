"""The game's page measured in headless chromium, for bench/run.

  title      navigation start to the title's first drawing (the page's
             "botoron:title" mark), cache off, a fresh navigation each run
  bytes      what a compressing server sends (gzip -9) for everything the page
             fetches from its opening to the shop, and for every file of the page
             (both without the worker, whose cost is the phone's)
  phone      the same page on the emulated phone (tests/e2e/phonesession.py) with
             its CPU four times slower: navigation to the title drawn on a first
             visit over a 1.6 Mbit/s link with 150 ms of latency (a fresh origin
             each time); what the server sends in that visit until the worker
             keeps the page, manifest, icons and worker included; and, with the
             network off after that, the title opened again in its tab and from
             a blank one
  stopwatch  "スタート" clicked with real input to the display reading "10", in
             the page's own clock: the click's event time and the moment the
             display is set, both from performance.now()

Run by bench/run under Debian's Python (its PIL and websocket modules), it
prints one "name value" line a reading:

  /usr/bin/python3 bench/browser.py --page build-web/page [--runs N] [--smoke]

The stopwatch is reached by playing the story's steps in the browser
(tests/e2e/story.py over websession.py); each visit to the water level gives
three readings: after each "10" the watch is stopped late on purpose, its box
closed with Return and the watch started again, and the third miss ends the visit.
"""

from __future__ import annotations

import argparse
import gzip
import math
import sys
import tempfile
import time
from pathlib import Path

TOP = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(TOP / "tests" / "e2e"))
sys.dont_write_bytecode = True

import story  # noqa: E402
from story import FORM10_START, FORM10_STOP, Player, centre, dark_pixels, rect_px  # noqa: E402
from phonesession import PhoneSession  # noqa: E402
from websession import ChromiumSession, Failure  # noqa: E402

VERSION = ""  # the browser's, once measured

# Measurement only: stamps the presses and every text the display is given, with
# the page's clock. The display is a text box; its value is set, not its markup,
# so the setter of this one element is wrapped (and calls through unchanged); a
# MutationObserver also catches a display that is rewritten as markup.
WATCH = r"""(() => {
  const form = [...document.querySelectorAll('.form')].find(f => f.dataset.scene === 'Form10' && f.checkVisibility());
  const input = form.querySelector('[data-control="Text1"]');
  const w = window.botoronBenchWatch = {ups: [], texts: []};
  document.addEventListener('pointerup', e => w.ups.push(e.timeStamp), true);
  const seen = v => w.texts.push([String(v), performance.now()]);
  const own = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value');
  Object.defineProperty(input, 'value', {configurable: true, get() { return own.get.call(this); },
                                         set(v) { own.set.call(this, v); seen(v); }});
  new MutationObserver(() => seen(input.value ?? input.textContent)).observe(
      input, {attributes: true, attributeFilter: ['value'], characterData: true, childList: true, subtree: true});
  return input.tagName;
})()"""


def title_and_bytes(page_dir: Path, runs: int, out: Path) -> dict[str, list[float]]:
    f: dict[str, list[float]] = {"web_title_ms": [], "web_fetched_gzip_kb": [], "web_fetched_raw_kb": [],
                                 "web_fetched_wire_kb": []}
    s = ChromiumSession(page_dir, out, compress=True)
    # Without the worker, which would keep the page after the first opening (its
    # cost is in the phone's figures).
    s.refused.add("/sw.js")
    try:
        s.start()
        s.start_game()
        global VERSION
        VERSION = s.browser.version()
        page = s.page
        page.call("Network.setCacheDisabled", cacheDisabled=True)
        s.wait(lambda: s.scenes().get("Form2"), 20, "the shop (a first opening, not counted)")
        for run in range(runs):
            page.call("Page.navigate", url="about:blank")
            s.server.sent.clear()
            page.events.clear()
            s.start_game()
            at = s.wait(lambda: page.evaluate(
                "(() => { const m = performance.getEntriesByName('botoron:title'); return m.length && m[0].startTime; })()"),
                20, "the title's first drawing")
            f["web_title_ms"].append(at)
            if run > 0:
                continue
            # What the page fetches from its opening to the shop, once.
            s.wait(lambda: s.scenes().get("Form2"), 10, "the shop")
            page.pump(0.5)
            raw = sum(size for _, size, _ in s.server.sent)
            body = sum(sent for _, _, sent in s.server.sent)
            wire = sum(e["params"].get("encodedDataLength", 0) for e in page.events
                       if e["method"] == "Network.loadingFinished")
            f["web_fetched_raw_kb"].append(raw / 1024)
            f["web_fetched_gzip_kb"].append(body / 1024)
            f["web_fetched_wire_kb"].append(wire / 1024)
            f["web_fetched_files"] = [float(len(s.server.sent))]
        s.check_page()
    finally:
        s.stop()
    # local.js is for a page opened as a file: no server sends it.
    files = [p for p in page_dir.rglob("*") if p.is_file() and p.name != "local.js"]
    f["web_all_raw_kb"] = [sum(p.stat().st_size for p in files) / 1024]
    f["web_all_gzip_kb"] = [sum(len(gzip.compress(p.read_bytes(), 9, mtime=0)) for p in files) / 1024]
    f["web_all_files"] = [float(len(files))]
    return f


def stopwatch(page_dir: Path, readings: int, reading: str, out: Path) -> list[float]:
    """`readings` times: "スタート" clicked, then the time until the display reads `reading`."""
    errors: list[float] = []
    ideal = float(reading) * 1000
    for visit in range(math.ceil(readings / 3)):
        s = ChromiumSession(page_dir, out / f"visit-{visit + 1}")
        s.outdir.mkdir(parents=True, exist_ok=True)
        try:
            s.start()
            s.start_game()
            p = Player(s)
            f3 = p.enter_maze(p.title())
            p.start_maze(f3, None)
            f10 = p.dry_ice(p.cans(p.through_maze(f3)))
            if s.evaluate(WATCH) != "INPUT":
                raise Failure("the stopwatch's display is not a text box")
            for chance in (1, 2, 3):
                if len(errors) == readings:
                    break
                s.wait(lambda: dark_pixels(s.client(f10), rect_px(FORM10_START)) > 20, 5, "スタート")
                s.evaluate("botoronBenchWatch.ups.length = 0; botoronBenchWatch.texts.length = 0")
                s.move_tw(f10, *centre(FORM10_START))
                s.click()
                s.move_tw(f10, *centre(FORM10_STOP))
                # Past the reading, so the stop misses on purpose and the watch can start again.
                after = f"{float(reading) + 0.1:g}"
                w = s.wait(lambda: (w := s.evaluate("botoronBenchWatch")) and any(t == after for t, _ in w["texts"])
                           and w, float(reading) + 5, f"the display to pass {reading}", every=0.05)
                s.click()
                up = w["ups"][0]
                at = next(t for v, t in w["texts"] if v == reading)
                errors.append(at - up - ideal)
                s.close_box(s.wait_box())
        finally:
            s.stop()
    return errors


# A phone on a slow link: 1.6 Mbit/s down, 750 kbit/s up, 150 ms each way and back.
SLOW = {"offline": False, "latency": 150, "downloadThroughput": 1.6e6 / 8, "uploadThroughput": 0.75e6 / 8}
OFF = {"offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}
TITLE_MARK = "(() => { const m = performance.getEntriesByName('botoron:title'); return m.length && m[0].startTime; })()"
# The worker's copy once it controls the page: how many files it holds.
KEPT = ("(async () => { if (!navigator.serviceWorker.controller) return 0; const names = await caches.keys();"
        " if (names.length !== 1) return 0; return (await (await caches.open(names[0])).keys()).length; })()")


def phone(page_dir: Path, runs: int, out: Path) -> dict[str, list[float]]:
    """The page on the emulated phone with its CPU four times slower: first visits
    over the slow link (a fresh origin each time: no cache, no worker), what the
    server sends in one of them until the worker keeps the page, and visits with
    the network off after that."""
    f: dict[str, list[float]] = {"phone_title_ms": [], "phone_offline_title_ms": []}
    s = PhoneSession(page_dir, out / "phone", compress=True)
    s.outdir.mkdir(parents=True, exist_ok=True)
    try:
        s.start()
        page = s.page
        page.call("Emulation.setCPUThrottlingRate", rate=4)
        page.call("Network.emulateNetworkConditions", **SLOW)
        origin = s.server.url.rstrip("/")
        # First visits: everything the origin has kept (cache, worker, its copy) cleared before each.
        for run in range(runs):
            page.call("Page.navigate", url="about:blank")
            page.call("Storage.clearDataForOrigin", origin=origin, storageTypes="all")
            page.call("Network.clearBrowserCache")
            s.server.sent.clear()
            s.start_game()
            f["phone_title_ms"].append(s.wait(lambda: page.evaluate(TITLE_MARK), 30, "the title's first drawing"))
            # Each visit until the worker has kept the page, so that the next one starts from nothing again.
            kept = s.wait(lambda: page.evaluate(KEPT, await_promise=True), 60, "the worker to keep the page", every=0.2)
            if run == 0:
                f["phone_sent_kb"] = [sum(body for _, _, body in s.server.sent) / 1024]
                f["phone_sent_requests"] = [float(len(s.server.sent))]
                f["phone_kept_files"] = [float(kept)]
        # Offline: the page opened from a blank tab, and opened again in its own tab
        # (as "play again" does), where the browser keeps the page's process.
        page.call("Network.emulateNetworkConditions", **OFF)
        f["phone_offline_blank_ms"] = []
        for _ in range(runs):
            for figure in ("phone_offline_blank_ms", "phone_offline_title_ms"):
                page.pump(1.0)  # the last opening's pictures and worker settle first
                if figure == "phone_offline_blank_ms":
                    page.call("Page.navigate", url="about:blank")
                s.start_game()
                f[figure].append(s.wait(lambda: page.evaluate(TITLE_MARK), 30, "the title's first drawing, offline"))
        s.check_page()
    finally:
        s.stop()
    return f


def measure(page_dir: Path, runs: int, smoke: bool) -> dict[str, list[float]]:
    story.ASSETS = TOP / "assets"
    with tempfile.TemporaryDirectory(prefix="botoron-bench-web-") as tmp:
        out = Path(tmp)
        quiet = open(out / "log", "w")
        stdout, sys.stdout = sys.stdout, quiet  # the plays' running commentary
        try:
            t0 = time.monotonic()
            f = title_and_bytes(page_dir, runs, out)
            f.update(phone(page_dir, 2 if smoke else runs, out))
            reading = "1" if smoke else "10"
            f["web_stopwatch_err"] = stopwatch(page_dir, 1 if smoke else runs, reading, out)
            f["web_seconds"] = [time.monotonic() - t0]
        except Exception:
            quiet.flush()
            sys.stdout = stdout
            print((out / "log").read_text()[-3000:], file=sys.stderr)
            raise
        finally:
            sys.stdout = stdout
            quiet.close()
        f["web_reading"] = [float(reading)]
    return f


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--page", type=Path, required=True, help="the built page's folder")
    ap.add_argument("--runs", type=int, default=7, help="repetitions of each figure")
    ap.add_argument("--smoke", action="store_true", help="one reading of the stopwatch, to 1")
    opt = ap.parse_args()
    f = measure(opt.page, opt.runs, opt.smoke)
    print(f"browser is {VERSION}")
    for name, values in f.items():
        for v in values:
            print(f"{name} {v}")


if __name__ == "__main__":
    main()
