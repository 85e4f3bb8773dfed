#!/usr/bin/env python3
"""The story as a blind player hears it: Orca itself, on the play's own session
and accessibility buses (bus.py), under Xvfb and openbox, in the Japanese locale.
What Orca says goes through speech-dispatcher to an output module of ours
(transcript.py) that writes it down instead of sounding it, taking as long over
each utterance as a voice would, so that what Orca cuts short is cut here too.

hearing  The title, the shop, the maze with a wall touched and its box, the maze
         again to the goal and its two boxes, the right can and its three boxes,
         the dry ice left alone until it calls the police, the police car, the
         station and the letter typed. What is said is checked:
         - each box: the game's title and its prompt, each said once, the prompt
           to its end before the box is answered;
         - each scene as it comes: its name (the untitled maze by what it is),
           then the labels in sight, in reading order, once;
         - the letter's box said with its label, 反省文, and what was typed in it
           read back from the accessibility bus; "ok" ends the program.

The player listens as a blind player does: it waits for what a step should say
before it takes the next (with a time-out), answers boxes with Return and goes
through the scenes with Tab and Enter where the keyboard reaches. The maze's
walls, its goal and the right can are found with the pointer, as only a sighted
player can.

    screenreader.py --game build/botoron --assets assets --shots build/e2e-shots hearing

With BOTORON_E2E_ORCA_DEBUG=1 Orca writes its own account beside the transcript
(orca-debug.out; it slows Orca down). Needs orca and speech-dispatcher (and what the other plays need); run as root it
plays as the user nobody, as the input-method plays do.
"""

from __future__ import annotations

import contextlib
import json
import os
import re
import shutil
import sys
import time
import unicodedata
from dataclasses import dataclass
from pathlib import Path

sys.dont_write_bytecode = True  # keep the source tree clean of __pycache__
import bus
import runner
import story
from atspi import Reader, find
from session import BOX_TITLE, Failure, Window, stop_process
from story import FORM7_START, MAZE_WAY, Player, centre
from xsession import XSession

HERE = Path(__file__).resolve().parent
# Seconds a character takes to say: about a Japanese voice at Orca's usual rate.
PACE = 0.08
# How long Orca may take to say what a step should make it say, on a busy machine.
HEARING_TIME = 20

# What each scene says as it comes: its name, then the labels in sight, in order.
INTRODUCTIONS = {
    "Form1": ("Form1", ["ボトロンゲーム　　2001", "プログラム作成：森野　光　　　　　　　　絵：川辺大地"]),
    "Form2": ("Form2", ["ドライアイスを手にいれるのには、ドライアイスボックスから、ドライアイスを持って"
                        "こなければいけません。進入します。"]),
    "Form3": ("線の迷路", ["線をよけて進んでください。ばれてもいいのは、3回までです。"]),
    "Form5": ("Form5", ["このごみ箱の中に1つだけペットボトルがはいっています。3回であててください。"]),
    "Form7": ("Form7", ["ドライアイスくだきです。5秒内にボタンを、20回おしてください。"]),
    "Form6": ("Form6", ["やベー！ボトロン作戦がばれてしもうた！あ！警察だ！やべー！あ！大槻のくるまだー！"]),
    "Form8": ("Form8", ["反省文を書きなさい！！！！！！！！！！！！！"]),
    "Form9": ("Form9", []),
}
LETTER_LABEL = "反省文"
LETTER = "gomen nasai"


def plain(text: str) -> str:
    """A text as compared with what was said: Orca writes full-width signs and blanks
    in their plain forms and ends an utterance with a full stop."""
    text = re.sub(r"\s+", " ", unicodedata.normalize("NFKC", text)).strip()
    return text[:-1] if text.endswith(".") else text


@dataclass
class Utterance:
    t: float
    text: str        # as compared (plain)
    said: str        # as written down
    whole: bool | None = None  # said to its end; False: cut short; None: still being said
    done: float = 0.0          # when it ended or was cut


