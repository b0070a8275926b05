#!/usr/bin/env python3
"""The window on a virtual X screen of its own: a question played with keys
typed into the window, whose pixels must be the program's own screenshot of
the same screen at the window's scale; the close button; the window
destroyed, the X server gone, and no descriptors to spare; on Wayland too;
and the messages when there is no screen to open a window on.

usage: window_test.py CASE QUIZ SEND_CLOSE_REQUEST    (CASE: one of CASES below, or "all")
       window_test.py --list                          (the cases' names, for CMake)
Skipped (status 77) where Xvfb or its tools are missing.
"""
import os
import re
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "harness"))
from cases import main as run_cases  # noqa: E402
from facts import fact  # noqa: E402
from displays import (WAIT, Failure, Output, Weston, Window, Xvfb, check, dies_with_the_test,  # noqa: E402
                      headless_picture, screen_shows_colour, settled, skip_without, wait_until,
                      wake_ups)

# Lines that the desktop's libraries print on their own (a GL driver that
# cannot be loaded on the virtual screen, sound that is not there): not the
# program's. Anything else on standard error is.
KNOWN_NOISE = re.compile(r'^(MESA-LOADER: |libEGL warning: |libGL error: |ALSA lib |'
                         r'Xlib: +extension "[A-Za-z0-9-]+" missing on display )')
DISPLAY_GONE = "quiz: the display went away"
TEN_ENTERS = ["Return"] * 10


def printed_by_the_program(out, err):
    with open(out, errors="replace") as o, open(err, errors="replace") as e:
        lines = o.read().splitlines() + [line for line in e.read().splitlines() if not KNOWN_NOISE.match(line)]
    return "\n".join(lines)[:2000]


def without_leak_checks(env):
    """In a sanitizer build: the desktop's libraries (the message bus, the GL
    drivers) keep allocations to the end, also after a window that could not
    be opened, which leak checking would report as the program's. Its own
    code is leak-checked elsewhere."""
    return dict(env, ASAN_OPTIONS=(env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":"))


class WindowRun:
    """The program in a window, its standard output and error kept."""

    def __init__(self, case, env, screenshot=None, stdin=subprocess.DEVNULL, extra=()):
        self.out = os.path.join(case.folder, "out")
        self.err = os.path.join(case.folder, "err")
        command = [case.quiz, "--display=window"] + (["--screenshot", screenshot] if screenshot else []) + list(extra)
        env = without_leak_checks(env)
        with open(self.out, "wb") as out, open(self.err, "wb") as err:
            self.process = subprocess.Popen(command, stdin=stdin, stdout=out, stderr=err, env=env)
        case.runs.append(self)

    def status(self, what=None):
        """The status once the program has ended by itself."""
        try:
            return self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end" + (": " + what if what else ""))

    def printed(self):
        return printed_by_the_program(self.out, self.err)

    def expect_quiet_end(self, what):
        status = self.status(what)
        check(status == fact("exit_orderly"), "%s: status %d, not %d" % (what, status, fact("exit_orderly")))
        check(not self.printed(), "%s: the window run printed: %s" % (what, self.printed()))

    def expect_display_gone(self, what, tmp):
        """Through the program's own end: one line, the display-gone status, no temporary file left."""
        status = self.status()
        check(status == fact("exit_display_gone"), "%s: status %d, not %d" % (what, status, fact("exit_display_gone")))
        check(self.printed() == DISPLAY_GONE, "%s: printed: %s" % (what, self.printed()))
        check(not os.listdir(tmp), "%s: left in TMPDIR: %s" % (what, os.listdir(tmp)))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


class Case:
    """What a case has: the program, a folder of its own, and whatever it
    starts, stopped when it ends however it ends."""

    def __init__(self, quiz, send_close_request):
        self.quiz = quiz
        self.send_close_request = send_close_request
        self.folder = tempfile.mkdtemp(prefix="quiz-window-")
        self.tmp = os.path.join(self.folder, "tmp")  # the program's TMPDIR, to be left empty
        os.mkdir(self.tmp)
        self.runs = []
        self.servers = []

    def path(self, name):
        return os.path.join(self.folder, name)

    def xvfb(self, size="1280x1024"):
        server = Xvfb(self.folder, size)
        self.servers.append(server)
        return server

    def weston(self, xvfb, **size):
        server = Weston(xvfb, self.folder, **size)
        self.servers.append(server)
        return server

    def picture(self, keys, name, scale=1):
        return headless_picture(self.quiz, keys, self.path(name), scale)

    def close(self):
        try:
            for run in self.runs:
                run.stop()
            for server in reversed(self.servers):
                server.stop()
        finally:
            shutil.rmtree(self.folder, ignore_errors=True)


def same_file(a, b):
    with open(a, "rb") as first, open(b, "rb") as second:
        return first.read() == second.read()


def unique_colours(picture, crop):
    out = subprocess.run(["convert", picture, "-crop", crop, "-unique-colors", "-depth", "8", "txt:-"],
                         capture_output=True, text=True, check=True).stdout
    return out.upper()


# ---- the cases ----------------------------------------------------------------

