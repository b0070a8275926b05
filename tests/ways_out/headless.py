"""The ways out on the headless display: keys are the bytes of standard
input, a pipe unless a way asks for something else."""
import fcntl
import os
import resource
import signal
import subprocess
import sys
import termios

import ways  # noqa: F401 (the harness on the path)
from displays import WAIT, Failure, proc_state, settled, wait_until  # noqa: E402

PIPE_SIZE = 65536  # what a pipe holds by default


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


def status_of(returncode):
    return "exit %d" % returncode if returncode >= 0 else "signal %d" % -returncode


class Headless:
    name = "headless"
    needs = []
    # What it has, for `ways.applies`:
    can_lose_its_display = False  # nothing to lose
    can_cut_its_connection = False
    has_a_window = False
    keys_from_any_input = True
    output_is_a_pipe = True
    has_a_foreground = False
    opens_a_terminal = False
    reads_terminfo = False
    dies_with_its_server = False
    measures_idle = False  # its idle is a read of standard input, nothing to count

    def __init__(self, quiz):
        self.quiz = quiz

    def command(self, run):
        return [self.quiz, "--display=%s" % self.name] + run.output_options()

    def environment(self, run):
        env = {name: value for name, value in os.environ.items() if name != "NO87"}
        env.update(run.way.env)
        return env

    def stdin_kind(self, run):
        return run.way.stdin or "pipe"

    def stdin_for(self, run):
        kind = self.stdin_kind(run)
        if kind == "pipe" and run.stdin_path is None:
            run.make_fifo()
        if kind == "closed":
            return os.open(os.devnull, os.O_RDONLY)  # closed in the child before it starts
        flags = os.O_RDONLY | (os.O_NONBLOCK if kind in ("pipe", "non-blocking pipe") else 0)
        fd = os.open(run.stdin_path, flags)
        if kind == "pipe":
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
        if self.stdin_kind(run) in ("pipe", "non-blocking pipe"):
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