class Ears:
    """What the transcript says has been said, read as often as asked."""

    def __init__(self, path: Path):
        self.path = path

    def heard(self) -> list[Utterance]:
        out: list[Utterance] = []
        if not self.path.exists():
            return out
        saying: dict[str, Utterance] = {}
        for line in self.path.read_text(encoding="utf-8").splitlines():
            try:
                e = json.loads(line)
            except ValueError:
                continue  # a line still being written
            if "say" in e:
                u = Utterance(e["t"], plain(e["say"]), e["say"])
                out.append(u)
                saying[e["say"]] = u
            elif "end" in e or "cut" in e:
                u = saying.pop(e.get("end", e.get("cut")), None)
                if u is not None:
                    u.whole, u.done = "end" in e, e["t"]
        return out

    def since(self, t: float) -> list[Utterance]:
        return [u for u in self.heard() if u.t >= t]

    def show(self, utterances: list[Utterance]) -> str:
        marks = {True: "", False: "  (cut short)", None: "  (being said)"}
        return "\n".join(f"    {u.said!r}{marks[u.whole]}" for u in utterances) or "    (nothing)"


@contextlib.contextmanager
def screen_reader(s: XSession, play_name: str):
    """The accessibility bus, speech-dispatcher with the transcript as its only voice,
    and Orca, up and talking before the game starts."""
    for tool in ("orca", "speech-dispatcher"):
        if shutil.which(tool) is None:
            raise Failure(f"{tool} is not installed (see scripts/packages-test.txt)")
    bus.start_accessibility_bus(s.env)
    # Qt turns its accessibility on by itself once a screen reader runs.
    s.env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
    s.env.update(LC_ALL="ja_JP.UTF-8", LANG="ja_JP.UTF-8")
    spoken = s.outdir / "spoken.jsonl"
    speechd = Path(s.env["XDG_CONFIG_HOME"]) / "speech-dispatcher"
    speechd.mkdir(parents=True, exist_ok=True)
    (speechd / "transcript.conf").write_text(f'Transcript "{spoken}"\nPace {PACE}\n')
    (speechd / "speechd.conf").write_text(
        f'AddModule "transcript" "{HERE / "transcript.py"}" "{speechd / "transcript.conf"}"\n'
        'DefaultModule transcript\nLanguageDefaultModule "ja" "transcript"\n'
        f'LogDir "{s.outdir}"\nTimeout 5\n')
    prefs = Path(s.tmp) / "orca"
    prefs.mkdir()
    # speech-dispatcher leaves Orca's process group as it starts: it is found by this mark.
    mark = f"BOTORON_E2E_SPEECH={s.tmp}"
    env = dict(s.env, BOTORON_E2E_SPEECH=s.tmp)
    args = ["orca", "--replace", "-u", str(prefs)]
    if os.environ.get("BOTORON_E2E_ORCA_DEBUG"):
        args += ["--debug-file", str(s.outdir / "orca-debug.out")]  # all it does, at length
    orca = s.spawn(args, "orca.log", env)
    s.ears = Ears(spoken)
    try:
        # Its greeting, said to the end: Orca listens to the bus from then on.
        greeting = s.wait(lambda: next((u for u in s.ears.heard() if u.whole), None), 60,
                          "Orca to say it is on")
        s.log(f"Orca is on: it said {greeting.said!r}")
        s.listening_since = time.time()
        yield
    finally:
        stop_process(orca)
        bus.end_started_with(mark)


