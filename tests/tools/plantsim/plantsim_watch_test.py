"""plantsim watch as an author uses it: start it on a copy of a bundled
species, save changes to the copy and see a new contact sheet each time; a
save with a mistake prints the file, the line and the reason, and the loop
goes on to the next good save.

usage: plantsim_watch_test.py PLANTSIM SPECIES.toml WORKDIR
"""
import os
import queue
import shutil
import subprocess
import sys
import threading
import time

TIMEOUT = 60  # seconds for one round, generous for a loaded machine


def main():
    plantsim, species, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    source = os.path.join(work, os.path.basename(species))
    out = os.path.join(work, "out")
    shutil.copyfile(species, source)
    with open(source, encoding="utf-8") as f:
        good = f.read()
    sheet = os.path.join(out, "contact.png")

    proc = subprocess.Popen([plantsim, "watch", source, "--out", out, "--days", "60", "--auto-care", "on",
                             "--poll", "0.05"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = queue.Queue()

    def pump():
        for line in proc.stdout:
            lines.put(line.rstrip("\n"))
        lines.put(None)

    threading.Thread(target=pump, daemon=True).start()

    def next_result():
        """The next round's line: a finished sheet or an error."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                line = lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                raise SystemExit("no round finished within %d s" % TIMEOUT)
            if line is None:
                raise SystemExit("plantsim watch ended early (exit code %s)" % proc.wait())
            print(line)
            if line.startswith("plantsim watch:") and "waiting for changes" not in line:
                return line[len("plantsim watch: "):]

    def save(text):
        # Editors often save by writing a new file and renaming it over the
        # old one; do the same.
        tmp = source + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, source)

    failures = []
    try:
        first = next_result()
        if not first.startswith(sheet + ":") or not os.path.exists(sheet):
            failures.append("first round made no sheet: " + first)
        frames = [n for n in os.listdir(out) if n.startswith("frame-") and n.endswith(".png")]
        if len(frames) < 2:
            failures.append("first round wrote %d frames" % len(frames))
        before = os.stat(sheet).st_mtime_ns

        # A change to the species: a new sheet replaces the old one.
        saved_at = time.monotonic()
        save(good + "\n# an author's note\n")
        second = next_result()
        print("new sheet %.2f s after the save" % (time.monotonic() - saved_at))
        if not second.startswith(sheet + ":") or os.stat(sheet).st_mtime_ns == before:
            failures.append("a save made no new sheet: " + second)

        # A mistake on line 3: the file, the line and the reason.
        broken = good.split("\n")
        broken.insert(2, "this line = is [not toml")
        save("\n".join(broken))
        third = next_result()
        expected = source + ":3: "
        if not third.startswith(expected) or len(third) <= len(expected):
            failures.append("a compile error should read '%sREASON', got: %s" % (expected, third))
        if os.path.exists(sheet + ".part"):
            failures.append("a half-written sheet was left behind")

        # The loop goes on: the next good save makes a sheet again.
        save(good)
        fourth = next_result()
        if not fourth.startswith(sheet + ":"):
            failures.append("after a compile error the next save made no sheet: " + fourth)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
