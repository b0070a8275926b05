#!/usr/bin/env python3
"""Every way out of the program, on one display: each row of WAYS_OUT starts
the built program, takes it to a screen, ends it one way, and checks the exit
status, the screen dump (written from the last screen, or absent), that no
temporary file is left beside it, the line on standard error, and on the
terminal that it is given back as it was. Also reports how often the program
wakes while it idles on a question screen.

usage: ways_out_test.py QUIZ DISPLAY ROW [SEND_CLOSE_REQUEST]
       ways_out_test.py --list DISPLAY
       (DISPLAY: terminal, lines, window or headless; ROW: a row's short name as
       --list prints those of a display, or "all"; the window's close button
       is pressed with SEND_CLOSE_REQUEST)

Exits with 77 when the display cannot run here (no tmux, no Xvfb), or has no
such way out.
"""
import collections
import fcntl
import itertools
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from displays import (SKIPPED as SKIP, WAIT, Failure, Pane, Window as XWindow, Xvfb, check,  # noqa: E402
                      clean_up_when_ended, headless_picture, is_running as is_alive, proc_state, program_waits,
                      settled, try_open, wait_until, wake_ups)

IDLE_SECONDS = 5

# What the dump shows: a text on its screen, or None for no dump at all.
INTRO = "Hahaa, nyt se alkaa"
QUESTION_1 = "Kysymys 1  / 10"
QUESTION_2 = "Kysymys 2  / 10"
RESULT = "Sait nimittäin yhteensä"
BLANK = ""  # written, from a screen nothing was drawn on yet

# How a run is set up and ended. `keys` are typed (or, where standard input
# is the keyboard's stand-in, written to it) before the end; `end` is one of
# the ends below; `stdin` and `stdout` name what the program gets; `files`
# is how many file descriptors it may have open, when it is to run out;
# `dump_to` a file given in place of the dump; `stderr` "terminal" when it
# is left on the terminal, as a shell leaves it; `screenshot` whether a
# screenshot is asked for beside the dump.
Way = collections.namedtuple("Way", "name keys end status dump message stdin stdout env files dump_to stderr "
                             "screenshot", defaults=(None, None, None, {}, None, None, None, False))

END_OF_INPUT = "end of input"
DISPLAY_GONE = "display gone"
CONNECTION_CUT = "connection cut"
WINDOW_CLOSED = "window closed"
STALLED_THEN_SIGTERM = "output stalled, then SIGTERM"
STALLED_THEN_SIGSEGV = "output stalled, then SIGSEGV"
STALLED = {STALLED_THEN_SIGTERM: signal.SIGTERM, STALLED_THEN_SIGSEGV: signal.SIGSEGV}
STOPPED_TWICE = "stopped and continued twice, then Esc"
# Started as `quiz &` from a shell: stopped as it takes the terminal over
# (SIGTTOU), then `kill %1`, which continues the job too. The terminal lets
# no job in the background write to it (`stty tostop`), and the program has
# something to write.
IN_BACKGROUND_THEN_SIGTERM = "started in the background, then SIGTERM"
IDLE_THEN_ESC = "idle, then Esc"
IO_ERROR = "read error"
RT_SIGNAL = signal.SIGRTMIN + 2
NO87 = "ei apuprosessoria"
HUGE_NO87 = "x" * 100000  # more than a pipe holds: its write blocks
PIPE_SIZE = 65536  # what a pipe holds by default
# Two ends that meet: the program is stopped, sent the signal (to itself or,
# as Ctrl+C sends it, to its process group), its input ends, and then it is
# continued, so that both are there when it wakes. Which of its threads learns
# of which first is the scheduler's choice: a few runs meet both orders.
SIGNALLED_AND_INPUT_ENDED = "signalled and its input ended while stopped"
MEETING_RUNS = 5
# Ends that come at any moment of the start: a short storm of runs, each ended
# a little later than the one before after the program is seen starting (a
# signal: after its handlers are seen there). The check is the set of
# outcomes and that every run ends, never a time.
STORM_RUNS = 20
DISPLAY_KILLED_EARLY = "the display killed soon after the start"
SIGTERM_EARLY = "SIGTERM soon after the start"
STORMS = {DISPLAY_KILLED_EARLY: 0.050, SIGTERM_EARLY: 0.008}  # the latest end, in seconds
WRITTEN = object()  # the dump written, from whatever screen there was
ONE_LINE = object()  # one line on standard error, whatever it says