class Listener(Player):
    """A player who cannot see: keys where the keyboard reaches, and an ear on Orca."""

    def __init__(self, s: XSession):
        super().__init__(s)
        self.ears: Ears = s.ears
        self.t: float = s.listening_since  # when the last step began
        self.boxes: list[str] = []

    def act(self, what: str, *xdotool: str) -> None:
        """A step of the player's: what is said from now on is its answer."""
        self.t = time.time()
        self.s.log(f"{what}")
        if xdotool:
            self.s.xdotool(*xdotool)

    def key(self, name: str) -> None:
        """A key pressed and released as a hand does, about a tenth of a second down,
        once Orca has finished speaking: a player listens to the end, and a key that
        Orca takes in late (on a busy machine) cuts short whatever it says then."""
        def quiet():
            heard = self.ears.heard()
            return not heard or (heard[-1].whole is not None and time.time() - heard[-1].done > 0.3)

        self.s.wait(quiet, HEARING_TIME, "Orca to finish speaking", every=0.1)
        self.act(f"presses {name}", "keydown", name, "sleep", "0.1", "keyup", name)

    def hear(self, what: str, pred, whole: bool = True) -> Utterance:
        """Waits until something said since the last step matches (and, with `whole`,
        has been said to its end)."""
        def found():
            u = next((u for u in self.ears.since(self.t) if pred(u)), None)
            if u is None or (whole and u.whole is None):
                return None
            return u

        try:
            u = self.s.wait(found, HEARING_TIME, what, every=0.1)
        except Failure:
            raise Failure(f"Orca did not say {what}; since the last step it said:\n"
                          f"{self.ears.show(self.ears.since(self.t))}") from None
        if whole and not u.whole:
            raise Failure(f"{what} was cut short:\n{self.ears.show(self.ears.since(self.t))}")
        return u

    def said_once(self, what: str, text: str, heard: list[Utterance]) -> None:
        n = sum(plain(text) in u.text for u in heard)
        if n != 1:
            raise Failure(f"{what} ({text!r}) was said {n} times, not once:\n{self.ears.show(heard)}")

    def arrive(self, scene: str, win: Window | None = None) -> Window:
        """A scene comes: its name, then its labels, in order, once each."""
        name, lines = INTRODUCTIONS[scene]
        win = win or self.s.wait_scene(scene, 10)
        last = plain(lines[-1]) if lines else plain(name)
        self.hear(f"{scene}'s introduction", lambda u: last in u.text, whole=scene != "Form1")
        self.check_introduction(scene, self.ears.since(self.t))
        return win

    def check_introduction(self, scene: str, heard: list[Utterance]) -> None:
        name, lines = INTRODUCTIONS[scene]
        named = [u for u in heard if u.text.startswith(plain(name) + " ")]
        if len(named) != 1:
            raise Failure(f"{scene} was named {len(named)} times as it came, not once:\n{self.ears.show(heard)}")
        said = " ".join(u.text for u in heard[heard.index(named[0]):])
        at = 0
        for line in lines:
            self.said_once(f"{scene}'s label", line, heard)
            found = said.find(plain(line), at)
            if found < 0:
                raise Failure(f"{scene}'s labels were not said in reading order:\n{self.ears.show(heard)}")
            at = found
        self.s.log(f"{scene} introduced itself: {' / '.join(u.said for u in heard[heard.index(named[0]):])!r}")

    def answer_box(self, prompt: str) -> None:
        """A box has been opened by the last step: its title and prompt are said once,
        the prompt to its end; Return answers it."""
        s = self.s
        b = s.wait_box(10)
        self.hear(f"the box's prompt {prompt!r}", lambda u: u.text == plain(prompt))
        heard = self.ears.since(self.t)
        self.said_once("the box's title", BOX_TITLE, heard)
        self.said_once("the box's prompt", prompt, heard)
        self.boxes.append(prompt)
        s.log(f"heard the box: {' / '.join(u.said for u in heard)!r}")
        if s.active_id() != b.id:
            raise Failure(f"the box {prompt!r} does not have the keyboard")
        self.key("Return")
        s.wait_gone(b, 5)

    def tab_to(self, caption: str) -> None:
        """Tab until the button is said: the keyboard's focus is on it. (Orca echoes
        the key itself first.)"""
        for _ in range(4):
            self.key("Tab")
            reached = self.hear("where Tab went", lambda u: u.text != "tab", whole=False)
            if reached.text.startswith(plain(caption) + " "):
                return
        raise Failure(f"Tab never reached the button {caption}:\n{self.ears.show(self.ears.since(self.t))}")


