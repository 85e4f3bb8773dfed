"""Runs one play of a play file in a session of its own, and reports how it went.

Every play file ends the same way: its plays in a table, and

    sys.exit(runner.main(SessionClass, PLAYS, __doc__))

The command line is the play's name, --shots (a folder; each play gets its own
below it), --assets (the pictures the screen is compared with) and whatever the
session adds (--game, --displays, --ports, --page). A failure prints what went
wrong, the windows there were and the end of the game's logs, and leaves a
screenshot of the screen beside the play's own.
"""

from __future__ import annotations

import argparse
import contextlib
import shutil
import signal
import sys
import traceback
from pathlib import Path
from typing import Callable, ContextManager

import story
from session import Failure, Session
from story import Player

Play = Callable[[Player], None]


def main(kind: type[Session], plays: dict[str, Play], description: str, *,
         player: Callable[[Session, argparse.Namespace], Player] = lambda s, _args: Player(s),
         make: Callable[[argparse.Namespace, Path], Session] | None = None,
         start_game: Callable[[Session, str], None] = lambda s, _play: s.start_game(),
         around_game: Callable[[Session, str], ContextManager] | None = None,
         relaunch: Callable[[argparse.Namespace], int | None] | None = None) -> int:
    """Runs the play named on the command line; its status.

    The hooks, all optional: `player` makes the player the play gets; `make` the
    session (the session's own for_play by default); `start_game` starts the game
    for a play; `around_game` gives a context held while the game runs, entered
    once the session has started and before the game does; `relaunch` may run the
    whole play again in another setting and return its status (None: go on here)."""
    ap = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--shots", required=True, help="folder for the screenshots; each play gets its own")
    ap.add_argument("--assets", default=str(story.ASSETS), help="the pictures the screen is compared with")
    kind.add_arguments(ap)
    ap.add_argument("play", choices=sorted(plays))
    args = ap.parse_args()
    story.ASSETS = Path(args.assets)
    if relaunch is not None:
        status = relaunch(args)
        if status is not None:
            return status

    missing = kind.tools_missing()
    if missing:
        print(f"missing tools: {', '.join(missing)} (see scripts/packages-test.txt)", file=sys.stderr)
        return 1
    outdir = Path(args.shots) / args.play
    shutil.rmtree(outdir, ignore_errors=True)
    outdir.mkdir(parents=True, exist_ok=True)  # a play run as another user may keep its folder
    s = (make or kind.for_play)(args, outdir)

    def body() -> None:
        with contextlib.ExitStack() as held:
            s.start()
            if around_game is not None:
                held.enter_context(around_game(s, args.play))
            start_game(s, args.play)
            plays[args.play](player(s, args))
            s.finish()

    if not guarded(s, args.play, body):
        print(f"screenshots and logs left in {outdir}", file=sys.stderr)
        for name in s.logs:
            f = outdir / name
            if f.exists() and f.stat().st_size:
                print(f"--- {f}:\n{f.read_text(errors='replace')[-6000:]}", file=sys.stderr)
        return 1
    s.log(f"passed; screenshots in {outdir}")
    return 0


def guarded(s: Session, what: str, body: Callable[[], None], on_failure: Callable[[], None] | None = None) -> bool:
    """Runs `body` in the session and stops the session afterwards, whatever
    happens; whether it passed. A failure is reported with the windows there were,
    and the screen is kept as failure-screen.png. CTest's time-out and Ctrl+C end
    the body as a failure does, so the desktop and the game go with it."""

    def ended_from_outside(signum, _frame):
        raise Failure(f"stopped by signal {signum}")

    signal.signal(signal.SIGTERM, ended_from_outside)
    signal.signal(signal.SIGINT, ended_from_outside)
    try:
        body()
        return True
    except Exception as e:  # noqa: BLE001 - every failure is reported the same way
        print(f"FAILED: {what}: {e}", file=sys.stderr)
        if not isinstance(e, Failure):
            traceback.print_exc()
        with contextlib.suppress(Exception):
            print(s.describe(), file=sys.stderr)
        with contextlib.suppress(Exception):
            s.save_screen("failure-screen.png")
        if on_failure is not None:
            on_failure()
        return False
    finally:
        s.stop()