WAYS_OUT = [
    Way("B on the result screen", "x" + "\r" * 10 + "b", None, "exit 0", RESULT),
    Way("Esc on a question", "x\x1b", None, "exit 0", QUESTION_1),
    Way("the end of redirected input", "x", END_OF_INPUT, "exit 0", QUESTION_1, stdin="file"),
    Way("SIGTERM", "x", signal.SIGTERM, "exit 143", QUESTION_1),
    Way("SIGINT", "x", signal.SIGINT, "exit 130", QUESTION_1),
    Way("SIGQUIT", "x", signal.SIGQUIT, "exit 131", QUESTION_1),
    Way("SIGHUP", "x", signal.SIGHUP, "exit 129", QUESTION_1),
    Way("SIGPWR", "x", signal.SIGPWR, "exit 158", QUESTION_1),
    Way("a real-time signal", "x", RT_SIGNAL, "exit %d" % (128 + RT_SIGNAL), QUESTION_1),
    Way("SIGRTMIN", "x", signal.SIGRTMIN, "exit %d" % (128 + signal.SIGRTMIN), QUESTION_1),
    Way("SIGRTMAX", "x", signal.SIGRTMAX, "exit %d" % (128 + signal.SIGRTMAX), QUESTION_1),
    Way("SIGSEGV sent from outside", "x", signal.SIGSEGV, "signal 11", None),
    Way("SIGABRT sent from outside", "x", signal.SIGABRT, "signal 6", None),
    Way("the window closed", "x", WINDOW_CLOSED, "exit 0", QUESTION_1),
    Way("window closed, keys from a pipe", "x", WINDOW_CLOSED, "exit 0", QUESTION_1, stdin="pipe"),
    Way("the display gone", "x", DISPLAY_GONE, "exit 129", QUESTION_1, "the display went away"),
    # The pane closed under the program; the window's connection killed by
    # another client.
    Way("the display's connection cut", "x", CONNECTION_CUT, "exit 129", QUESTION_1, "the display went away"),
    # The terminal stalls on what it shows; the others on standard output.
    Way("output stalled, then SIGTERM", "x", STALLED_THEN_SIGTERM, "exit 143",
        {"terminal": QUESTION_1, "lines": QUESTION_1, "window": BLANK, "headless": BLANK}, stdout="unread pipe", env={"NO87": HUGE_NO87}),
    Way("output stalled, then SIGSEGV", "x", STALLED_THEN_SIGSEGV, "signal 11", None, stdout="unread pipe",
        env={"NO87": HUGE_NO87}),
    # Read only once the program waits for room: every byte still arrives.
    Way("standard output non-blocking, read late", "x\x1b", None, "exit 0", QUESTION_1, stdin="pipe",
        stdout="non-blocking pipe", env={"NO87": HUGE_NO87}),
    Way("standard output a closed pipe", "x\x1b", None, "exit 0", QUESTION_1, stdin="file",
        stdout="closed pipe", env={"NO87": NO87}),
    Way("standard input non-blocking", "x2\r", END_OF_INPUT, "exit 0", QUESTION_2, stdin="non-blocking pipe"),
    Way("standard input a directory", "", None, "exit 1", INTRO, "cannot read standard input: Is a directory",
        stdin="directory"),
    # Started without standard input (<&-): a read of it fails.
    Way("standard input closed", "", None, "exit 1", INTRO, "cannot read standard input: Bad file descriptor",
        stdin="closed"),
    Way("idle on a question screen", "x", IDLE_THEN_ESC, "exit 0", QUESTION_1),
    Way("stopped and continued twice", "x", STOPPED_TWICE, "exit 0", QUESTION_1),
    # Too few file descriptors for what the program sets up: it says so
    # before it takes anything over. With the three standard streams open,
    # the signals' pipe takes two, the terminal one, and its terminfo entry
    # one more while it is read (no dump is asked for on the terminal).
    Way("too few files for the signals", "", None, "exit 2", None, "cannot watch for signals: Too many open files",
        stdin="file", files=4),
    Way("too few files for the terminal", "", None, "exit 2", None, "cannot open the terminal: Too many open files",
        stdin="file", files=5),
    Way("too few files for terminfo", "", None, "exit 2", None, "cannot use the terminal: Too many open files",
        stdin="file", files=6),
    Way("started in the background, then SIGTERM", "", IN_BACKGROUND_THEN_SIGTERM, "exit 143", BLANK,
        env={"NO87": NO87}),
    # ... and its last words, on the terminal, do not stop it again.
    Way("started in the background, then SIGTERM, a last word", "", IN_BACKGROUND_THEN_SIGTERM, "exit 2", None,
        "cannot write '/dev/full': No space left on device", dump_to="/dev/full", stderr="terminal"),
    # The signal first, however the program's wait learns of the two.
    Way("SIGTERM and the end of input while stopped", "x", (SIGNALLED_AND_INPUT_ENDED, signal.SIGTERM, os.kill),
        "exit 143", QUESTION_1, stdin="pipe"),
    Way("SIGINT to the group and the end of input while stopped", "x",
        (SIGNALLED_AND_INPUT_ENDED, signal.SIGINT, os.killpg), "exit 130", QUESTION_1, stdin="pipe"),
    Way("SIGHUP and the end of input while stopped", "x", (SIGNALLED_AND_INPUT_ENDED, signal.SIGHUP, os.kill),
        "exit 129", QUESTION_1, stdin="pipe"),
    # Gone before the window is up, the start fails (2); once it is up, the run
    # ends as by a hang-up (129), with the files written.
    Way("the display killed soon after the start", "", DISPLAY_KILLED_EARLY,
        {"exit 2": (None, ONE_LINE), "exit 129": (WRITTEN, "the display went away")}, None, screenshot=True),
    # The program's own end writes every file asked for, of the blank screen
    # at worst, whatever it was doing.
    Way("SIGTERM soon after the start", "", SIGTERM_EARLY, {"exit 143": (WRITTEN, None)}, None, screenshot=True),
]