def question_played(case):
    """Past the intro with Space, Down, Down, Up and Enter confirm answer 2 of
    question 1; on question 2 the digit 4, then Up, highlight answer 3."""
    question = case.picture(" 2\r3", "question.png")
    question_2x = case.picture(" 2\r3", "question-2x.png", scale=2)
    # Within a window of 1000 x 700 at scale 1, centred on black.
    resized = case.path("question-resized.png")
    subprocess.run(["convert", "-size", "1000x700", "xc:black", question, "-geometry", "+180+110", "-composite",
                    resized], check=True)
    xvfb = case.xvfb("1600x1200")
    shot = case.path("shot.png")
    run = WindowRun(case, xvfb.env(), shot)
    window = Window(xvfb, case.folder)
    check(window.geometry() == "1280x960", "not the largest whole scale (2) for 1600 x 1200: %s" % window.geometry())
    # The icon comes with the first picture, which may come after the window.
    wait_until("the window's icon of its own", lambda: "Icon (64 x 64)" in xvfb.run(
        "xprop", "-id", window.id, "_NET_WM_ICON", capture_output=True, text=True).stdout)
    window.keys("space", "Down", "Down", "Up", "Return", "4", "Up")
    window.wait_for_picture(question_2x, "question 2 with answer 3 highlighted")
    # Resized, the picture keeps its proportions at the largest whole scale
    # that fits (1 here), centred on black.
    window.xdotool("windowsize", "--sync", window.id, "1000", "700")
    window.wait_for_picture(resized, "the picture resized")
    window.keys("Escape")
    run.expect_quiet_end("Esc")
    check(same_file(shot, question), "Esc: the screenshot is not the last screen")
    highlight = fact("highlight_rgb")
    check(highlight not in unique_colours(shot, "640x16+0+0") and highlight in unique_colours(shot, "8x16+72+112")
          and highlight not in unique_colours(shot, "8x16+72+96"),
          "the screen is not question 2 with answer 3 highlighted")
    check("#FF5555" in unique_colours(shot, "640x16+0+0"), "no header on row 1")


def result_screen(case):
    """Through the ten questions to the result screen, which waits for Q or B:
    keys without a meaning there change nothing, Alt+Q among them (its text
    event must not count as a Q), and with a Finnish layout an a with
    diaeresis. The Q after them starts again from the intro: the intro then
    shows that every key before it was handled without effect. At the result
    screen once more, Alt+Enter (the window's own: full screen) and the close
    button, which ends the program as an orderly end does, with the result
    screen in the screenshot, as the same keys give headless."""
    result = case.picture(" " + "\r" * 10, "result.png")
    result_2x = case.picture(" " + "\r" * 10, "result-2x.png", scale=2)
    intro_2x = case.picture("", "intro-2x.png", scale=2)
    xvfb = case.xvfb("1600x1200")
    xvfb.run("setxkbmap", "fi", check=True)
    shot = case.path("closed.png")
    run = WindowRun(case, xvfb.env(), shot)
    window = Window(xvfb, case.folder)
    window.keys("space", *TEN_ENTERS)
    window.wait_for_picture(result_2x, "the result screen")
    window.keys("alt+q", "adiaeresis", "F1", "ctrl+c", "Pause", "ctrl+Pause", "Down", "q")
    window.wait_for_picture(intro_2x, "the intro: keys without a meaning, then Q")
    window.keys("space", *TEN_ENTERS)
    window.wait_for_picture(result_2x, "the result screen again")
    window.keys("alt+Return")
    xvfb.run(case.send_close_request, window.id, check=True)
    run.expect_quiet_end("close button")
    check(same_file(shot, result), "close button: the screenshot is not the result screen")


def window_destroyed(case):
    """The window destroyed by another client: the run ends as when the
    desktop goes away, through the program's own end, the screenshot written."""
    question_1 = case.picture(" ", "question-1.png")
    question_1_2x = case.picture(" ", "question-1-2x.png", scale=2)
    xvfb = case.xvfb("1600x1200")
    shot = case.path("destroyed.png")
    run = WindowRun(case, xvfb.env(TMPDIR=case.tmp), shot)
    window = Window(xvfb, case.folder)
    window.keys("space")
    window.wait_for_picture(question_1_2x, "question 1")
    window.xdotool("windowclose", window.id)
    run.expect_display_gone("the window destroyed", case.tmp)
    check(same_file(shot, question_1), "the window destroyed: the screenshot is not question 1")


def x_server_gone(case):
    """A desktop of 1920 x 1080: its height allows a scale of 2 and its width
    3; the window takes the one that fits both. Then the X server goes away
    under the window: the same end as the window destroyed."""
    intro = case.picture("", "intro.png")
    intro_2x = case.picture("", "intro-2x.png", scale=2)
    xvfb = case.xvfb("1920x1080")
    shot = case.path("gone.png")
    run = WindowRun(case, xvfb.env(TMPDIR=case.tmp), shot)
    window = Window(xvfb, case.folder, focus=False)
    check(window.geometry() == "1280x960", "1920 x 1080: not the scale that fits both ways (2): %s" % window.geometry())
    window.wait_for_picture(intro_2x, "the intro")
    xvfb.stop()
    run.expect_display_gone("the X server gone", case.tmp)
    check(same_file(shot, intro), "the X server gone: the screenshot is not the intro")


def out_of_descriptors(case):
    """One line before any window shows, status 2, and no hang. Only the three
    standard streams are open: the limit is the program's alone. Not under the
    sanitizers: their checks of memory go through a pipe of their own, which
    such a process cannot make."""
    libraries = subprocess.run(["ldd", case.quiz], capture_output=True, text=True).stdout
    if "libasan" in libraries or "libubsan" in libraries:
        print("under the sanitizers: not run")
        return
    xvfb = case.xvfb()
    for limit in (6, 8):
        def limited(limit=limit):
            resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
        with open(case.path("out"), "wb") as out, open(case.path("err"), "wb") as err:
            result = xvfb.run(case.quiz, "--display=window", stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              preexec_fn=limited)
        printed = printed_by_the_program(case.path("out"), case.path("err"))
        refused = (fact("exit_no_signals"), fact("exit_no_display"))
        check(result.returncode in refused and len(printed.splitlines()) == 1,
              "ulimit -n %d: status %d, printed: %s" % (limit, result.returncode, printed))


