"""The table of the ways out: how each run is set up, ended, and what it
leaves. Each display (headless.py, window.py, wayland.py, terminal.py) says what it has
in its class's own attributes, and `applies` reads only those: the listing
for CMake and the run ask the same question of the same thing.
"""
import dataclasses
import enum
import os
import signal
import sys
from typing import Callable, Mapping, Optional, Union

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "harness"))
from facts import exit_status  # noqa: E402

# What the dump shows: a text on its screen, or None for no dump at all.
INTRO = "Hahaa, nyt se alkaa"
QUESTION_1 = "Kysymys 1  / 10"
QUESTION_2 = "Kysymys 2  / 10"
RESULT = "Sait nimittäin yhteensä"
BLANK = ""  # written, from a screen nothing was drawn on yet
WRITTEN = object()  # the dump written, from whatever screen there was
ONE_LINE = object()  # one line on standard error, whatever it says

NO87 = "ei apuprosessoria"
HUGE_NO87 = "x" * 100000  # more than a pipe holds: its write blocks
RT_SIGNAL = signal.SIGRTMIN + 2


class Event(enum.Enum):
    """An end that is not a signal sent at once."""
    BY_THE_KEYS = "the keys typed end the run"
    END_OF_INPUT = "end of input"
    DISPLAY_GONE = "display gone"
    CONNECTION_CUT = "connection cut"
    WINDOW_CLOSED = "window closed"
    IDLE_THEN_ESC = "idle, then Esc"
    STOPPED_TWICE = "stopped and continued twice, then Esc"
    # Started as `quiz &` from a shell: stopped as it takes the terminal over
    # (SIGTTOU), then `kill %1`, which continues the job too. The terminal lets
    # no job in the background write to it (`stty tostop`), and the program has
    # something to write.
    IN_BACKGROUND_THEN_SIGTERM = "started in the background, then SIGTERM"


@dataclasses.dataclass(frozen=True)
class Signal:
    """A signal sent to the program once it shows the screen."""
    number: int


@dataclasses.dataclass(frozen=True)
class Stalled:
    """The output stops draining, then the signal comes."""
    number: int


@dataclasses.dataclass(frozen=True)
class Meeting:
    """Two ends that meet: the program is stopped, sent the signal (to itself
    or, as Ctrl+C sends it, to its process group), its input ends, and then it
    is continued, so that both are there when it wakes. Which of its threads
    learns of which first is the scheduler's choice: a few runs meet both
    orders."""
    number: int
    send: Callable[[int, int], None]
    runs: int = 5


@dataclasses.dataclass(frozen=True)
class Status:
    """An end's status, read from the build's facts when it is checked (the
    listing runs before they are built): a cause as product_facts names it,
    the signal's number with "signal", or "killed" by a signal."""
    cause: str
    number: int = 0

    def shown(self):
        """As the run's status reads: "exit N" or "signal N"."""
        if self.cause == "killed":
            return "signal %d" % self.number
        return exit_status(self.cause, self.number)


@dataclasses.dataclass(frozen=True)
class Outcome:
    dump: object  # as Way.dump
    message: object  # as Way.message


@dataclasses.dataclass(frozen=True)
class Storm:
    """Ends that come at any moment of the start: a short storm of runs, each
    ended a little later than the one before after the program is seen
    starting (a signal: after its handlers are seen there). The check is the
    set of outcomes and that every run ends, never a time."""
    display_killed: bool  # the desktop's server killed; else SIGTERM
    latest: float  # seconds
    outcomes: Mapping[Status, Outcome]
    runs: int = 20


End = Union[Event, Signal, Stalled, Meeting, Storm]