def short_name(way):
    """The row's name as a test's name: "SIGTERM" -> "sigterm"."""
    return "".join(c if c.isalnum() else "_" for c in way.name.lower()).strip("_").replace("__", "_")


def unread(pipe):
    """How many bytes written into a pipe wait in it."""
    pending = bytearray(4)
    fcntl.ioctl(pipe, termios.FIONREAD, pending)
    return int.from_bytes(pending, sys.byteorder)


def blocked_in_write(pid):
    try:
        with open("/proc/%d/wchan" % pid) as f:
            return "pipe_write" in f.read()
    except OSError:  # ended meanwhile
        return False


def bytes_written(pid):
    with open("/proc/%d/io" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("wchar:"))


def measure_idle(pid, display):
    before, written = wake_ups(pid), bytes_written(pid)
    time.sleep(IDLE_SECONDS)
    after, written = wake_ups(pid), bytes_written(pid) - written
    check(after is not None, "the program ended while idle")
    count = after - before
    print("idle %s: %d voluntary context switches and %d bytes written in %d s on a question screen"
          % (display, count, written, IDLE_SECONDS))
    # Counts, not times: a program that sleeps until something happens
    # stays asleep however loaded the machine is.
    check(count <= 2, "the program woke %d times while idle" % count)
    check(written == 0, "the program wrote %d bytes while idle" % written)


class Run:
    """What every display's run gives the rows: a folder for the dump, the
    program's standard streams set up as a way asks."""

    def __init__(self, way):
        self.way = way
        # The test's own files beside the folder the program writes in, which
        # holds the dump alone.
        self.root = tempfile.mkdtemp(prefix="quiz-ways-out-")
        self.folder = os.path.join(self.root, "out")
        os.mkdir(self.folder)
        self.dump = os.path.join(self.folder, "dump.txt")
        self.shot = os.path.join(self.folder, "shot.png")
        self.stderr_path = os.path.join(self.root, "stderr")
        self.writer = None
        self.stdin_path = None
        self.expected_dump = way.dump
        self.expected_message = way.message
        if way.stdin == "file":
            self.stdin_path = os.path.join(self.root, "keys")
            with open(self.stdin_path, "wb") as f:
                f.write(way.keys.encode())
        elif way.stdin == "directory":
            self.stdin_path = self.folder
        elif way.stdin in ("pipe", "non-blocking pipe"):
            self.make_fifo()

    def make_fifo(self):
        self.stdin_path = os.path.join(self.root, "fifo")
        os.mkfifo(self.stdin_path)

    def open_writer(self):
        self.writer = wait_until("the program to open its input", lambda: try_open(self.stdin_path))

    def output_options(self):
        shot = ["--screenshot", self.shot] if self.way.screenshot else []
        return ["--screen-dump", self.way.dump_to or self.dump, *shot]

    def check_files(self):
        left = sorted(os.listdir(self.folder))
        expected = [] if self.expected_dump is None else ["dump.txt"] + (["shot.png"] if self.way.screenshot else [])
        check(left == expected, "files left: %s, not %s" % (left, expected))
        if self.expected_dump is WRITTEN:
            check(all(os.path.getsize(os.path.join(self.folder, name)) > 0 for name in left), "an empty file left")
        elif self.expected_dump:
            with open(self.dump, encoding="utf-8") as f:
                text = f.read()
            check(self.expected_dump in text, "the dump does not show %r:\n%s" % (self.expected_dump, text[:2500]))
        elif self.expected_dump == BLANK:
            with open(self.dump, encoding="utf-8") as f:
                check(not f.read().split("\n\n")[0].strip(), "the dump is not of an empty screen")

    def stderr_lines(self):
        if self.way.stderr == "terminal":
            return [line for line in self.pane.text().splitlines() if line]
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read().splitlines()

    def check_message(self):
        lines = self.stderr_lines()
        if self.expected_message is ONE_LINE:
            check(len(lines) == 1 and lines[0].startswith("quiz: "), "standard error %r, not one line" % lines)
            return
        expected = ["quiz: " + self.expected_message] if self.expected_message else []
        check(lines == expected, "standard error %r, not %r" % (lines, expected))

    def close(self):
        if self.writer is not None:
            os.close(self.writer)
        shutil.rmtree(self.root, ignore_errors=True)