def wayland(case):
    """weston in the test's Xvfb, the program a Wayland client with no
    DISPLAY. Without a plugin to draw title bars, libdecor would print two
    lines of its own; with one, the window has a title bar. Losing the
    compositor ends the run as losing the X server does."""
    skip_without("weston")
    question_1 = case.picture(" ", "question-1.png")
    xvfb = case.xvfb()
    weston = case.weston(xvfb)
    no_plugins = case.path("no-plugins")
    os.mkdir(no_plugins)
    green, red = "#55FF55", "#FF5555"  # the intro's, a question's

    def wait_for_colour(colour, what):
        wait_until("Wayland, %s" % what, lambda: screen_shows_colour(xvfb, colour))

    shot = case.path("wayland.png")
    run = WindowRun(case, weston.env(LIBDECOR_PLUGIN_DIR=no_plugins), shot)
    wait_for_colour(green, "no title bar plugin, the intro")
    xvfb.run("xdotool", "key", "space", check=True)
    wait_for_colour(red, "no title bar plugin, question 1")
    xvfb.run("xdotool", "key", "Escape", check=True)
    run.expect_quiet_end("Wayland, no title bar plugin")

    run = WindowRun(case, weston.env(TMPDIR=case.tmp), shot)
    wait_for_colour(green, "the intro")
    xvfb.run("xdotool", "key", "space", check=True)
    wait_for_colour(red, "question 1")
    weston.stop()
    run.expect_display_gone("the compositor gone", case.tmp)
    check(same_file(shot, question_1), "the compositor gone: the screenshot is not question 1")


def no_window(case):
    """No screen for a window: one line and status 2, naming the display the
    window was last tried on. A Wayland display that is set but empty is not
    set: the window is tried on X."""
    plain = without_leak_checks({name: value for name, value in os.environ.items()
                                 if name not in ("SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY")})
    no_x = dict(plain, DISPLAY=":999")
    no_compositor = dict(plain, WAYLAND_DISPLAY="not-there", XDG_RUNTIME_DIR=case.folder)
    for what, env, named in (("no graphical session", plain, None),
                             ("an X display that is not there", no_x, "DISPLAY=:999"),
                             ("WAYLAND_DISPLAY set but empty", dict(no_x, WAYLAND_DISPLAY=""), "DISPLAY=:999"),
                             ("a compositor that is not there", no_compositor, "WAYLAND_DISPLAY=not-there"),
                             ("neither there: X tried last", dict(no_compositor, DISPLAY=":999"), "DISPLAY=:999")):
        result = subprocess.run([case.quiz, "--display=window"], stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, env=env, timeout=WAIT)  # a hang fails the test by its traceback
        check(result.returncode == fact("exit_no_display"),
              "%s: status %d, not %d" % (what, result.returncode, fact("exit_no_display")))
        lines = result.stderr.splitlines()
        check(len(lines) == 1 and lines[0].startswith("quiz: "), "%s: message: %s" % (what, result.stderr))
        check(not named or " on %s:" % named in lines[0], "%s: the message names not %s: %s" % (what, named, lines[0]))


# ---- the window at home on a desktop ---------------------------------------------

APP_ID = os.environ.get("QUIZ_APP_ID", "fi.tuike.quiz")  # the desktop file's ID, as the build names it
PALETTE_GREEN, PALETTE_RED = "#55FF55", "#FF5555"  # the intro's text, a question's


class WindowManager:
    """A window manager on an X screen: openbox, whose full screen is the
    window manager's to give, or twm, which knows nothing of full screen.
    twm's own fonts are set to the X server's built-in one: it stops where
    its default fonts are not installed."""
    TWM_FONTS = "".join('%s "fixed"\n' % font for font in
                        ("TitleFont", "ResizeFont", "MenuFont", "IconFont", "IconManagerFont"))

    def __init__(self, xvfb, folder, name="openbox"):
        skip_without(name)
        self.log = os.path.join(folder, "%s.log" % name)
        if name == "twm":
            config = os.path.join(folder, "twmrc")
            with open(config, "w") as f:
                f.write(self.TWM_FONTS)
            command = ["twm", "-f", config]
        else:
            command = ["openbox", "--sm-disable", "--config-file", "/dev/null"]
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(command, env=xvfb.env(), stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            preexec_fn=dies_with_the_test)
        if name == "twm":  # its own windows, made once it manages the screen
            wait_until("twm to manage the screen", lambda: self.process.poll() is None and " 0 children" not in xvfb.run(
                "xwininfo", "-root", "-children", capture_output=True, text=True).stdout)
        else:
            wait_until("openbox to manage the screen", lambda: "window id" in xvfb.run(
                "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", capture_output=True, text=True).stdout)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def pointer_pixels(xvfb):
    """The pixels of the pointer the X server shows where it is: 0 when hidden."""
    helper = os.environ.get("QUIZ_POINTER_PIXELS")
    if not helper:
        print("no pointer_pixels helper (XFixes' development files missing): the pointer is not looked at")
        return None
    return int(xvfb.run(helper, capture_output=True, text=True, check=True).stdout)


def expect_pointer(xvfb, shown, what):
    pixels = pointer_pixels(xvfb)
    if pixels is None:
        return
    wait_until("the pointer %s: %s" % ("shown" if shown else "hidden", what),
               lambda: (pointer_pixels(xvfb) > 0) == shown)


def full_screen(case):
    """F11, as Alt+Enter, switches full screen on and off on X11, and is no
    key of the program's: the intro stays. The pointer is hidden in full
    screen, even when it moves; in a window, while keys are typed, and shown
    again when it moves. --fullscreen starts in full screen."""
    intro_2x = case.picture("", "intro-2x.png", scale=2)
    question_1_2x = case.picture(" ", "question-1-2x.png", scale=2)
    xvfb = case.xvfb("1600x1200")
    case.servers.append(WindowManager(xvfb, case.folder))
    run = WindowRun(case, xvfb.env())
    window = Window(xvfb, case.folder)
    window.wait_for_picture(intro_2x, "the intro")
    middle = ["mousemove", "--window", window.id, "640", "480"]
    for toggle in ("F11", "alt+Return"):
        window.keys(toggle)
        wait_until("full screen after %s" % toggle, lambda: window.geometry() == "1600x1200")
        window.wait_for_picture(intro_2x, "the intro in full screen after %s" % toggle)
        window.xdotool(*middle)
        expect_pointer(xvfb, False, "moved over the full-screen picture after %s" % toggle)
        window.keys(toggle)
        wait_until("a window again after %s" % toggle, lambda: window.geometry() == "1280x960")
    window.wait_for_picture(intro_2x, "the intro after F11 and Alt+Enter, twice each")
    window.xdotool("mousemove", "--window", window.id, "600", "400")
    expect_pointer(xvfb, True, "moved over the window")
    window.keys("space")
    window.wait_for_picture(question_1_2x, "question 1")
    expect_pointer(xvfb, False, "a key typed")
    window.xdotool(*middle)
    expect_pointer(xvfb, True, "moved after the key")
    window.keys("Escape")
    run.expect_quiet_end("Esc")

    run = WindowRun(case, xvfb.env(), extra=["--fullscreen"])
    window = Window(xvfb, case.folder)
    wait_until("--fullscreen: full screen", lambda: window.geometry() == "1600x1200")
    window.wait_for_picture(intro_2x, "--fullscreen: the intro")
    window.xdotool("mousemove", "--window", window.id, "640", "480")
    expect_pointer(xvfb, False, "--fullscreen: over the picture")
    window.keys("Escape")  # any key: the intro ends...
    window.keys("Escape")  # ...and Esc ends the quiz
    run.expect_quiet_end("--fullscreen")


