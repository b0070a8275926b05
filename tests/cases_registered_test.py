#!/usr/bin/env python3
"""Every case a driver's table allows is a registered test, and every
registered case is one the driver has: the ways out of each display built
(each row `ways.applies` gives it), the window's and the terminal's cases.
What ctest holds is read from ctest itself.

usage: cases_registered_test.py CTEST BUILD DISPLAY...
"""
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
for folder in ("harness", "ways_out", "pixels", os.path.join("terminal", "e2e")):
    sys.path.insert(0, os.path.join(HERE, folder))
import ways  # noqa: E402
import ways_out_test  # noqa: E402
import window_test  # noqa: E402
import terminal_test  # noqa: E402


def registered(ctest, build):
    listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=build, capture_output=True, text=True, check=True)
    return {test["name"] for test in json.loads(listing.stdout)["tests"]}


def expected(displays):
    names = {"ways_out_%s_%s" % (display, row) for display in displays for row in ways_out_test.ways_of(display)}
    if "window" in displays:
        names |= {"window_runs_" + case.__name__ for case in window_test.CASES}
    names |= {"terminal_" + case.__name__ for case in terminal_test.CASES}
    return names


def main():
    ctest, build, displays = sys.argv[1], sys.argv[2], sys.argv[3:]
    tests = registered(ctest, build)
    wanted = expected(displays)
    driven = {name for name in tests if name.startswith(("ways_out_", "window_runs_", "terminal_"))
              and not name.startswith("terminal_tests")}
    failures = []
    # Each row on each display: allowed by its table, or not, named.
    for display in displays:
        for way in ways.WAYS_OUT:
            name = "ways_out_%s_%s" % (display, ways.short_name(way))
            allowed = ways.applies(ways_out_test.DISPLAYS[display], way)
            if allowed != (name in tests):
                failures.append("%s on %s: allowed %s, registered %s" % (way.name, display, allowed, name in tests))
    failures += ["not registered: %s" % name for name in sorted(wanted - tests)]
    failures += ["registered, no such case: %s" % name for name in sorted(driven - wanted)]
    for failure in failures:
        print("FAIL: " + failure)
    print("%d cases registered, as their tables allow" % len(wanted & tests) if not failures else "")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
