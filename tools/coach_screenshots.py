#!/usr/bin/env python3
"""Screenshots of the coach for a look by eye: the memory marks on a hard board against two
computer opponents, and the result screen's replay stopped at a missed chance, in every
language. Runs the game windowed under its own Xvfb and drives it; the PNGs go to OUT.

    tools/coach_screenshots.py build/debug/app/gallowind OUT
"""
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import time

LANGUAGES = {"english": "en_GB.UTF-8", "french": "fr_FR.UTF-8", "german": "de_DE.UTF-8",
             "italian": "it_IT.UTF-8", "spanish": "es_ES.UTF-8"}


class Game:
    def __init__(self, binary, display, data, args, language):
        env = dict(os.environ, DISPLAY=display, LC_ALL=LANGUAGES[language])
        self.p = subprocess.Popen([binary, "--drive", "--data-dir", data] + args,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env,
                                  stderr=subprocess.DEVNULL, text=True, bufsize=1)

    def cmd(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        answer = self.p.stdout.readline()
        if not answer:
            raise RuntimeError("the game ended at: " + line)
        return json.loads(answer)

    def close(self):
        try:
            self.cmd("quit")
        except Exception:
            pass
        self.p.wait(timeout=10)


def prepare(binary, data, language):
    """A profile that has been through the tutorial, in `language`."""
    subprocess.run([binary, "--headless", "--data-dir", data, "--run-seconds", "0"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    db = sqlite3.connect(os.path.join(data, "profile.db"))
    db.execute("insert or replace into saved_data values ('Tutorial', 1)")
    db.execute("insert or replace into saved_data values ('Language', ?)", (language,))
    db.commit()
    db.close()


def start_match(g, setup):
    g.cmd("advance 3")
    g.cmd("tap playOfflineButton")
    g.cmd("advance 1")
    for line in setup:
        g.cmd(line)
        g.cmd("advance 0.3")
    g.cmd("tap playButtonPanel")
    g.cmd("advance 4")


def sets_of(game, cards):
    sets = {}
    for cid in range(cards):
        fields = game.cmd(f"inspect {cid}(Clone)")
        text = json.dumps(fields)
        idx = int(text.split('"memoryIndex": ')[1].split(",")[0].split("}")[0])
        sets.setdefault(idx, []).append(cid)
    return sets


def marks(binary, display, out, language):
    with tempfile.TemporaryDirectory() as data:
        prepare(binary, data, language)
        g = Game(binary, display, data, [], language)
        start_match(g, ["tap kiButtons_1", "tap kiHarderButtons_1",
                        "tap kiButtons_2", "tap gameSizeButtons_2"])
        g.cmd("tap pauseButton")
        g.cmd("advance 0.3")
        g.cmd("tap pauseKIMemoryButton")
        g.cmd(f"screenshot {out}/pause-{language}.png")
        g.cmd("tap rematchButton")
        sets = sets_of(g, 24)
        # A miss of the person lets the two computers look around for a while.
        a, b = sets[0], sets[1]
        for cid in (a[0], a[1], b[0]):
            g.cmd(f"tap {cid}(Clone)")
            g.cmd("advance 0.5")
        g.cmd("advance 9")
        g.cmd(f"screenshot {out}/marks-{language}.png")
        g.cmd("tap pauseButton")
        g.cmd("advance 0.5")
        g.cmd("tap menuButton")
        g.cmd("advance 2")
        g.cmd("tap onlineButton")
        g.cmd("advance 2")
        g.cmd("tap statsButton")
        g.cmd("advance 1")
        g.cmd(f"screenshot {out}/stats-{language}.png")
        g.close()


def missed(binary, display, out, language):
    with tempfile.TemporaryDirectory() as data:
        prepare(binary, data, language)
        g = Game(binary, display, data, [], language)
        g.cmd("advance 3")
        g.cmd("tap settingsButton")
        g.cmd("advance 1")
        g.cmd(f"screenshot {out}/settings-{language}.png")
        g.cmd("tap settingsCloseButton")
        g.cmd("advance 1")
        start_match(g, ["tap gameSizeButtons_0"])
        sets = sets_of(g, 9)
        a, b, c = sets[0], sets[1], sets[2]
        turns = [(a[0], a[1], b[0]), (a[2], b[1], c[0]), (b[2], c[1], a[0]),
                 tuple(a), tuple(b), tuple(c)]
        for t in turns:
            for cid in t:
                g.cmd(f"tap {cid}(Clone)")
                g.cmd("advance 0.5")
            g.cmd("advance 1.6")
        g.cmd("advance 3")
        g.cmd(f"screenshot {out}/result-{language}.png")
        g.cmd("tap missedChancesButton")
        for _ in range(100):
            g.cmd("advance 0.1")
            if json.dumps(g.cmd("find replayContinueButton")).find('"active": true') >= 0:
                break
        g.cmd(f"screenshot {out}/missed-{language}.png")
        g.close()


def main():
    binary, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    display = ":%d" % (90 + os.getpid() % 500)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                            stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    try:
        for language in (sys.argv[3:] or LANGUAGES):
            marks(binary, display, out, language)
            missed(binary, display, out, language)
    finally:
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