def click_row(window, row):
    """A click in the middle of a row of the picture, left of its text: the
    picture at the largest whole scale the window's size allows, centred."""
    width, height = (int(n) for n in window.geometry().split("x"))
    scale = max(1, min(width // 640, height // 480))
    left, top = (width - 640 * scale) // 2, (height - 480 * scale) // 2
    window.xdotool("mousemove", "--window", window.id, str(left + 50 * scale), str(top + (row - 1) * 16 * scale + 8 * scale),
                   "click", "1")


def frame_fits(case):
    """The window's scale leaves room for the window manager's frame: on a
    screen of 1300 x 980, scale 2 (1280 x 960) fits without openbox's title
    bar and not with it, so the window takes scale 1; on 1300 x 1100, it
    takes 2."""
    intro = {1: case.picture("", "intro.png"), 2: case.picture("", "intro-2x.png", scale=2)}
    for size, geometry in (("1300x980", "640x480"), ("1300x1100", "1280x960")):
        xvfb = case.xvfb(size)
        case.servers.append(WindowManager(xvfb, case.folder))
        run = WindowRun(case, xvfb.env())
        window = Window(xvfb, case.folder)
        wait_until("a window of %s on a screen of %s with openbox, not %s" % (geometry, size, window.geometry()),
                   lambda: window.geometry() == geometry)
        window.wait_for_picture(intro[window.scale()], "the intro in a window of %s" % geometry)
        window.keys("Escape", "Escape")
        run.expect_quiet_end("a window on %s" % size)


def full_screen_without_a_manager(case):
    """With no window manager, or one that knows nothing of full screen (twm),
    F11 and --fullscreen leave the window as the X server has it: the picture
    stays whole in it, and a click lands on what it shows."""
    intro_2x = case.picture("", "intro-2x.png", scale=2)
    question_1_2x = case.picture(" ", "question-1-2x.png", scale=2)
    answer_3_2x = case.picture(" 3", "answer-3-2x.png", scale=2)
    xvfb = case.xvfb("1920x1080")
    for manager in (None, "twm"):
        if manager:
            case.servers.append(WindowManager(xvfb, case.folder, manager))
        for extra, toggle in (((), "F11"), (("--fullscreen",), None)):
            what = "%s, %s" % (manager or "no window manager", toggle or "--fullscreen")
            run = WindowRun(case, xvfb.env(), extra=extra)
            window = Window(xvfb, case.folder)
            window.wait_for_picture(intro_2x, what + ": the intro")
            if toggle:
                window.keys(toggle)
            click_row(window, 15)
            window.wait_for_picture(question_1_2x, what + ": question 1 after a click on the intro")
            click_row(window, 8)
            window.wait_for_picture(answer_3_2x, what + ": answer 3 highlighted by a click on its row")
            window.keys("Escape")
            run.expect_quiet_end(what)


def full_screen_shapes(case):
    """Full screen on a 16:9 screen and a 4:3 one: the picture at the largest
    whole scale that fits both ways (2 on each), centred, and a click lands on
    it. Started with --fullscreen, the pointer is hidden before it has moved."""
    intro_2x = case.picture("", "intro-2x.png", scale=2)
    question_1_2x = case.picture(" ", "question-1-2x.png", scale=2)
    for size in ("1920x1080", "1400x1050"):
        xvfb = case.xvfb(size)
        case.servers.append(WindowManager(xvfb, case.folder))
        run = WindowRun(case, xvfb.env(), extra=["--fullscreen"])
        window = Window(xvfb, case.folder)
        wait_until("full screen on %s" % size, lambda: window.geometry() == size)
        window.wait_for_picture(intro_2x, "the intro in full screen on %s, at scale 2" % size)
        expect_pointer(xvfb, False, "--fullscreen on %s, before the pointer moved" % size)
        click_row(window, 15)
        window.wait_for_picture(question_1_2x, "question 1 after a click on the intro, full screen on %s" % size)
        window.keys("Escape")
        run.expect_quiet_end("full screen on %s" % size)


def full_screen_key_held(case):
    """F11 held down while its key repeats: one toggle for the press, as games
    do. Each repeat wakes the program: once it has woken many times more, the
    window has stayed in full screen all along."""
    intro_2x = case.picture("", "intro-2x.png", scale=2)
    xvfb = case.xvfb("1600x1200")
    case.servers.append(WindowManager(xvfb, case.folder))
    run = WindowRun(case, xvfb.env())
    window = Window(xvfb, case.folder)
    window.wait_for_picture(intro_2x, "the intro")
    pid = run.process.pid
    left = []
    window.xdotool("keydown", "F11")
    try:
        wait_until("full screen with F11 down", lambda: window.geometry() == "1600x1200")
        start = wake_ups(pid)

        def repeated():
            if window.geometry() != "1600x1200":
                left.append(window.geometry())
            return left or wake_ups(pid) >= start + 40

        wait_until("F11's repeats to reach the program", repeated)
    finally:
        window.xdotool("keyup", "F11")
    check(not left, "F11 held: full screen left while the key repeated (%s)" % left[0] if left else "")
    settled(pid)
    check(window.geometry() == "1600x1200", "F11 held, then let go: not in full screen: %s" % window.geometry())
    window.keys("Escape", "Escape")
    run.expect_quiet_end("F11 held")


class Listener:
    """xev on the root window: the requests clients send to a window manager
    there, and the changes of the root's properties, one line each."""

    def __init__(self, xvfb, path):
        skip_without("xev")
        self.xvfb = xvfb
        self.path = path
        with open(path, "wb") as out:
            self.process = subprocess.Popen(["xev", "-root", "-event", "substructure", "-event", "property"],
                                            env=xvfb.env(), stdin=subprocess.DEVNULL, stdout=out,
                                            stderr=subprocess.DEVNULL, preexec_fn=dies_with_the_test)
        # Marked until xev shows it listens.
        wait_until("xev to listen", lambda: self.set_mark() or self.marks())

    def text(self):
        with open(self.path, errors="replace") as f:
            return f.read()

    def marks(self):
        return self.text().count("(_QUIZ_TEST_MARK)")

    def set_mark(self):
        self.xvfb.run("xprop", "-root", "-f", "_QUIZ_TEST_MARK", "32c", "-set", "_QUIZ_TEST_MARK", "1", check=True)

    def mark(self):
        """Waits until everything the X server handled before now has reached xev."""
        seen = self.marks()
        self.set_mark()
        wait_until("xev to see its mark", lambda: self.marks() > seen)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def toggles_then_a_signal(case):
    """Forty F11 queued with no window manager, each of which SDL gives a
    while to a window manager that is not there, then SIGTERM: the run ends
    before the toggles queued ahead of the signal, as the requests for full
    screen that reached the screen show."""
    intro_2x = case.picture("", "intro-2x.png", scale=2)
    xvfb = case.xvfb("1600x1200")
    listener = Listener(xvfb, case.path("root-events"))
    case.servers.append(listener)
    run = WindowRun(case, xvfb.env())
    window = Window(xvfb, case.folder)
    window.wait_for_picture(intro_2x, "the intro")
    # Typed while the program is stopped, the keys are all there when it
    # goes on: SDL takes them into its queue at once, before the signal.
    run.process.send_signal(signal.SIGSTOP)
    window.xdotool("key", "--delay", "1", *["F11"] * 40)
    run.process.send_signal(signal.SIGCONT)

    def requests():
        return listener.text().count("(_NET_WM_STATE)")

    wait_until("the first toggle", requests)
    run.process.send_signal(signal.SIGTERM)
    listener.mark()
    at_signal = requests()
    status = run.status()
    check(status == fact("exit_signal") + signal.SIGTERM, "SIGTERM after 40 F11: status %d" % status)
    listener.mark()
    # Each toggle sends one request, or two where it leaves full screen.
    check(requests() <= at_signal + 4, "SIGTERM after 40 F11: %d requests for full screen before it, %d in all"
          % (at_signal, requests()))


def wake_ups_per_key(case):
    """Each Down key on a question wakes the program a few times: for the
    key's press, for its release, for the desktop's answer to the picture
    handed over. Over 21 keys 20 ms apart, at most 4 a key."""
    question_1_2x = case.picture(" ", "question-1-2x.png", scale=2)
    answer_2_2x = case.picture(" 2", "answer-2-2x.png", scale=2)
    xvfb = case.xvfb("1600x1200")
    run = WindowRun(case, xvfb.env())
    window = Window(xvfb, case.folder)
    window.keys("space")
    window.wait_for_picture(question_1_2x, "question 1")
    pid = run.process.pid
    settled(pid)
    before = wake_ups(pid)
    keys = 21  # from answer 1 round to answer 2
    window.xdotool("key", "--delay", "20", *["Down"] * keys)
    window.wait_for_picture(answer_2_2x, "answer 2 after %d Down keys" % keys)
    settled(pid)
    woken = wake_ups(pid) - before
    check(woken <= 4 * keys, "%d Down keys woke the program %d times: %.1f a key, not at most 4"
          % (keys, woken, woken / keys))
    window.keys("Escape")
    run.expect_quiet_end("the keys' run")


class Mutter:
    """GNOME's compositor, nested: a Wayland compositor in an X window of the
    test's Xvfb, on a message bus of its own, with no X server of its own."""
    SOCKET = "quiz-mutter"

    def __init__(self, xvfb, folder):
        skip_without("mutter", "dbus-run-session")
        self.runtime = tempfile.mkdtemp(prefix="runtime-", dir=folder)
        self.log = os.path.join(folder, "mutter.log")
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(["dbus-run-session", "--", "mutter", "--nested", "--wayland", "--no-x11",
                                             "--wayland-display=" + self.SOCKET],
                                            env=dict(xvfb.env(), XDG_RUNTIME_DIR=self.runtime),
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            preexec_fn=dies_with_the_test, start_new_session=True)
        wait_until("mutter to start", lambda: os.path.exists(os.path.join(self.runtime, self.SOCKET)))

    def env(self):
        env = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
        env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.SOCKET)
        env.pop("SDL_VIDEODRIVER", None)
        return env

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)  # the bus with it
        self.process.wait()