def status_of(returncode):
    return "exit %d" % returncode if returncode >= 0 else "signal %d" % -returncode


# ---- the displays ------------------------------------------------------------

class Headless:
    """Keys are the bytes of standard input: the run's input is a pipe unless a
    way asks for something else."""
    name = "headless"
    display_gone = None  # nothing to lose

    def __init__(self, quiz):
        self.quiz = quiz

    def command(self, run):
        return [self.quiz, "--display=%s" % self.name] + run.output_options()

    def environment(self, run):
        env = {name: value for name, value in os.environ.items() if name != "NO87"}
        env.update(run.way.env)
        return env

    def stdin_for(self, run):
        if run.way.stdin is None:
            run.way = run.way._replace(stdin="pipe")
        if run.way.stdin == "pipe" and run.stdin_path is None:
            run.make_fifo()
        if run.way.stdin == "closed":
            return os.open(os.devnull, os.O_RDONLY)  # closed in the child before it starts
        flags = os.O_RDONLY | (os.O_NONBLOCK if run.way.stdin in ("pipe", "non-blocking pipe") else 0)
        fd = os.open(run.stdin_path, flags)
        if run.way.stdin == "pipe":
            fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) & ~os.O_NONBLOCK)
        return fd

    def start(self, run):
        stdin = self.stdin_for(run)
        stdout = subprocess.DEVNULL
        if run.way.stdout == "closed pipe":
            reader, stdout = os.pipe()
            os.close(reader)
        elif run.way.stdout in ("unread pipe", "non-blocking pipe"):
            run.unread, stdout = os.pipe()
            if run.way.stdout == "non-blocking pipe":
                os.set_blocking(stdout, False)
        def in_child():
            # A group of its own, whose parent (this test) is in another group
            # of the same session: never an orphaned group, in which the
            # kernel would drop the stop signals the rows send.
            os.setpgid(0, 0)
            # As a shell starts a command in the foreground, also when this
            # test was started in the background, where SIGINT is ignored.
            for number in (signal.SIGINT, signal.SIGQUIT):
                signal.signal(number, signal.SIG_DFL)
            if run.way.stdin == "closed":
                os.close(0)
            if run.way.files:
                resource.setrlimit(resource.RLIMIT_NOFILE, (run.way.files, run.way.files))

        with open(run.stderr_path, "wb") as stderr:
            run.process = subprocess.Popen(self.command(run), stdin=stdin, stdout=stdout, stderr=stderr,
                                           env=self.environment(run), preexec_fn=in_child)
        os.close(stdin)
        if stdout != subprocess.DEVNULL:
            os.close(stdout)
        run.pid = run.process.pid
        if run.way.stdin in ("pipe", "non-blocking pipe"):
            run.open_writer()

    def type_keys(self, run, keys):
        # Output that does not drain holds the program before its first screen.
        if run.way.stdin == "file" or run.way.stdout == "unread pipe" or not keys:
            return
        os.write(run.writer, keys.encode())
        # Read, then handled: a window's program waits in poll already while
        # its watcher has yet to wake for the bytes. An output read late
        # holds the program before it reads.
        if run.way.stdout != "non-blocking pipe":
            wait_until("the program to read the keys", lambda: unread(run.writer) == 0)
        settled(run.pid)

    def end_of_input(self, run):
        os.close(run.writer)
        run.writer = None

    def status(self, run):
        try:
            return status_of(run.process.wait(timeout=WAIT))
        except subprocess.TimeoutExpired:
            run.process.kill()
            raise Failure("the program did not end")

    def check_display_given_back(self, run):
        pass

    def stall_output(self, run):
        wait_until("the program to wait on its output", lambda: blocked_in_write(run.pid))

    def read_output_late(self, run):
        wait_until("the program to fill its output", lambda: bytes_written(run.pid) >= PIPE_SIZE)
        settled(run.pid)
        output = b""
        while True:
            chunk = os.read(run.unread, PIPE_SIZE)
            if not chunk:
                return output
            output += chunk

    def stop_and_continue(self, run):
        os.kill(run.pid, signal.SIGTSTP)
        wait_until("the program to stop", lambda: proc_state(run.pid) == "T")
        os.kill(run.pid, signal.SIGCONT)
        wait_until("the program to go on", lambda: proc_state(run.pid) != "T")
        settled(run.pid)

    def close(self, run):
        # A start that failed before the program did leaves no process.
        if getattr(run, "process", None) is not None and run.process.poll() is None:
            run.process.kill()
            run.process.wait()
        if getattr(run, "unread", None) is not None:
            os.close(run.unread)


