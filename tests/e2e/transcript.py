#!/usr/bin/python3
"""A speech-dispatcher output module that says nothing aloud and writes down what
it is asked to say: the screen-reader play's ears.

speech-dispatcher starts it with the path of its configuration file and talks to
it over stdin and stdout (the protocol of its output modules: INIT, SET, AUDIO,
SPEAK ... QUIT). Each utterance goes to the transcript named in that file as one
JSON line. It takes as long to "say" as a voice would (`Pace` seconds a
character), so that what the screen reader cuts short is cut here too:

    {"t": 12.31, "say": "ボトロンゲーム2001 警告"}      asked to say
    {"t": 13.42, "end": "ボトロンゲーム2001 警告"}      said to its end
    {"t": 13.50, "cut": "...", "heard": 0.4}           stopped part way (the share heard)

The configuration file holds `Transcript PATH` and optionally `Pace SECONDS`.
"""

from __future__ import annotations

import html
import json
import re
import sys
import threading
import time
from pathlib import Path

MARKUP = re.compile(r"<[^>]*>")


class Voice:
    def __init__(self, transcript: Path, pace: float):
        self.out = transcript.open("a", encoding="utf-8")
        self.pace = pace
        self.lock = threading.Lock()
        self.saying: tuple[str, float, float, threading.Timer] | None = None  # text, start, length, timer

    def reply(self, *lines: str) -> None:
        with self.lock:
            sys.stdout.write("".join(line + "\n" for line in lines))
            sys.stdout.flush()

    def note(self, **entry) -> None:
        with self.lock:
            self.out.write(json.dumps({"t": round(time.time(), 3), **entry}, ensure_ascii=False) + "\n")
            self.out.flush()

    def say(self, text: str) -> None:
        length = self.pace * len(text)
        timer = threading.Timer(length, self.finish, args=(text,))
        with self.lock:
            self.saying = (text, time.monotonic(), length, timer)
        self.note(say=text)
        self.reply("701 BEGIN")
        timer.start()

    def finish(self, text: str) -> None:
        with self.lock:
            if self.saying is None or self.saying[0] != text:
                return
            self.saying = None
        self.note(end=text)
        self.reply("702 END")

    def stop(self) -> None:
        with self.lock:
            saying, self.saying = self.saying, None
        if saying is None:
            return
        text, start, length, timer = saying
        timer.cancel()
        heard = min(1.0, (time.monotonic() - start) / length) if length else 1.0
        self.note(cut=text, heard=round(heard, 2))
        self.reply("703 STOP")


def settings(path: str) -> dict[str, str]:
    out = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        key, _, value = line.strip().partition(" ")
        if key and not key.startswith("#"):
            out[key.lower()] = value.strip().strip('"')
    return out


def block(stdin) -> list[str]:
    """The lines of a multi-line command, up to the lone "."."""
    lines = []
    for line in stdin:
        if line == ".\n":
            break
        lines.append(line[1:] if line.startswith("..") else line)
    return lines


def main() -> int:
    conf = settings(sys.argv[1])
    stdin = sys.stdin
    if stdin.readline() != "INIT\n":
        return 3
    voice = Voice(Path(conf["transcript"]), float(conf.get("pace", "0.08")))
    voice.reply("299-transcript: writing what is said", "299 OK LOADED SUCCESSFULLY")
    for line in stdin:
        command = line.rstrip("\n")
        if command in ("SPEAK", "CHAR", "KEY", "SOUND_ICON"):
            voice.reply("202 OK RECEIVING MESSAGE")
            text = html.unescape(MARKUP.sub("", "".join(block(stdin)))).strip()
            voice.reply("200 OK SPEAKING")
            if command == "SOUND_ICON" or not text:
                voice.reply("701 BEGIN", "702 END")
            else:
                voice.say(text)
        elif command in ("STOP", "PAUSE"):
            voice.stop()
        elif command in ("SET", "AUDIO", "LOGLEVEL"):
            kind = "" if command == "SET" else command + " "
            voice.reply(f"207 OK RECEIVING {kind}SETTINGS")
            block(stdin)
            voice.reply({"SET": "203 OK SETTINGS RECEIVED", "AUDIO": "203 OK AUDIO INITIALIZED",
                         "LOGLEVEL": "203 OK LOGLEVEL SET"}[command])
        elif command == "LIST VOICES":
            voice.reply("200-transcript\tja\tnone", "200 OK VOICE LIST SENT")
        elif command.startswith("DEBUG"):
            voice.reply(f"200 OK DEBUGGING {'ON' if ' ON' in command else 'OFF'}")
        elif command == "QUIT":
            voice.stop()
            voice.reply("210 OK QUIT")
            return 0
        else:
            voice.reply("300 ERR UNKNOWN COMMAND")
    voice.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