def mutter_full_screen(case):
    """On GNOME's compositor, F11 twice: full screen and back, then a key
    and Esc, with no crash on the way out of full screen."""
    xvfb = case.xvfb("1600x1200")
    mutter = Mutter(xvfb, case.folder)
    case.servers.append(mutter)
    run = WindowRun(case, mutter.env())
    picture = Output(xvfb, case.folder)
    wait_until("mutter to show the intro", lambda: PALETTE_GREEN.lower() in picture.colours())
    # Named by _NET_WM_NAME alone, which xdotool's search does not read.
    found = re.findall(r'^\s*(0x[0-9a-f]+) "mutter"', xvfb.run("xwininfo", "-root", "-children", capture_output=True,
                                                                 text=True).stdout, re.M)
    check(found, "no window of mutter's on the X screen")
    xvfb.run("xdotool", "windowfocus", "--sync", found[0], "mousemove", "--window", found[0], "300", "300", check=True)
    xvfb.run("xdotool", "key", "F11", check=True)
    wait_until("the picture to fill mutter's output", lambda: not {"#000000", PALETTE_GREEN.lower()} < picture.colours()
               or run.process.poll() is not None)
    xvfb.run("xdotool", "key", "F11", "mousemove", "--window", found[0], "320", "320", "key", "space", check=True)
    wait_until("question 1 after F11 twice", lambda: PALETTE_RED.lower() in picture.colours()
               or run.process.poll() is not None)
    xvfb.run("xdotool", "key", "Escape", check=True)
    status = run.status()
    check(status == fact("exit_orderly"), "mutter, F11 twice, then a key and Esc: status %d%s" % (
        status, " (%s)" % signal.Signals(-status).name if status < 0 else ""))