@dataclasses.dataclass(frozen=True)
class Way:
    """How a run is set up and ended. `keys` are typed (or, where standard
    input is the keyboard's stand-in, written to it) before the end; `dump`
    what the dump shows (a text, BLANK, WRITTEN, None for none, or a text by
    display); `message` the line on standard error after "quiz: ", None for
    none; `stdin` and `stdout` what the program gets (None: the display's
    own); `files` how many file descriptors it may have open, when it is to
    run out; `dump_to` a file given in place of the dump; `stderr_on_terminal`
    when standard error is left on the terminal, as a shell leaves it;
    `screenshot` whether one is asked for beside the dump."""
    name: str
    keys: str
    end: End
    status: Optional[Status]  # a storm's are its outcomes
    dump: object
    message: Optional[str] = None
    stdin: Optional[str] = None  # file, pipe, non-blocking pipe, directory, closed
    stdout: Optional[str] = None  # unread pipe, non-blocking pipe, closed pipe
    env: Mapping[str, str] = dataclasses.field(default_factory=dict)
    files: int = 0
    dump_to: Optional[str] = None
    stderr_on_terminal: bool = False
    screenshot: bool = False

    def dump_on(self, display):
        return self.dump[display] if isinstance(self.dump, dict) else self.dump


def signalled(number):
    return Status("signal", number)


ORDERLY = Status("orderly")
GONE = Status("display_gone")
MESSAGE_GONE = "the display went away"

