#!/usr/bin/env python3
"""The window and the PNG writer are loaded only when they are used: a run
on the terminal or headless loads no SDL, X or sound library, no libpng or
zlib unless it writes a screenshot, and few libraries at all; the window
display or a screenshot, asked for where its module or SDL is missing, or
where the module lacks its entry or needs a function no library has, says so
in one line with status 2, and the other displays still work.

usage: loaded_libraries_test.py QUIZ MAX_LIBRARIES PART MODULE_MISSING_SYMBOL
       (MAX_LIBRARIES 0: do not count, as under sanitizers; PART: headless, or
       terminal for the runs on a pseudo-terminal of their own, skipped with
       77 where none can be made)
"""
import os
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

QUIZ = os.path.abspath(sys.argv[1])
MAX_LIBRARIES = int(sys.argv[2])
PART = sys.argv[3]
MODULE_MISSING_SYMBOL = sys.argv[4]
SKIP = 77
WAIT = 20.0
# What only the window may bring in.
WINDOW_ONLY = re.compile(r"/(libSDL|libX|libxcb|libwayland|libxkbcommon|libdecor|libpulse|libasound|libdbus|libGL|libEGL|window\.so|wayland\.so)")
# What only a screenshot may bring in.
PNG_ONLY = re.compile(r"/(libpng|libz\.so|png\.so)")
WHOLE_RUN = b" 2\r1\r3\r5\r5\r4\r1\r2\r3\r1\rb"
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def loaded_by(log_dir):
    """The libraries the dynamic loader started in a run, from its own log."""
    libraries = set()
    for name in os.listdir(log_dir):
        with open(os.path.join(log_dir, name), errors="replace") as log:
            libraries.update(re.findall(r"calling init: (\S+)", log.read()))
    return sorted(libraries)


def environment(log_dir, **extra):
    env = {key: value for key, value in os.environ.items() if key not in ("NO87", "NO_COLOR")}
    env.update(LD_DEBUG="libs", LD_DEBUG_OUTPUT=os.path.join(log_dir, "ld"), TERM="xterm-256color",
               LANG="C.UTF-8", DISPLAY=":0", **extra)
    return env


def headless_run(log_dir, *options):
    run = subprocess.run([QUIZ, "--display=headless", *options], input=WHOLE_RUN, stdout=subprocess.DEVNULL,
                         env=environment(log_dir), timeout=WAIT)
    return run.returncode


