#!/usr/bin/env python3
"""The window in the user's language, English without a translation and
Finnish for a Finnish user, as po/fi.po has it: its title is the program's
name as the desktop's menu shows it (the menu entry's own translation), and
a window that cannot open says why in the program's own words where it
knows the case (no X server at DISPLAY), not SDL's.

usage: window_language_test.py QUIZ FI_PO
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from displays import WAIT, Failure, Xvfb, check, clean_up_when_ended, skip_without  # noqa: E402
from facts import fact  # noqa: E402
from locales import locale_env  # noqa: E402
from translation import translated  # noqa: E402


# A user's locale by the language the test names: none is English.
LOCALES = {None: {"LC_ALL": "C.UTF-8"}}


def program_env(base, language):
    """The program's environment for a user of `language` (none: English).
    The desktop's libraries keep allocations to the end: no leak check."""
    env = dict(base, **LOCALES[language])
    env.pop("LANGUAGE", None)
    env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
    return env


def title_shown(quiz, xvfb, language):
    """The title of the program's window, started for a user of `language`
    (none: English), as the window manager reads it (_NET_WM_NAME, UTF-8)."""
    env = program_env(xvfb.env(), language)
    program = subprocess.Popen([quiz, "--display=window"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        found = xvfb.run("xdotool", "search", "--sync", "--onlyvisible", "--pid", str(program.pid),
                         capture_output=True, text=True).stdout.split()
        check(found, "no window appeared")
        name = xvfb.run("xprop", "-id", found[0], "_NET_WM_NAME", capture_output=True, text=True).stdout
        shown = re.search(r'= "(.*)"$', name.strip())
        check(shown, "the window has no title: %s" % name)
        return shown.group(1)
    finally:
        program.terminate()
        try:
            program.wait(WAIT)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()
            raise Failure("the program did not end on SIGTERM")


# Why a window cannot open on a display where no X server answers.
NO_SERVER = "cannot open the window on %s: %s", "no X server answers there (not running, or this user is not let in)"


def said_without_server(quiz, display, language):
    """What the program says on a display where no server answers."""
    env = program_env(dict(os.environ, DISPLAY=display), language)
    env.pop("WAYLAND_DISPLAY", None)
    ran = subprocess.run([quiz, "--display=window"], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True, timeout=WAIT)
    return ran.returncode, ran.stderr.strip()


def main():
    skip_without("Xvfb", "xdotool", "xprop", "msgfmt", "localedef")
    clean_up_when_ended()
    quiz, po = sys.argv[1], sys.argv[2]
    name = fact("shown_name")
    with tempfile.TemporaryDirectory() as folder:
        LOCALES["fi"] = locale_env("fi_FI.UTF-8", folder)
        if LOCALES["fi"] is None:
            print("SKIP: no fi_FI.UTF-8 locale, and none can be made")
            return 77
        xvfb = Xvfb(folder)
        try:
            finnish = translated(po, name)
            check(finnish != name, "po/fi.po does not translate the shown name %r" % name)
            problems = []
            for language, expected in ((None, name), ("fi", finnish)):
                shown = title_shown(quiz, xvfb, language)
                if shown != expected:
                    problems.append("for a user of %s the title is %r, not %r" % (language or "English", shown, expected))
            # A display whose socket is a path of the test's own, where no
            # server listens.
            display = os.path.join(folder, "no-server") + ":0"
            for language, words in ((None, NO_SERVER), ("fi", [translated(po, m) for m in NO_SERVER])):
                expected = "%s: %s" % (os.path.basename(quiz), words[0].replace("%s", "DISPLAY=" + display, 1)
                                       .replace("%s", words[1], 1))
                status, said = said_without_server(quiz, display, language)
                if (status, said) != (fact("exit_no_display"), expected):
                    problems.append("without a server, for a user of %s: status %d, %r, not %d, %r"
                                    % (language or "English", status, said, fact("exit_no_display"), expected))
            check(not problems, "; ".join(problems))
        except Failure as failure:
            print("FAIL: %s" % failure)
            return 1
        finally:
            xvfb.stop()
    print("The window's title is its name in the user's language")
    return 0


if __name__ == "__main__":
    sys.exit(main())
