#!/usr/bin/env python3
"""Every way out of the program, on one display: each row of the table
(ways.py) starts the built program, takes it to a screen, ends it one way,
and checks the exit status, the screen dump (written from the last screen,
or absent), that no temporary file is left beside it, the line on standard
error, and on the terminal that it is given back as it was. Also reports how
often the program wakes while it idles on a question screen.

usage: ways_out_test.py --list DISPLAY
       ways_out_test.py DISPLAY ROW|all QUIZ [SEND_CLOSE_REQUEST]
       (DISPLAY: terminal, lines, window, wayland or headless; ROW: a row's short name
       as --list prints those of a display; the window's close button is
       pressed with SEND_CLOSE_REQUEST)
"""
import collections
import os
import shutil
import signal
import socket
import sys
import tempfile
import time

import ways
from ways import BLANK, HUGE_NO87, ONE_LINE, WRITTEN, Event, Meeting, Signal, Stalled, Storm
from cases import main as run_cases  # noqa: E402
from displays import WAIT, Failure, check, is_running, try_open, wait_until, wake_ups  # noqa: E402
from headless import Headless, bytes_written  # noqa: E402
from terminal import Lines, Terminal  # noqa: E402
from window import Window  # noqa: E402
from wayland import Wayland  # noqa: E402

IDLE_SECONDS = 5
DISPLAYS = {display.name: display for display in (Terminal, Lines, Window, Wayland, Headless)}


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


class WayRun:
    """What every display's run gives the rows: a folder for the dump, the
    program's standard streams set up as a way asks."""

    def __init__(self, way, display):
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
        self.expected_dump = way.dump_on(display.name)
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
        if self.way.stderr_on_terminal:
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


def signal_and_end_input_while_stopped(display, run, meeting):
    os.kill(run.pid, signal.SIGSTOP)
    wait_until("the program to stop", lambda: all_stopped(run.pid))
    meeting.send(run.pid, meeting.number)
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
    if not run.way.end.display_killed:
        # Counted from the moment the handlers are there, which the first run
        # meets at once, in the middle of the start: looked at without a
        # pause, so as to meet that moment closely.
        deadline = time.monotonic() + WAIT
        while not catches(run.pid, signal.SIGTERM) and is_running(run.pid):
            check(time.monotonic() < deadline, "timed out waiting for the handlers")
    time.sleep(delay)  # not a wait for anything: when the end comes
    if run.way.end.display_killed:
        run.held_number = kill_keeping_its_number(display.xvfb)
        run.void = run.held_number is None
    else:
        os.kill(run.pid, signal.SIGTERM)


def play(display, way):
    """One row: one run, or a storm of them, each ended later than the one
    before; every run of a storm is played, and its outcomes counted."""
    if isinstance(way.end, Meeting):
        for _ in range(way.end.runs):
            play_once(display, way)
        return
    if not isinstance(way.end, Storm):
        play_once(display, way)
        return
    storm = way.end
    outcomes = collections.Counter()
    failures = []
    for n in range(storm.runs):
        delay = storm.latest * n / (storm.runs - 1)
        try:
            outcomes[play_once(display, way, delay)] += 1
        except Failure as failure:
            outcomes["failed"] += 1
            failures.append("after %.1f ms: %s" % (delay * 1000, failure))
    print("%s, %s: %s" % (display.name, way.name, ", ".join("%s %d" % item for item in sorted(outcomes.items()))))
    check(not failures, "%d of %d runs: %s" % (len(failures), storm.runs, "; ".join(failures[:3])))


def play_storm_run(display, run, delay):
    end_early(display, run, delay)
    if getattr(run, "void", False):
        return "not counted: the number taken by another server"
    status = display.status(run)
    outcomes = {expected.shown(): outcome for expected, outcome in run.way.end.outcomes.items()}
    check(status in outcomes, "ended with %s, not one of %s; standard error: %r"
          % (status, ", ".join(sorted(outcomes)), open(run.stderr_path, errors="replace").read()))
    run.expected_dump, run.expected_message = outcomes[status].dump, outcomes[status].message
    display.check_display_given_back(run)
    run.check_files()
    run.check_message()
    return status


def end(display, run):
    """Ends the run as its way says, once its keys are typed."""
    way = run.way
    if way.end == Event.END_OF_INPUT and way.stdin != "file":
        display.end_of_input(run)
    elif way.end == Event.DISPLAY_GONE:
        display.display_gone(run)
    elif way.end == Event.CONNECTION_CUT:
        display.connection_cut(run)
    elif way.end == Event.WINDOW_CLOSED:
        display.close_window(run)
    elif isinstance(way.end, Stalled):
        display.stall_output(run)
        os.kill(run.pid, way.end.number)
    elif way.end == Event.IDLE_THEN_ESC:
        if display.measures_idle:
            measure_idle(run.pid, display.name)
        display.type_keys(run, "\x1b")
    elif way.end == Event.IN_BACKGROUND_THEN_SIGTERM:
        display.in_background_then_sigterm(run)
    elif way.end == Event.STOPPED_TWICE:
        for _ in range(2):
            display.stop_and_continue(run)
        display.type_keys(run, "\x1b")
    elif isinstance(way.end, Meeting):
        signal_and_end_input_while_stopped(display, run, way.end)
    elif isinstance(way.end, Signal):
        os.kill(run.pid, way.end.number)


def play_once(display, way, delay=None):
    """One run; its status."""
    run = WayRun(way, display)
    try:
        display.start(run)
        if delay is not None:
            return play_storm_run(display, run, delay)
        display.type_keys(run, way.keys if way.stdin != "file" else "")
        output = display.read_output_late(run) if way.stdout == "non-blocking pipe" else None
        end(display, run)
        status = display.status(run)
        check(status == way.status.shown(), "ended with %s, not %s; standard error: %r"
              % (status, way.status.shown(), run.stderr_lines()))
        display.check_display_given_back(run)
        run.check_files()
        run.check_message()
        if output is not None:
            check(HUGE_NO87.encode() in output, "%d of the %d bytes written arrived" % (len(output), len(HUGE_NO87)))
        return status
    finally:
        display.close(run)
        run.close()


def ways_of(name):
    """The rows the display has, by their short names: what --list gives
    CMake and what a run may be asked for, from the same question."""
    display = DISPLAYS[name]
    return {ways.short_name(way): way for way in ways.WAYS_OUT if ways.applies(display, way)}


def play_row(way, arguments, name):
    quiz, *more = arguments
    display = DISPLAYS[name](os.path.abspath(quiz), *more)
    play(display, way)


if __name__ == "__main__":
    run_cases(ways_of, play_row, needs_of=lambda name: DISPLAYS[name].needs, grouped=True)