def terminal_run(log_dir, *options):
    """A whole run on a terminal of its own, typed at once."""
    try:
        pid, master = pty.fork()
    except OSError as error:  # a build chroot without /dev/pts
        print("SKIP: no pseudo-terminal to run on: %s" % error)
        sys.exit(SKIP)
    if pid == 0:
        os.execve(QUIZ, [QUIZ, "--display=terminal", *options], environment(log_dir))
    deadline = time.monotonic() + WAIT
    seen = b""
    typed = False
    # Read until the terminal closes (the program has ended) or time is up.
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.1)
        if not ready:
            continue
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the program's side of the terminal is closed
            break
        if not chunk:
            break
        seen += chunk
        if not typed and b"Tuike" in seen:
            os.write(master, WHOLE_RUN)
            typed = True
    else:
        os.kill(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    os.close(master)
    return os.waitstatus_to_exitcode(status)


def check_libraries(display, run):
    log_dir = tempfile.mkdtemp(prefix="quiz-libraries-")
    try:
        status = run(log_dir)
        libraries = loaded_by(log_dir)
        # The same run writing a screenshot: only then are the PNG libraries there.
        shot = os.path.join(log_dir, "shot.png")
        os.mkdir(os.path.join(log_dir, "with-shot"))
        shot_status = run(os.path.join(log_dir, "with-shot"), "--screenshot", shot)
        with_shot = loaded_by(os.path.join(log_dir, "with-shot"))
        shot_written = os.path.getsize(shot) if os.path.exists(shot) else 0
    finally:
        shutil.rmtree(log_dir)
    check(status == 0, "%s: the whole run ended with status %s" % (display, status))
    window_only = [library for library in libraries + with_shot if WINDOW_ONLY.search(library)]
    check(not window_only, "%s: loaded %s" % (display, ", ".join(window_only)))
    png_only = [library for library in libraries if PNG_ONLY.search(library)]
    check(not png_only, "%s: loaded %s without a screenshot" % (display, ", ".join(png_only)))
    check(shot_status == 0 and shot_written, "%s: with --screenshot, status %s and %d bytes written"
          % (display, shot_status, shot_written))
    for wanted in ("libpng", "libz.so", "png.so"):
        check(any(wanted in library for library in with_shot),
              "%s: %s not loaded for a screenshot, only %s" % (display, wanted, ", ".join(with_shot)))
    if MAX_LIBRARIES:
        check(len(libraries) <= MAX_LIBRARIES,
              "%s: %d libraries loaded, at most %d wanted: %s" % (display, len(libraries), MAX_LIBRARIES,
                                                                    ", ".join(libraries)))


def window_refused(program, env, expected, case):
    """Asked for the window, the program says in one line why it cannot, status 2."""
    run = subprocess.run([program, "--display=window"], stdin=subprocess.DEVNULL, capture_output=True, env=env,
                         timeout=WAIT)
    lines = run.stderr.decode(errors="replace").splitlines()
    check(run.returncode == 2, "%s: status %d, 2 wanted" % (case, run.returncode))
    check(len(lines) == 1 and expected in lines[0], "%s: said %r, one line with %r wanted" % (case, lines, expected))


def headless_works(program, case):
    run = subprocess.run([program, "--display=headless"], input=WHOLE_RUN, stdout=subprocess.DEVNULL,
                         timeout=WAIT)
    check(run.returncode == 0, "%s: a headless run ended with status %d" % (case, run.returncode))


def screenshot_refused(program, case):
    """Asked for a screenshot without the PNG writer: one line before the quiz starts, status 2."""
    shot = os.path.join(os.path.dirname(program), "shot.png")
    run = subprocess.run([program, "--display=headless", "--screenshot", shot], input=WHOLE_RUN,
                         capture_output=True, timeout=WAIT)
    lines = run.stderr.decode(errors="replace").splitlines()
    check(run.returncode == 2, "%s: a screenshot ended with status %d, 2 wanted" % (case, run.returncode))
    check(len(lines) == 1 and "png.so is missing" in lines[0] and not run.stdout,
          "%s: a screenshot said %r, one line wanted" % (case, lines))
    check(sorted(os.listdir(os.path.dirname(program))) == ["quiz"],
          "%s: a screenshot left %s" % (case, sorted(os.listdir(os.path.dirname(program)))))


def without_the_module():
    """The program alone, moved away from its modules."""
    folder = tempfile.mkdtemp(prefix="quiz-alone-")
    try:
        alone = os.path.join(folder, "quiz")
        shutil.copy(QUIZ, alone)
        window_refused(alone, dict(os.environ, DISPLAY=":0"), "window.so is missing", "without the module")
        wayland = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
        window_refused(alone, dict(wayland, WAYLAND_DISPLAY="quiz-nowhere"), "wayland.so is missing",
                       "without the Wayland module")
        screenshot_refused(alone, "without the module")
        headless_works(alone, "without the module")
    finally:
        shutil.rmtree(folder)


def with_broken_modules():
    """Beside the program, a window module that needs a function no library
    has, and as the PNG writer a module without its entry (the window's)."""
    folder = tempfile.mkdtemp(prefix="quiz-broken-modules-")
    try:
        program = os.path.join(folder, "quiz")
        shutil.copy(QUIZ, program)
        shutil.copy(MODULE_MISSING_SYMBOL, os.path.join(folder, "window.so"))
        shutil.copy(os.path.join(os.path.dirname(QUIZ), "window.so"), os.path.join(folder, "png.so"))
        window_refused(program, dict(os.environ, DISPLAY=":0"), "undefined symbol: quiz_function_no_library_has",
                       "a module lacking a symbol")
        shot = os.path.join(folder, "shot.png")
        run = subprocess.run([program, "--display=headless", "--screenshot", shot], input=WHOLE_RUN,
                             capture_output=True, timeout=WAIT)
        lines = run.stderr.decode(errors="replace").splitlines()
        check(run.returncode == 2 and len(lines) == 1 and "has no entry 'quiz_encode_png'" in lines[0]
              and not os.path.exists(shot),
              "a PNG writer without its entry: status %d, said %r" % (run.returncode, lines))
    finally:
        shutil.rmtree(folder)


def without_sdl():
    """SDL hidden from the program in a mount namespace of its own (as root,
    where namespaces can be made: skipped otherwise)."""
    sdl = [path for path in ("/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0", "/usr/lib/libSDL2-2.0.so.0")
           if os.path.exists(path)]
    if os.geteuid() != 0 or not shutil.which("unshare") or not sdl:
        return
    probe = subprocess.run(["unshare", "-m", "true"], capture_output=True)
    if probe.returncode != 0:
        return
    hidden = os.path.realpath(sdl[0])
    script = 'mount --bind /dev/null "$1" && shift && exec "$@"'
    for args, case in ((["--display=window"], "window without SDL"), (["--display=headless"], "headless without SDL")):
        run = subprocess.run(["unshare", "-m", "sh", "-c", script, "sh", hidden, QUIZ, *args],
                             input=b"" if "window" in args[0] else WHOLE_RUN, capture_output=True,
                             env=dict(os.environ, DISPLAY=":0"), timeout=WAIT)
        lines = run.stderr.decode(errors="replace").splitlines()
        if "window" in args[0]:
            check(run.returncode == 2 and len(lines) == 1 and "libSDL2" in lines[0],
                  "%s: status %d, said %r" % (case, run.returncode, lines))
        else:
            check(run.returncode == 0, "%s: status %d, said %r" % (case, run.returncode, lines))


def main():
    if PART == "terminal":
        check_libraries("terminal", terminal_run)
    else:
        check_libraries("headless", headless_run)
        without_the_module()
        with_broken_modules()
        without_sdl()
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
