#!/usr/bin/env python3
"""The browser plays (web.py) in headless Firefox, through WebDriver BiDi
(firefoxsession.py): the same story, the same checks of what the page promises,
in a second engine.

    firefox.py --page build-web/page --shots build/e2e-firefox-shots PLAY

PLAY is one of the plays of web.py: title, maze, wall, story, caught, small, file.
"""

from __future__ import annotations

import sys

sys.dont_write_bytecode = True  # keep the source tree clean of __pycache__
import runner
from firefoxsession import FirefoxSession
from web import PLAYS, WebPlayer, made_for

if __name__ == "__main__":
    sys.exit(runner.main(FirefoxSession, PLAYS, __doc__, player=lambda s, _args: WebPlayer(s),
                         make=lambda args, outdir: made_for(args.play, FirefoxSession.for_play(args, outdir))))
