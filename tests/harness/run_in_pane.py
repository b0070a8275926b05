#!/usr/bin/env python3
"""Runs one command in a terminal pane and records how it left the terminal.

usage: run_in_pane.py OUTDIR [--stdin FILE | --stdin-nonblocking FIFO | --stdin-closed] [--stdout FILE |
                      --stdout-closed-pipe] [--stderr FILE] [--nohup] [--background [--tostop]]
                      [--stty SETTINGS] [--job-control] -- COMMAND...

Writes to OUTDIR: wrapper (its own pid), stty_before, pid, stty_stopped (each
time the command stops), stty_after, and last status ("exit N" or "signal N").
Then waits, so that the pane can still be read, until the terminal hangs up:
the tmux server going away ends it. With --job-control it keeps the terminal
as a shell does: it takes it back when the command stops, and gives it back
and continues the command on SIGUSR1 (`fg`).
"""
import fcntl
import os
import signal
import subprocess
import sys
import termios


def stty():
    try:
        with open("/dev/tty", "rb") as tty:
            return subprocess.run(["stty", "-g"], stdin=tty, capture_output=True, text=True,
                                  timeout=5).stdout.strip()
    except OSError:
        return "gone"


def in_foreground(nohup=False, close_stdin=False, background=False):
    """In the child: a process group of its own in the terminal's foreground,
    as a shell with job control starts a command, so that a stop signal
    stops it; or in the background, as `COMMAND &` starts it."""
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    if not background:
        with open("/dev/tty", "rb") as tty:
            os.tcsetpgrp(tty.fileno(), os.getpgrp())
    # The stops of job control, as a shell gives them to its jobs.
    for stop in (signal.SIGTTOU, signal.SIGTTIN):
        signal.signal(stop, signal.SIG_DFL)
    if nohup:
        signal.signal(signal.SIGHUP, signal.SIG_IGN)  # as nohup starts a command
    if close_stdin:
        os.close(0)


def write(path, text):
    with open(path + ".tmp", "w") as f:
        f.write(text + "\n")
    os.replace(path + ".tmp", path)


def main():
    out = sys.argv[1]
    rest = sys.argv[2:]
    stdin = stdout = stderr = None
    nohup = background = tostop = job_control = False
    settings = None
    while rest[0] != "--":
        option = rest.pop(0)
        if option in ("--stdin", "--stdin-nonblocking"):
            # A named pipe opens without waiting for its writer; reads then
            # wait for bytes as usual, unless the pipe is to stay non-blocking.
            stdin = os.open(rest.pop(0), os.O_RDONLY | os.O_NONBLOCK)
            if option == "--stdin":
                fcntl.fcntl(stdin, fcntl.F_SETFL, fcntl.fcntl(stdin, fcntl.F_GETFL) & ~os.O_NONBLOCK)
        elif option == "--stdin-closed":
            stdin = "closed"
        elif option == "--stdout":
            stdout = open(rest.pop(0), "wb")
        elif option == "--stdout-closed-pipe":
            reader, stdout = os.pipe()  # a reader that has quit
            os.close(reader)
        elif option == "--stderr":
            stderr = open(rest.pop(0), "wb")
        elif option == "--nohup":
            nohup = True
        elif option == "--background":
            background = True
        elif option == "--stty":
            settings = rest.pop(0)  # the modes a user left the terminal in, as `stty` takes them
        elif option == "--job-control":
            job_control = True
        elif option == "--tostop":
            tostop = True  # a job in the background may not write to the terminal
        else:
            sys.exit("run_in_pane.py: unknown option " + option)
    command = rest[1:]  # after "--"
    # Outlive the terminal's hang-up until the status is written.
    hung_up = []
    signal.signal(signal.SIGHUP, lambda *_: hung_up.append(True))
    write(os.path.join(out, "wrapper"), str(os.getpid()))
    if tostop:
        with open("/dev/tty", "rb") as tty:
            modes = termios.tcgetattr(tty)
            modes[3] |= termios.TOSTOP
            termios.tcsetattr(tty, termios.TCSANOW, modes)
    if settings:
        with open("/dev/tty", "rb") as tty:
            subprocess.run(["stty", *settings.split()], stdin=tty, check=True, timeout=5)
    write(os.path.join(out, "stty_before"), stty())
    close_stdin = stdin == "closed"
    child = subprocess.Popen(command, stdin=None if close_stdin else stdin, stdout=stdout, stderr=stderr,
                             preexec_fn=lambda: in_foreground(nohup, close_stdin, background))
    write(os.path.join(out, "pid"), str(child.pid))
    if job_control:
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)  # the terminal taken from the background, as a shell does

        def foreground(_signal, _frame):
            with open("/dev/tty", "rb") as tty:
                os.tcsetpgrp(tty.fileno(), child.pid)
            os.kill(child.pid, signal.SIGCONT)
        signal.signal(signal.SIGUSR1, foreground)
    while True:
        _, status = os.waitpid(child.pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            break
        if job_control:
            with open("/dev/tty", "rb") as tty:
                os.tcsetpgrp(tty.fileno(), os.getpgrp())
        write(os.path.join(out, "stty_stopped"), stty())
    write(os.path.join(out, "stty_after"), stty())
    if os.WIFEXITED(status):
        write(os.path.join(out, "status"), "exit %d" % os.WEXITSTATUS(status))
    else:
        write(os.path.join(out, "status"), "signal %d" % os.WTERMSIG(status))
    # From here the hang-up ends the wrapper, also one that came meanwhile.
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGHUP})
    if hung_up:
        return
    signal.signal(signal.SIGHUP, signal.SIG_DFL)
    signal.pthread_sigmask(signal.SIG_UNBLOCK, {signal.SIGHUP})
    while True:
        signal.pause()


if __name__ == "__main__":
    main()
