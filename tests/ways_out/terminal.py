"""The ways out on the terminal and on the line display: a tmux pane of a
private server; the pane's wrapper records the status and the terminal's
modes before and after."""
import itertools
import os
import shutil
import signal

from ways import HUGE_NO87, INTRO, QUESTION_1, Event, Stalled, Storm
from displays import Pane, check, is_running, proc_state, program_waits, settled, wait_until, wake_ups  # noqa: E402


class Terminal:
    name = "terminal"
    needs = ["tmux"]
    can_lose_its_display = True
    can_cut_its_connection = True  # the pane closed under it
    has_a_window = False
    keys_from_any_input = True
    output_is_a_pipe = False  # its output is the terminal
    has_a_foreground = True
    opens_a_terminal = True
    reads_terminfo = True
    dies_with_its_server = False
    measures_idle = True
    KEYS = {"x": "x", "\r": "Enter", "\x1b": "Escape", "b": "b", "2": "2"}
    options = []  # the display's own

    def __init__(self, quiz):
        self.quiz = quiz
        self.panes = itertools.count()

    def start(self, run):
        program, args = self.quiz, [*self.options, *run.output_options()]
        if run.way.files:
            program, args = shutil.which("prlimit"), ["--nofile=%d" % run.way.files, "--", self.quiz, *self.options]
        options = [] if run.way.stderr_on_terminal else ["--stderr", run.stderr_path]
        stdin = None
        if run.way.stdin == "non-blocking pipe":
            options += ["--stdin-nonblocking", run.stdin_path]
        elif run.way.stdin in ("file", "directory", "pipe"):
            stdin = run.stdin_path
        elif run.way.stdin == "closed":
            options += ["--stdin-closed"]
        if run.way.stdout == "closed pipe":
            options += ["--stdout-closed-pipe"]
        in_background = run.way.end == Event.IN_BACKGROUND_THEN_SIGTERM
        if in_background:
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
        if run.way.stdin not in ("file", "directory", "closed") and not in_background \
                and not isinstance(run.way.end, Storm):
            run.pane.wait_for_text(INTRO)

    def type_keys(self, run, keys):
        if not keys or run.way.stdin == "file":
            return
        if run.way.stdin in ("pipe", "non-blocking pipe"):
            os.write(run.writer, keys.encode())
            if run.way.stdin == "non-blocking pipe":
                return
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
        if run.way.end in (Event.DISPLAY_GONE, Event.CONNECTION_CUT):
            return
        check(run.pane.read("stty_after") == run.pane.before, "terminal modes not restored:\n before %s\n after  %s"
              % (run.pane.before, run.pane.read("stty_after")))
        if not isinstance(run.way.end, Stalled):  # what it did not take is lost
            run.pane.expect_terminal_restored()

    def close(self, run):
        if getattr(run, "stopped_server", None):
            os.kill(run.stopped_server, signal.SIGCONT)
        # A program a failed row left running, stopped or not, ends with it;
        # the pane's wrapper waits for it. It leads a process group of its own.
        if is_running(run.pid):
            os.killpg(run.pid, signal.SIGKILL)
        run.pane.close()


class Lines(Terminal):
    """The line display: the same pane, the screen written as lines."""
    name = "lines"
    options = ["--display=lines"]
    reads_terminfo = False  # lines need no terminfo entry

    def taken_over_again(self, run):
        wait_until("the program to go on", lambda: proc_state(run.pid) != "T")