WAYS_OUT = [
    Way("B on the result screen", "x" + "\r" * 10 + "b", Event.BY_THE_KEYS, ORDERLY, RESULT),
    Way("Esc on a question", "x\x1b", Event.BY_THE_KEYS, ORDERLY, QUESTION_1),
    Way("the end of redirected input", "x", Event.END_OF_INPUT, ORDERLY, QUESTION_1, stdin="file"),
    *[Way(name, "x", Signal(number), signalled(number), QUESTION_1) for name, number in [
        ("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT), ("SIGQUIT", signal.SIGQUIT),
        ("SIGHUP", signal.SIGHUP), ("SIGPWR", signal.SIGPWR), ("a real-time signal", RT_SIGNAL),
        ("SIGRTMIN", signal.SIGRTMIN), ("SIGRTMAX", signal.SIGRTMAX)]],
    # A fault's signal: the handler undoes what was taken over and dies of it, no dump.
    Way("SIGSEGV sent from outside", "x", Signal(signal.SIGSEGV), Status("killed", signal.SIGSEGV), None),
    Way("SIGABRT sent from outside", "x", Signal(signal.SIGABRT), Status("killed", signal.SIGABRT), None),
    Way("the window closed", "x", Event.WINDOW_CLOSED, Status("window_closed"), QUESTION_1),
    Way("window closed, keys from a pipe", "x", Event.WINDOW_CLOSED, Status("window_closed"), QUESTION_1,
        stdin="pipe"),
    Way("the display gone", "x", Event.DISPLAY_GONE, GONE, QUESTION_1, MESSAGE_GONE),
    # The pane closed under the program; the window's connection killed by
    # another client.
    Way("the display's connection cut", "x", Event.CONNECTION_CUT, GONE, QUESTION_1, MESSAGE_GONE),
    # The terminal stalls on what it shows; the others on standard output.
    Way("output stalled, then SIGTERM", "x", Stalled(signal.SIGTERM), signalled(signal.SIGTERM),
        {"terminal": QUESTION_1, "lines": QUESTION_1, "window": BLANK, "wayland": BLANK, "headless": BLANK}, stdout="unread pipe",
        env={"NO87": HUGE_NO87}),
    Way("output stalled, then SIGSEGV", "x", Stalled(signal.SIGSEGV), Status("killed", signal.SIGSEGV), None, stdout="unread pipe",
        env={"NO87": HUGE_NO87}),
    # Read only once the program waits for room: every byte still arrives.
    Way("standard output non-blocking, read late", "x\x1b", Event.BY_THE_KEYS, ORDERLY, QUESTION_1, stdin="pipe",
        stdout="non-blocking pipe", env={"NO87": HUGE_NO87}),
    Way("standard output a closed pipe", "x\x1b", Event.BY_THE_KEYS, ORDERLY, QUESTION_1, stdin="file",
        stdout="closed pipe", env={"NO87": NO87}),
    Way("standard input non-blocking", "x2\r", Event.END_OF_INPUT, ORDERLY, QUESTION_2, stdin="non-blocking pipe"),
    Way("standard input a directory", "", Event.BY_THE_KEYS, Status("input_error"), INTRO,
        "cannot read standard input: Is a directory", stdin="directory"),
    # Started without standard input (<&-): a read of it fails.
    Way("standard input closed", "", Event.BY_THE_KEYS, Status("input_error"), INTRO,
        "cannot read standard input: Bad file descriptor", stdin="closed"),
    Way("idle on a question screen", "x", Event.IDLE_THEN_ESC, ORDERLY, QUESTION_1),
    Way("stopped and continued twice", "x", Event.STOPPED_TWICE, ORDERLY, QUESTION_1),
    # Too few file descriptors for what the program sets up: it says so
    # before it takes anything over. With the three standard streams open,
    # the signals' pipe takes two, the terminal one, and its terminfo entry
    # one more while it is read (no dump is asked for on the terminal).
    Way("too few files for the signals", "", Event.BY_THE_KEYS, Status("no_signals"), None,
        "cannot watch for signals: Too many open files", stdin="file", files=4),
    Way("too few files for the terminal", "", Event.BY_THE_KEYS, Status("no_display"), None,
        "cannot open the terminal: Too many open files", stdin="file", files=5),
    Way("too few files for terminfo", "", Event.BY_THE_KEYS, Status("no_display"), None,
        "cannot use the terminal: Too many open files", stdin="file", files=6),
    Way("started in the background, then SIGTERM", "", Event.IN_BACKGROUND_THEN_SIGTERM,
        signalled(signal.SIGTERM), BLANK, env={"NO87": NO87}),
    # ... and its last words, on the terminal, do not stop it again.
    Way("started in the background, then SIGTERM, a last word", "", Event.IN_BACKGROUND_THEN_SIGTERM,
        Status("output_failed"), None, "cannot write '/dev/full': No space left on device", dump_to="/dev/full",
        stderr_on_terminal=True),
    # The signal first, however the program's wait learns of the two.
    Way("SIGTERM and the end of input while stopped", "x", Meeting(signal.SIGTERM, os.kill),
        signalled(signal.SIGTERM), QUESTION_1, stdin="pipe"),
    Way("SIGINT to the group and the end of input while stopped", "x", Meeting(signal.SIGINT, os.killpg),
        signalled(signal.SIGINT), QUESTION_1, stdin="pipe"),
    Way("SIGHUP and the end of input while stopped", "x", Meeting(signal.SIGHUP, os.kill),
        signalled(signal.SIGHUP), QUESTION_1, stdin="pipe"),
    # Gone before the window is up, the start fails; once it is up, the run
    # ends as by a hang-up, with the files written.
    Way("the display killed soon after the start", "", Storm(True, 0.050, {
        Status("no_display"): Outcome(None, ONE_LINE), GONE: Outcome(WRITTEN, MESSAGE_GONE)}),
        None, None, screenshot=True),
    # The program's own end writes every file asked for, of the blank screen
    # at worst, whatever it was doing.
    Way("SIGTERM soon after the start", "", Storm(False, 0.008, {signalled(signal.SIGTERM): Outcome(WRITTEN, None)}),
        None, None, screenshot=True),
]


def short_name(way):
    """The row's name as a test's name: "SIGTERM" -> "sigterm"."""
    return "".join(c if c.isalnum() else "_" for c in way.name.lower()).strip("_").replace("__", "_")


def applies(display, way):
    """Whether the display (its class) has this way out."""
    if way.end in (Event.DISPLAY_GONE, Event.CONNECTION_CUT) and not display.can_lose_its_display:
        return False
    if way.end == Event.CONNECTION_CUT and not display.can_cut_its_connection:
        return False
    if way.end == Event.WINDOW_CLOSED and not display.has_a_window:
        return False
    if way.stdin in ("directory", "closed") and not display.keys_from_any_input:
        return False  # a window's keys are its own; only redirected data takes their place, a directory is not
    if way.stdout == "non-blocking pipe" and not display.output_is_a_pipe:
        return False  # a terminal's pane gives the program no such output
    if way.end == Event.IN_BACKGROUND_THEN_SIGTERM and not display.has_a_foreground:
        return False
    if way.files > 4 and not display.opens_a_terminal:
        return False
    if way.files > 5 and not display.reads_terminfo:
        return False
    if isinstance(way.end, Storm) and way.end.display_killed and not display.dies_with_its_server:
        return False  # a desktop's server, whose death the window meets wherever it is in its start
    return True