class Window(Headless):
    """A window on a virtual X screen of its own, keys typed with xdotool; a
    way that asks for redirected input gives the keys through standard input.
    Each key's handshake is the window's picture: after it, the window shows
    what the headless display draws from the same keys."""
    name = "window"
    KEYS = {"x": "x", "\r": "Return", "\x1b": "Escape", "b": "b", "2": "2"}
    ENDING = ("\x1b", "b")  # the keys that end the run where these rows type them: nothing more to see

    def __init__(self, quiz, send_close_request):
        super().__init__(quiz)
        self.send_close_request = send_close_request
        self.xvfb = None
        self.window = None

    def environment(self, run):
        env = super().environment(run)
        env.update(DISPLAY=self.xvfb.display, SDL_VIDEODRIVER="x11")
        env.pop("WAYLAND_DISPLAY", None)
        # The desktop's libraries keep allocations to the end (see the window test).
        env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        return env

    def stdin_for(self, run):
        if run.way.stdin is None:
            return os.open(os.devnull, os.O_RDONLY)  # the window's own keys
        return super().stdin_for(run)

    def start(self, run):
        self.xvfb = Xvfb(run.root)
        self.window = None
        run.typed = ""
        super().start(run)
        # The window is looked for where it is typed into or acted on.
        acted_on = run.way.stdin is None or run.way.end in (WINDOW_CLOSED, CONNECTION_CUT)
        if acted_on and run.way.stdout != "unread pipe" and run.way.end not in STORMS:
            self.window = XWindow(self.xvfb, run.root, focus=run.way.stdin is None)
            self.wait_for_the_screen(run)

    def wait_for_the_screen(self, run):
        """The window shows what the keys given so far draw."""
        expected = os.path.join(run.root, "after-%d-keys.png" % len(run.typed))
        if not os.path.exists(expected):
            headless_picture(self.quiz, run.typed, expected, self.window.scale())
        self.window.wait_for_picture(expected, "the screen after %r" % run.typed)

    def type_keys(self, run, keys):
        if run.way.stdin is not None or run.way.stdout == "unread pipe":
            super().type_keys(run, keys)
            if self.window and run.way.stdin == "pipe" and keys:
                run.typed += keys
                self.wait_for_the_screen(run)
            return
        for key in keys:
            self.window.keys(self.KEYS[key])
            if key not in self.ENDING:
                run.typed += key
                self.wait_for_the_screen(run)
        settled(run.pid)

    def display_gone(self, run):
        self.xvfb.stop()

    def connection_cut(self, run):
        self.window.xdotool("windowkill", self.window.id)

    def close_window(self, run):
        self.xvfb.run(self.send_close_request, self.window.id, check=True)

    def close(self, run):
        try:
            super().close(run)
        finally:
            if self.xvfb:
                self.xvfb.stop()
            if getattr(run, "held_number", None):
                run.held_number.close()