def play_hearing(p: Player) -> None:
    lp = Listener(p.s)
    s = lp.s
    s.log(f"every utterance goes to {s.ears.path}")

    # The title, for its three seconds: the credits may be cut short as the shop comes.
    lp.arrive("Form1")
    f2 = lp.arrive("Form2", s.wait_scene("Form2", 10))
    lp.hear("the shop's picture", lambda u: u.text.startswith(plain("ドライアイスのお店")))

    # Into the maze by the keyboard; 開始 has the focus there, Enter starts it.
    lp.tab_to("進入！！")
    lp.key("Return")
    f3 = lp.arrive("Form3")
    s.wait_gone(f2, 5)
    lp.hear("開始 with the focus", lambda u: u.text.startswith("開始 "))
    lp.key("Return")
    s.wait(lambda: lp.walls_shown(s.client(f3)), 5, "the walls and the goal to show")
    lp.act("touches a wall")
    lp.touch_wall(f3)
    lp.answer_box("見つかりました")
    f3 = lp.arrive("Form3", s.wait_scene("Form3", 10, other_than=f3.id))
    lp.hear("開始 with the focus", lambda u: u.text.startswith("開始 "))
    lp.key("Return")
    s.wait(lambda: lp.walls_shown(s.client(f3)), 5, "the walls and the goal to show")
    lp.act("moves through the maze to the goal")
    s.walk(f3, MAZE_WAY, step=3)
    lp.answer_box("ゲン：よくやった！つぎは、ペットボトルを探しにいくぞ！")
    lp.answer_box("みんな：おうーーーーーーーーー")

    # The cans: the right one is found by sight.
    f5 = lp.arrive("Form5")
    lp.act("clicks the right can")
    s.click_tw(f5, *lp.right_can(f5))
    lp.answer_box("ん？なんかペットボトルらしきものが・・・・・")
    lp.answer_box("ア！ペットボトルだ！！")
    lp.answer_box("ゲン：よくやった！")
    f7 = lp.arrive("Form7")

    # The dry ice started and left alone: the police.
    lp.act("clicks スタート and waits")
    s.click_tw(f7, *centre(FORM7_START))
    lp.answer_box("やばい！作戦がばれた")
    lp.arrive("Form6")
    lp.tab_to("▼")
    lp.key("Return")
    lp.arrive("Form8")
    lp.tab_to("わかりました")
    lp.key("Return")
    lp.arrive("Form9")

    # The letter: its box is said by its label, then the typing.
    letter = lp.hear("the letter's box by its label",
                     lambda u: u.text.startswith(LETTER_LABEL + " ") and u.text != plain(LETTER_LABEL))
    s.log(f"the letter's box is said as {letter.said!r}")
    r = Reader(s.proc.pid)
    lp.act(f"types {LETTER!r}")
    s.type_text(LETTER, delay=0.08)

    def letter_text():
        frame = next((w for w in r.windows() if w.role == "frame" and w.name == "Form9"), None)
        box = find([frame], lambda n: n.role == "text") if frame else None
        return box.text if box else None

    got = r.wait(lambda: letter_text() == LETTER and letter_text(), 10, f"the letter to read {LETTER!r}")
    s.log(f"the letter reads {got!r} on the accessibility bus")
    lp.tab_to("ok")
    lp.key("Return")
    story.expect_exit(s)

    # Every prompt, over the whole play, as often as its box came.
    everything = lp.ears.heard()
    for prompt in dict.fromkeys(lp.boxes):
        said = sum(u.text == plain(prompt) for u in everything)
        if said != lp.boxes.count(prompt):
            raise Failure(f"{prompt!r} was said {said} times in all for {lp.boxes.count(prompt)} boxes")
    s.log(f"{len(lp.boxes)} boxes, each heard once: {lp.boxes}")


PLAYS = {"hearing": play_hearing}


def relaunch(args):
    return bus.relaunch(args, unprivileged=True)


if __name__ == "__main__":
    sys.exit(runner.main(XSession, PLAYS, __doc__, relaunch=relaunch, around_game=screen_reader))