def icon_and_class(case):
    """The window's icon is the installed 64 x 64 icon, pixel for pixel where
    that is opaque, and its class is the desktop file's ID."""
    installed = os.environ.get("QUIZ_ICON_64")
    check(installed and os.path.exists(installed), "no installed icon to compare with: %s" % installed)
    xvfb = case.xvfb()
    run = WindowRun(case, xvfb.env())
    window = Window(xvfb, case.folder)
    wm_class = xvfb.run("xprop", "-id", window.id, "WM_CLASS", capture_output=True, text=True).stdout
    # The class is what a desktop ties to the desktop file; the instance is
    # the library's to choose: SDL 2 gives the ID, SDL 3 the program's name.
    named = re.findall(r'"([^"]*)"', wm_class)
    check(named in ([APP_ID, APP_ID], [os.path.basename(case.quiz), APP_ID]),
          "the window's class: %s, not the class %s" % (wm_class.strip(), APP_ID))

    def icon():
        out = xvfb.run("xprop", "-id", window.id, "-f", "_NET_WM_ICON", "32c", " = $0+", "_NET_WM_ICON",
                       capture_output=True, text=True).stdout
        return [int(n) for n in out.split("=", 1)[1].split(",")] if "=" in out else None

    shown = wait_until("the window's icon", icon)
    check(shown[:2] == [64, 64], "the icon is %s x %s, not 64 x 64" % tuple(shown[:2]))
    rgba = subprocess.run(["convert", installed, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    wrong = 0
    for i, argb in enumerate(shown[2:2 + 64 * 64]):
        r, g, b, a = rgba[4 * i:4 * i + 4]
        if a == 255 and argb != (0xFF << 24 | r << 16 | g << 8 | b):
            wrong += 1
    check(wrong == 0, "%d opaque pixels of the window's icon are not the installed icon's" % wrong)
    window.keys("Escape", "Escape")
    run.expect_quiet_end("the icon's run")


def wayland_desktop(case):
    """On Wayland: the app_id is the desktop file's ID; F11 makes the picture
    the whole output and back; the pointer the compositor draws is hidden
    while keys are typed and shown again when it moves; the highlight moved
    in quick turns shows where it is, and nowhere else; --fullscreen starts
    in full screen, the pointer hidden."""
    skip_without("weston")
    intro = case.picture("", "intro-2x.png", scale=2)  # the largest whole scale for weston's 1400 x 1100
    question_1 = case.picture(" ", "question-1-2x.png", scale=2)
    xvfb = case.xvfb("1600x1200")  # weston's whole output on it
    weston = case.weston(xvfb)
    picture = Output(xvfb, case.folder)
    # The requests the program sends, as the Wayland library logs them.
    run = WindowRun(case, weston.env(WAYLAND_DEBUG="client"))
    picture.wait_for(intro, PALETTE_GREEN, "the intro")
    xvfb.run("xdotool", "key", "Escape", "Escape", check=True)
    run.status()
    with open(run.err, errors="replace") as log:
        check(re.search(r'set_app_id\("%s"\)' % re.escape(APP_ID), log.read()), "the window's app_id is not " + APP_ID)

    run = WindowRun(case, weston.env())
    picture.wait_for(intro, PALETTE_GREEN, "the intro")
    xvfb.run("xdotool", "key", "F11", check=True)
    wait_until("the picture to fill the output", lambda: picture.colours() == {"#000000", PALETTE_GREEN.lower()})
    xvfb.run("xdotool", "key", "F11", check=True)
    wait_until("the desktop around the window again", lambda: len(picture.colours()) > 2)
    picture.wait_for(intro, PALETTE_GREEN, "the intro after F11 twice")
    xvfb.run("xdotool", "key", "space", check=True)
    picture.wait_for(question_1, PALETTE_RED, "question 1")
    box = picture.box(PALETTE_RED)

    def moved_and_drawn():
        # Into weston's X window from outside it (the X screen is wider),
        # which weston then follows however it stood: it may not have seen
        # the pointer that stood over it when it started.
        xvfb.run("xdotool", "mousemove", "1599", "1199", "mousemove", str(box[0] + 300), str(box[1] + 120),
                 check=True)
        return not picture.shows(question_1, PALETTE_RED)

    wait_until("the pointer drawn over the picture once it moved", moved_and_drawn)
    xvfb.run("xdotool", "key", "x", check=True)  # no key of a question's
    picture.wait_for(question_1, PALETTE_RED, "question 1 without the pointer, a key typed")
    # Pictures in quick turns, each drawn into a buffer the compositor gave
    # back, which missed the one before it: a row highlighted there and not
    # here must not stay on the screen.
    for keys, typed in (("Down Down Up", " 2"), ("Up Up Down Down Down", " 3")):
        xvfb.run("xdotool", "key", "--delay", "30", *keys.split(), check=True)
        picture.wait_for(case.picture(typed, "answer-%s-2x.png" % typed.strip(), scale=2), PALETTE_RED,
                         "answer %s highlighted after %s" % (typed.strip(), keys))
    xvfb.run("xdotool", "key", "Escape", check=True)
    status = run.status()
    check(status == 0, "Wayland, Esc: status %d" % status)

    # Started in full screen: the picture is the whole output, and the
    # pointer moved over it stays hidden.
    run = WindowRun(case, weston.env(), extra=["--fullscreen"])
    whole = {"#000000", PALETTE_GREEN.lower()}
    wait_until("--fullscreen: the picture to fill the output", lambda: picture.colours() == whole)
    xvfb.run("xdotool", "mousemove", "1599", "1199", "mousemove", "700", "550", "mousemove", "710", "560",
             check=True)
    check(picture.colours() == whole, "--fullscreen: the pointer is drawn over the picture")
    xvfb.run("xdotool", "key", "Escape", "Escape", check=True)
    status = run.status()
    check(status == 0, "Wayland, --fullscreen: status %d" % status)


def wayland_scales(case):
    """On Wayland at output scales 2 and 3, the picture is drawn at the
    output's own pixels, at a whole-number scale of them: exactly the
    headless picture enlarged, with not one blended pixel. A click lands on
    the cell under it: the pointer's points are the output's pixels times
    its scale."""
    skip_without("weston")
    xvfb = case.xvfb("2200x1700")
    for scale in (2, 3):
        intro = case.picture("", "intro-%dx.png" % scale, scale=scale)
        question_1 = case.picture(" ", "question-1-%dx.png" % scale, scale=scale)
        answer_3 = case.picture(" 3", "answer-3-%dx.png" % scale, scale=scale)
        weston = case.weston(xvfb, width=700, height=550, scale=scale)
        run = WindowRun(case, weston.env())
        output = Output(xvfb, case.folder)
        output.wait_for(intro, PALETTE_GREEN, "the intro at output scale %d" % scale)
        # Where the picture's top left pixel is on the X screen: the same
        # offset from the intro's text there as in the picture.
        shown, drawn = output.box(PALETTE_GREEN), Output.box_of(intro, PALETTE_GREEN)
        left, top = shown[0] - drawn[0], shown[1] - drawn[1]

        def click_row(row):  # left of the row's text, in its middle
            # Into weston's X window from outside it, as in wayland_desktop.
            xvfb.run("xdotool", "mousemove", "2199", "1699", "mousemove", str(left + 50 * scale),
                     str(top + ((row - 1) * 16 + 8) * scale), "click", "1", check=True)

        click_row(15)
        output.wait_for(question_1, PALETTE_RED, "question 1 after a click at output scale %d" % scale)
        click_row(8)
        output.wait_for(answer_3, PALETTE_RED, "answer 3 after a click on its row at output scale %d" % scale)
        xvfb.run("xdotool", "key", "Escape", check=True)
        status = run.status()
        check(status == 0, "output scale %d: status %d" % (scale, status))
        weston.stop()


def has_a_title_bar_plugin():
    """Whether libdecor has a plugin to draw title bars with (in the folder
    the build names)."""
    folder = os.environ.get("QUIZ_LIBDECOR_PLUGIN_DIR", "")
    return os.path.isdir(folder) and any(name.endswith(".so") for name in os.listdir(folder))


def wayland_held_key(case):
    """On Wayland a held key repeats (the compositor leaves repeating to the
    window, at its rate): Down held on a question moves the highlight on and
    on, past answer 2, where one press would leave it; let go, it stops, and
    the window sleeps."""
    skip_without("weston")
    intro = case.picture("", "intro-2x.png", scale=2)
    question_1 = case.picture(" ", "question-1-2x.png", scale=2)
    answer_4 = case.picture(" 4", "answer-4-2x.png", scale=2)
    xvfb = case.xvfb("1600x1200")
    weston = case.weston(xvfb)
    picture = Output(xvfb, case.folder)
    run = WindowRun(case, weston.env())
    picture.wait_for(intro, PALETTE_GREEN, "the intro")
    xvfb.run("xdotool", "key", "space", check=True)
    picture.wait_for(question_1, PALETTE_RED, "question 1")
    xvfb.run("xdotool", "keydown", "Down", check=True)
    try:
        picture.wait_for(answer_4, PALETTE_RED, "answer 4 highlighted, Down held")
    finally:
        xvfb.run("xdotool", "keyup", "Down", check=True)
    # Let go, the key repeats no more: the window sleeps until something
    # happens (a count of wake-ups, not a time).
    settled(run.process.pid)
    before = wake_ups(run.process.pid)
    time.sleep(IDLE_SECONDS)
    woken = wake_ups(run.process.pid) - before
    check(woken <= 2, "the window woke %d times in %d s after the held key was let go" % (woken, IDLE_SECONDS))
    xvfb.run("xdotool", "key", "Escape", check=True)
    status = run.status()
    check(status == 0, "Wayland, Esc after a held key: status %d" % status)


IDLE_SECONDS = 5

# weston's panel, at the top of its output: the room for windows starts below it.
WESTON_PANEL = 32
# The height of the title bar libdecor's cairo plugin draws, its buttons as wide.
TITLE_BAR = 24


def wayland_room(case):
    """On Wayland the window takes the largest whole scale at which it fits
    the room the desktop gives a window (the output less weston's panel),
    its title bar included: on an output of 1400 x 1000, 1 with a title bar
    (960 rows and a title bar are more than the 968 below the panel), 2
    without a plugin to draw one (the picture alone fits). Either way the
    window lies below the panel, within the output; the title bar's close
    button ends the program."""
    skip_without("weston")
    xvfb = case.xvfb("1600x1200")
    weston = case.weston(xvfb, width=1400, height=1000)
    output = Output(xvfb, case.folder)
    no_plugins = case.path("no-plugins")
    os.mkdir(no_plugins)
    for what, env, scale in (("with a title bar", {}, 1),
                             ("without a title bar plugin", {"LIBDECOR_PLUGIN_DIR": no_plugins}, 2)):
        if not env and not has_a_title_bar_plugin():
            print("no libdecor plugin to draw a title bar: %s not looked at" % what)
            continue
        intro = case.picture("", "intro-%dx.png" % scale, scale=scale)
        run = WindowRun(case, weston.env(**env))
        output.wait_for(intro, PALETTE_GREEN, "the intro at scale %d, %s" % (scale, what))
        shown, drawn = output.box(PALETTE_GREEN), Output.box_of(intro, PALETTE_GREEN)
        left, top = shown[0] - drawn[0], shown[1] - drawn[1]
        check(top >= WESTON_PANEL and top + 480 * scale <= 1000,
              "%s: the picture's rows %d to %d, not within the room below the panel (%d to 1000)"
              % (what, top, top + 480 * scale, WESTON_PANEL))
        if env:
            xvfb.run("xdotool", "key", "Escape", "Escape", check=True)
        else:
            # The title bar's close button, at its right end, in the middle
            # of its height, ends the program as closing a window does. The
            # pointer comes into weston's X window from outside it, as in
            # wayland_desktop: moved within it only, weston may not follow.
            button = (left + 640 * scale - TITLE_BAR // 2, top - TITLE_BAR // 2)
            xvfb.run("xdotool", "mousemove", "1599", "1199", "mousemove", str(button[0]), str(button[1]), check=True)
            xvfb.run("xdotool", "click", "1", check=True)
        run.expect_quiet_end("the room for a window, %s" % what)


def clicks(case):
    """A click on the picture is the key it stands for: on the intro any key
    (the quiz starts); on an answer's row that answer's digit (it is
    highlighted); on a question's other rows nothing. Confirming stays Enter's."""
    intro_2x = case.picture("", "intro-2x.png", scale=2)
    question_1_2x = case.picture(" ", "question-1-2x.png", scale=2)
    answer_3_2x = case.picture(" 3", "answer-3-2x.png", scale=2)
    answer_2_2x = case.picture(" 2", "answer-2-2x.png", scale=2)
    question_2_2x = case.picture(" 2\r", "question-2-2x.png", scale=2)
    xvfb = case.xvfb("1600x1200")
    run = WindowRun(case, xvfb.env())
    window = Window(xvfb, case.folder)

    # A click before the window shows the intro may come before the program
    # takes clicks (the window is there before its first picture).
    window.wait_for_picture(intro_2x, "the intro")
    click_row(window, 15)
    window.wait_for_picture(question_1_2x, "question 1 after a click on the intro")
    click_row(window, 8)
    window.wait_for_picture(answer_3_2x, "answer 3 highlighted by a click on its row")
    for row in (1, 5, 11, 30):  # the header, the rows just above and below the answers, the last row
        click_row(window, row)
    window.keys("Up")
    window.wait_for_picture(answer_2_2x, "clicks off the answers change nothing: Up from 3")
    window.keys("Return")
    window.wait_for_picture(question_2_2x, "Enter confirms")
    window.keys("Escape")
    run.expect_quiet_end("the clicks' run")


# The GL stack: its libraries, any of which brings in a hundred megabytes
# and, with a software driver, a thread per core.
GL_STACK = re.compile(r"/(libGL|libEGL|libGLX|libgallium|[a-z0-9_]+_dri\.so|libvulkan)")


def no_gl_stack(case):
    """The picture is drawn into the window's own pixels: on X into SDL's
    window surface, on Wayland into the compositor's shared memory. With the
    window up and drawn, the process has loaded nothing of the GL stack and
    runs at most two threads (on X its own and the one that watches signals
    and input); on Wayland it has not loaded SDL either."""
    intro_2x = case.picture("", "intro-2x.png", scale=2)
    xvfb = case.xvfb("1600x1200")

    def expect_light(run, desktop, sdl_allowed):
        pid = run.process.pid
        with open("/proc/%d/maps" % pid) as maps:
            libraries = {line.split()[-1] for line in maps if ".so" in line}
        gl = sorted(path for path in libraries if GL_STACK.search(path))
        check(not gl, "%s: the window loaded the GL stack: %s" % (desktop, ", ".join(gl)))
        sdl = sorted(path for path in libraries if "/libSDL" in path)
        check(sdl_allowed or not sdl, "%s: the window loaded SDL: %s" % (desktop, ", ".join(sdl)))
        threads = len(os.listdir("/proc/%d/task" % pid))
        check(threads <= 2, "%s: the window runs %d threads, not at most 2" % (desktop, threads))

    run = WindowRun(case, xvfb.env())
    window = Window(xvfb, case.folder)
    window.wait_for_picture(intro_2x, "the intro")
    expect_light(run, "X11", sdl_allowed=True)
    window.keys("Escape", "Escape")
    run.expect_quiet_end("the light window")
    if not shutil.which("weston"):
        print("no weston: the light window on Wayland is not looked at")
        return
    weston = case.weston(xvfb)
    run = WindowRun(case, weston.env())
    Output(xvfb, case.folder).wait_for(intro_2x, PALETTE_GREEN, "the intro")
    expect_light(run, "Wayland", sdl_allowed=False)
    xvfb.run("xdotool", "key", "Escape", "Escape", check=True)
    run.expect_quiet_end("the light window on Wayland")


CASES = [question_played, result_screen, window_destroyed, x_server_gone, out_of_descriptors, wayland, no_window,
         full_screen, icon_and_class, wayland_desktop, wayland_scales, wayland_room, wayland_held_key, no_gl_stack, clicks,
         full_screen_without_a_manager, full_screen_shapes, full_screen_key_held, toggles_then_a_signal,
         wake_ups_per_key, mutter_full_screen, frame_fits]


def run_case(function, arguments):
    quiz, send_close_request = arguments
    case = Case(os.path.abspath(quiz), send_close_request)
    try:
        function(case)
    except subprocess.CalledProcessError as failure:  # a tool that failed
        raise Failure(str(failure))
    finally:
        case.close()


if __name__ == "__main__":
    run_cases(lambda: {case.__name__: case for case in CASES}, run_case, needs_of=lambda: Window.TOOLS)