class Terminal:
    """A tmux pane of a private server; the pane wrapper records the status
    and the terminal's modes before and after."""
    name = "terminal"
    KEYS = {"x": "x", "\r": "Enter", "\x1b": "Escape", "b": "b", "2": "2"}
    options = []  # the display's own

    def __init__(self, quiz):
        self.quiz = quiz
        self.panes = itertools.count()

    def start(self, run):
        program, args = self.quiz, [*self.options, *run.output_options()]
        if run.way.files:
            program, args = shutil.which("prlimit"), ["--nofile=%d" % run.way.files, "--", self.quiz, *self.options]
        options = ["--stderr", run.stderr_path] if run.way.stderr != "terminal" else []
        stdin = None
        if run.way.stdin == "non-blocking pipe":
            options += ["--stdin-nonblocking", run.stdin_path]
        elif run.way.stdin in ("file", "directory", "pipe"):
            stdin = run.stdin_path
        elif run.way.stdin == "closed":
            options += ["--stdin-closed"]
        if run.way.stdout == "closed pipe":
            options += ["--stdout-closed-pipe"]
        if run.way.end == IN_BACKGROUND_THEN_SIGTERM:
            options += ["--background", "--tostop"]
        env = {name: value for name, value in run.way.env.items() if name != "NO87" or value != HUGE_NO87}
        if run.way.files:
            # A sanitizer's leak check at the end needs a descriptor of its own.
            env["ASAN_OPTIONS"] = (os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0").lstrip(":")
        # A server of its own each time: a storm's next one is never the last
        # one still going away.
        run.pane = Pane("ways-out-%d" % next(self.panes), program, env=env, args=args, stdin=stdin,
                        wrapper_options=options)
        run.pid = run.pane.pid
        if run.way.stdin in ("pipe", "non-blocking pipe"):
            run.open_writer()
        if run.way.stdin not in ("file", "directory", "closed") and run.way.end != IN_BACKGROUND_THEN_SIGTERM \
                and run.way.end not in STORMS:
            run.pane.wait_for_text(INTRO)

    def type_keys(self, run, keys):
        if not keys or run.way.stdin == "file":
            return
        if run.way.stdin == "non-blocking pipe":
            os.write(run.writer, keys.encode())
            return
        if run.way.stdin == "pipe":
            os.write(run.writer, keys.encode())
        else:
            run.pane.keys(*[self.KEYS[k] for k in keys])
        if keys == "x":
            run.pane.wait_for_text(QUESTION_1)
        settled(run.pid)

    def end_of_input(self, run):
        os.close(run.writer)
        run.writer = None

    def display_gone(self, run):
        run.pane.tmux("kill-server")

    def connection_cut(self, run):
        run.pane.tmux("kill-pane", "-t", "0")

    def stall_output(self, run):
        """The terminal stops reading: its server is stopped and what it has
        yet to read fills up; then the program is made to draw its screen
        again, which it cannot write."""
        server = int(run.pane.tmux("display-message", "-p", "#{pid}").strip())
        tty = run.pane.format("pane_tty")
        os.kill(server, signal.SIGSTOP)
        run.stopped_server = server
        fd = os.open(tty, os.O_WRONLY | os.O_NONBLOCK | os.O_NOCTTY)
        try:
            while True:
                os.write(fd, b"roskaa " * 512)
        except BlockingIOError:
            pass
        finally:
            os.close(fd)
        os.kill(run.pid, signal.SIGTSTP)
        wait_until("the program to stop", lambda: proc_state(run.pid) == "T")
        stopped = wake_ups(run.pid)
        os.kill(run.pid, signal.SIGCONT)
        # It tries to draw the screen again, and waits: on the terminal, for
        # a key, or stopped once more.
        wait_until("the program to try to draw again", lambda: (wake_ups(run.pid) or 0) > stopped and (
            proc_state(run.pid) == "T" or program_waits(run.pid)))

    def stop_and_continue(self, run):
        """Stopped, the terminal is the shell's as it was; continued, the
        program's again."""
        stopped = os.path.join(run.pane.dir, "stty_stopped")
        if os.path.exists(stopped):
            os.unlink(stopped)
        os.kill(run.pid, signal.SIGTSTP)
        modes = wait_until("the program to stop", lambda: run.pane.read("stty_stopped"))
        check(modes == run.pane.before, "terminal modes not given back on a stop")
        check(run.pane.format("alternate_on") == "0", "the canvas stays while stopped")
        check(run.pane.format("cursor_flag") == "1", "the cursor stays hidden while stopped")
        os.kill(run.pid, signal.SIGCONT)
        self.taken_over_again(run)
        run.pane.wait_for_text(QUESTION_1)
        settled(run.pid)

    def taken_over_again(self, run):
        wait_until("the canvas again", lambda: run.pane.format("alternate_on") == "1")

    def in_background_then_sigterm(self, run):
        wait_until("the program to stop", lambda: proc_state(run.pid) == "T")
        os.kill(run.pid, signal.SIGTERM)
        os.kill(run.pid, signal.SIGCONT)

    def status(self, run):
        status = run.pane.status()
        if getattr(run, "stopped_server", None):
            os.kill(run.stopped_server, signal.SIGCONT)
        return status

    def check_display_given_back(self, run):
        if run.way.end in (DISPLAY_GONE, CONNECTION_CUT):
            return
        check(run.pane.read("stty_after") == run.pane.before, "terminal modes not restored:\n before %s\n after  %s"
              % (run.pane.before, run.pane.read("stty_after")))
        if run.way.end not in STALLED:  # what it did not take is lost
            run.pane.expect_terminal_restored()

    def close(self, run):
        if getattr(run, "stopped_server", None):
            os.kill(run.stopped_server, signal.SIGCONT)
        # A program a failed row left running, stopped or not, ends with it;
        # the pane's wrapper waits for it. It leads a process group of its own.
        if is_alive(run.pid):
            os.killpg(run.pid, signal.SIGKILL)
        run.pane.close()


class Lines(Terminal):
    """The line display: the same pane, the screen written as lines."""
    name = "lines"
    options = ["--display=lines"]

    def taken_over_again(self, run):
        wait_until("the program to go on", lambda: proc_state(run.pid) != "T")


DISPLAYS = {"terminal": Terminal, "lines": Lines, "window": Window, "headless": Headless}
NEEDS = {"terminal": ["tmux"], "lines": ["tmux"], "window": XWindow.TOOLS, "headless": []}


def applies(display, way):
    """Whether the display has this way out."""
    if way.end in (DISPLAY_GONE, CONNECTION_CUT) and display.display_gone is None:
        return False
    if way.end == WINDOW_CLOSED and display.name != "window":
        return False
    if display.name == "window" and way.stdin in ("directory", "closed"):
        return False  # there, only redirected data takes the keys' place; a directory is not
    if display.name == "lines" and (way.files or 0) > 5:
        return False  # lines need no terminfo entry
    if isinstance(display, Terminal) and way.stdout == "non-blocking pipe":
        return False  # the terminal's pane gives the program no such output
    if not isinstance(display, Terminal) and (way.end == IN_BACKGROUND_THEN_SIGTERM or (way.files or 0) > 4):
        return False  # only a terminal has a foreground, and a terminfo entry
    if way.end == DISPLAY_KILLED_EARLY and display.name != "window":
        return False  # a desktop's server, whose death the window meets wherever it is in its start
    return True


def all_stopped(pid):
    """Every thread of the program stopped."""
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:  # ended meanwhile
        return False
    states = []
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/stat" % (pid, task)) as f:
                states.append(f.read().rsplit(")", 1)[1].split()[0])
        except OSError:  # ended meanwhile
            return False
    return all(state == "T" for state in states)


def signal_and_end_input_while_stopped(display, run, number, send):
    os.kill(run.pid, signal.SIGSTOP)
    wait_until("the program to stop", lambda: all_stopped(run.pid))
    send(run.pid, number)
    display.end_of_input(run)
    os.kill(run.pid, signal.SIGCONT)


def catches(pid, number):
    """The program has its handler for the signal installed."""
    try:
        with open("/proc/%d/status" % pid) as f:
            caught = next(int(line.split()[1], 16) for line in f if line.startswith("SigCgt:"))
    except (OSError, StopIteration):  # ended meanwhile
        return False
    return bool(caught & (1 << (number - 1)))


def kill_keeping_its_number(xvfb):
    """Kills the X server while its display number stays taken, so that a
    program still starting cannot reach another test's server started on
    that number meanwhile (it would play there, for good): a server takes a
    number whose abstract socket it can bind, and this test binds the killed
    one's, until the socket is closed. None when another server took the
    number first: the run then tells nothing."""
    xvfb.stop()
    address = "\0/tmp/.X11-unix/X" + xvfb.display.lstrip(":")
    deadline = time.monotonic() + WAIT
    while True:
        held = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            held.bind(address)
            return held
        except OSError:
            held.close()
        # Bound still: by a child the server left (for a moment), or by a
        # server that listens.
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as probe:
            if probe.connect_ex(address) == 0:
                return None
        check(time.monotonic() < deadline, "the killed server's number stays bound")
        time.sleep(0.01)


def end_early(display, run, delay):
    if run.way.end == SIGTERM_EARLY:
        # Counted from the moment the handlers are there, which the first run
        # meets at once, in the middle of the start: looked at without a
        # pause, so as to meet that moment closely.
        deadline = time.monotonic() + WAIT
        while not catches(run.pid, signal.SIGTERM) and is_alive(run.pid):
            check(time.monotonic() < deadline, "timed out waiting for the handlers")
    time.sleep(delay)  # not a wait for anything: when the end comes
    if run.way.end == DISPLAY_KILLED_EARLY:
        run.held_number = kill_keeping_its_number(display.xvfb)
        run.void = run.held_number is None
    else:
        os.kill(run.pid, signal.SIGTERM)


def play(display, way):
    """One row: one run, or a storm of them, each ended later than the one
    before; every run of a storm is played, and its outcomes counted."""
    if isinstance(way.end, tuple) and way.end[0] == SIGNALLED_AND_INPUT_ENDED:
        for _ in range(MEETING_RUNS):
            play_once(display, way)
        return None
    if way.end not in STORMS:
        return play_once(display, way)
    outcomes = collections.Counter()
    failures = []
    for n in range(STORM_RUNS):
        delay = STORMS[way.end] * n / (STORM_RUNS - 1)
        try:
            outcomes[play_once(display, way, delay)] += 1
        except Failure as failure:
            outcomes["failed"] += 1
            failures.append("after %.1f ms: %s" % (delay * 1000, failure))
    print("%s, %s: %s" % (display.name, way.name, ", ".join("%s %d" % item for item in sorted(outcomes.items()))))
    check(not failures, "%d of %d runs: %s" % (len(failures), STORM_RUNS, "; ".join(failures[:3])))


def play_once(display, way, delay=None):
    """One run; its status."""
    run = Run(way)
    if isinstance(way.dump, dict):
        run.expected_dump = way.dump[display.name]
    try:
        display.start(run)
        if delay is not None:
            end_early(display, run, delay)
            if getattr(run, "void", False):
                return "not counted: the number taken by another server"
            status = display.status(run)
            check(status in way.status, "ended with %s, not one of %s; standard error: %r"
                  % (status, ", ".join(sorted(way.status)), open(run.stderr_path, errors="replace").read()))
            run.expected_dump, run.expected_message = way.status[status]
            display.check_display_given_back(run)
            run.check_files()
            run.check_message()
            return status
        keys = way.keys if way.stdin != "file" else ""
        display.type_keys(run, keys)
        output = display.read_output_late(run) if way.stdout == "non-blocking pipe" else None
        if way.end == END_OF_INPUT and way.stdin != "file":
            display.end_of_input(run)
        elif way.end == DISPLAY_GONE:
            display.display_gone(run)
        elif way.end == CONNECTION_CUT:
            display.connection_cut(run)
        elif way.end == WINDOW_CLOSED:
            display.close_window(run)
        elif way.end in STALLED:
            display.stall_output(run)
            os.kill(run.pid, STALLED[way.end])
        elif way.end == IDLE_THEN_ESC:
            if display.name != "headless":
                measure_idle(run.pid, display.name)
            display.type_keys(run, "\x1b")
        elif way.end == IN_BACKGROUND_THEN_SIGTERM:
            display.in_background_then_sigterm(run)
        elif way.end == STOPPED_TWICE:
            for _ in range(2):
                display.stop_and_continue(run)
            display.type_keys(run, "\x1b")
        elif isinstance(way.end, tuple) and way.end[0] == SIGNALLED_AND_INPUT_ENDED:
            signal_and_end_input_while_stopped(display, run, *way.end[1:])
        elif isinstance(way.end, int):
            os.kill(run.pid, way.end)
        status = display.status(run)
        check(status == way.status, "ended with %s, not %s; standard error: %r"
              % (status, way.status, run.stderr_lines()))
        display.check_display_given_back(run)
        run.check_files()
        run.check_message()
        if output is not None:
            check(HUGE_NO87.encode() in output, "%d of the %d bytes written arrived" % (len(output), len(HUGE_NO87)))
        return status
    finally:
        display.close(run)
        run.close()


def main():
    if sys.argv[1] == "--list":
        display = DISPLAYS[sys.argv[2]]
        print(";".join(short_name(way) for way in WAYS_OUT if applies(display, way)))
        return
    quiz, name, row = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
    missing = [tool for tool in NEEDS[name] if not shutil.which(tool)]
    if missing:
        print("SKIP: %s not installed" % ", ".join(missing))
        sys.exit(SKIP)
    display = DISPLAYS[name](quiz, *sys.argv[4:])
    ways = [way for way in WAYS_OUT if row in ("all", short_name(way))]
    check(ways, "no row %r" % row)
    if not any(applies(display, way) for way in ways):
        print("SKIP: no such way out here")
        sys.exit(SKIP)
    failures = 0
    for way in ways:
        if not applies(display, way):
            continue
        try:
            play(display, way)
            print("%-40s ok" % way.name)
        except Failure as failure:
            failures += 1
            print("%-40s FAILED: %s" % (way.name, failure))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    clean_up_when_ended()
    main()
