#!/usr/bin/env python3
# scripts/run's keeping of the main INI's last source: a --fanuc or --fanucom start makes the emulated
# control the last source for that start, and the next start without them brings back what was
# there, on real INI files in a temporary folder.
import os
import subprocess
import sys
import tempfile

HELPER = sys.argv[1]
SHIPPED = "[source]\nNC File=1\nFanuc 21i=4\n\n[last source]\n; The program source selected at start.\nlast source=1\n"
failures = []


def ini_text(last):
    body = "[Default Settings]\nActive Machine=WRENBENCH\n\n"
    if last is not None:
        body += "[last source]\nlast source=" + last + "\n\n"
    return body + "[Button Map]\n0=79,80\n"


def last_source(path):
    section = open(path, encoding="utf-8").read().split("[last source]")
    if len(section) < 2:
        return None
    for line in section[1].splitlines():
        if line.startswith("last source="):
            return line.split("=", 1)[1]
    return None


def run(folder, ini, fanuc, number="4"):
    subprocess.run([HELPER, ini, fanuc, number, os.path.join(folder, "state"), os.path.join(folder, "shipped.ini")],
                   check=True)


def check(name, got, wanted):
    if got != wanted:
        failures.append("%s: last source %r, wanted %r" % (name, got, wanted))


# (name, last source before, starts as (fanuc flag, number), source chosen in the program before its
# exit or None, last source wanted after the plain start at the end)
cases = [
    ("the fast editor comes back after --fanuc", "2", [("1", "4")], None, "2"),
    ("the NC file source comes back after --fanucom", "1", [("1", "9")], None, "1"),
    ("two --fanuc starts keep the first source", "13", [("1", "4"), ("1", "9")], None, "13"),
    ("a source chosen during the emulated run stands", "1", [("1", "4")], "12", "12"),
    ("a 4 left by an earlier script goes back to the shipped source", "4", [], None, "1"),
    ("an INI without the key gets the shipped source", None, [("1", "4")], None, "1"),
    ("a plain start leaves a chosen source alone", "12", [], None, "12"),
]
for name, before, starts, chosen, wanted in cases:
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "shipped.ini"), "w", encoding="utf-8") as f:
            f.write(SHIPPED)
        ini = os.path.join(folder, "Cutvane6.INI")
        with open(ini, "w", encoding="utf-8") as f:
            f.write(ini_text(before))
        for fanuc, number in starts:
            run(folder, ini, fanuc, number)
            check(name + " (during the emulated start)", last_source(ini), number)
        if chosen is not None:
            text = open(ini, encoding="utf-8").read().replace("last source=" + starts[-1][1], "last source=" + chosen)
            open(ini, "w", encoding="utf-8").write(text)
        run(folder, ini, "0")
        check(name, last_source(ini), wanted)
        # The other sections are as they were, and a second plain start changes nothing.
        text = open(ini, encoding="utf-8").read()
        if "[Button Map]\n0=79,80\n" not in text or "Active Machine=WRENBENCH" not in text:
            failures.append(name + ": other settings changed:\n" + text)
        run(folder, ini, "0")
        if open(ini, encoding="utf-8").read() != text:
            failures.append(name + ": a second plain start changed the INI")

# A source kept for one INI is not given to another one (another CUTVANE_ROOT).
with tempfile.TemporaryDirectory() as folder:
    with open(os.path.join(folder, "shipped.ini"), "w", encoding="utf-8") as f:
        f.write(SHIPPED)
    first, second = os.path.join(folder, "a.INI"), os.path.join(folder, "b.INI")
    open(first, "w", encoding="utf-8").write(ini_text("13"))
    open(second, "w", encoding="utf-8").write(ini_text("4"))
    run(folder, first, "1")
    run(folder, second, "0")
    check("another INI", last_source(second), "1")
    run(folder, first, "0")
    check("the INI the source was kept for", last_source(first), "13")

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
