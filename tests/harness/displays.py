"""The displays the tests run the program on, and the waits on what it shows.

One module for every kind of display a test drives: a pane of a private tmux
server (the terminal), a virtual X screen (Xvfb), a Wayland compositor in it
(weston), and the program's window on them. A test never sleeps for a time:
it waits, with a deadline, until the program shows what it is to show: the
pane's text, the window's pixels, a process's state.
"""
import ctypes
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from facts import fact

HERE = os.path.dirname(os.path.abspath(__file__))
WAIT = 20.0  # seconds: a generous bound for anything to show up, however busy the machine
SKIPPED = 77  # the status ctest counts as a skipped test (SKIP_RETURN_CODE)
# ImageMagick, which reads the window's pixels, on one thread: on a loaded
# machine its threads would wait on each other for seconds on every picture.
os.environ["MAGICK_THREAD_LIMIT"] = "1"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_until(what, condition, timeout=WAIT):
    """The condition's first true value, polled until the deadline."""
    end = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > end:
            raise Failure("timed out waiting for " + what)
        time.sleep(0.05)


def clean_up_when_ended():
    """A test ended from outside (SIGTERM, SIGINT: ctest's timeout, Ctrl+C)
    still runs its clean-up: what it started ends, its folders go."""
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signal_number, lambda number, _: sys.exit(128 + number))


def skip_without(*tools):
    """Ends the test as skipped when a tool it needs is not installed."""
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        print("SKIP: %s not installed" % ", ".join(missing))
        sys.exit(SKIPPED)


# ---- processes ------------------------------------------------------------------

def proc_state(pid):
    """The process's state letter, None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:  # ended meanwhile
        return None


def is_running(pid):
    """Alive and not a zombie waiting for its parent."""
    return proc_state(pid) not in (None, "Z")


def program_waits(pid):
    """The program's own thread sleeps in poll: it has handled what it was given."""
    try:
        with open("/proc/%d/wchan" % pid) as f:
            wchan = f.read()
    except OSError:  # ended meanwhile
        return False
    return proc_state(pid) == "S" and "poll" in wchan


def settled(pid):
    """Waiting in poll at two looks in a row (the wait's looks, a poll's
    interval apart) with no wake-up of any of its threads between them; or
    ended."""
    last = [None]

    def quiet():
        if not is_running(pid):
            return True
        count = wake_ups(pid) if program_waits(pid) else None
        still = count is not None and count == last[0]
        last[0] = count
        return still
    wait_until("the program to wait", quiet)


def wake_ups(pid):
    """Voluntary context switches of all the program's threads so far; None
    once it has ended. An ended program not yet waited for still shows its
    first thread, with a count that need not have moved."""
    if not is_running(pid):
        return None
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/status" % (pid, task)) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
    except OSError:  # ended meanwhile
        return None
    return total


def end_process(pid, name):
    """Waits for a process to end; one that does not (a program left stopped
    by a failing case never sees its hang-up) is killed, and the test fails."""
    try:
        wait_until("process %d (%s) to end" % (pid, name), lambda: not is_running(pid))
    except Failure:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        raise


def try_open(fifo):
    """The writing end of a named pipe once its reader has opened it."""
    try:
        return os.open(fifo, os.O_WRONLY | os.O_NONBLOCK)
    except OSError:
        return None


# ---- the terminal: tmux -----------------------------------------------------------

class Tmux:
    """A private tmux server (no configuration), named for this test. Its
    socket is in a folder of the test's own under TMPDIR, gone with the
    server: tmux's own folder for sockets keeps every one it ever made."""

    def __init__(self, name):
        self.folder = tempfile.mkdtemp(prefix="quiz-tmux-")
        self.socket = os.path.join(self.folder, name)

    def tmux(self, *args, check_status=True):
        result = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *args],
                                capture_output=True, text=True, stdin=subprocess.DEVNULL)
        if check_status and result.returncode != 0:
            raise Failure("tmux %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def start(self, columns, rows, command):
        self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows), command)

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "0", *keys)

    def text(self, *options):
        return self.tmux("capture-pane", "-p", "-t", "0", *options)

    def format(self, variable):
        return self.tmux("display-message", "-p", "-t", "0", "#{%s}" % variable).strip()

    def shows(self, text):
        return text in self.text()

    def wait_for_text(self, text):
        wait_until(repr(text) + " on the screen", lambda: self.shows(text))

    def kill_server(self):
        self.tmux("kill-server", check_status=False)
        shutil.rmtree(self.folder, ignore_errors=True)


class Pane(Tmux):
    """The program in a pane of a private tmux server, started by the pane's
    wrapper (run_in_pane.py), which records its pid, its status and the
    terminal's modes before and after."""

    def __init__(self, name, program, columns=80, rows=30, env=None, args=(), stdin=None, stdout=None, nohup=False,
                 wrapper_options=(), recorded_in=None):
        super().__init__(name)
        self.dir = tempfile.mkdtemp(prefix="quiz-terminal-")
        environment = {"TERM": "tmux-256color", "COLORTERM": "truecolor", "LANG": "C.UTF-8"}
        environment.update(env or {})
        # A variable set to None is unset: tmux may have set it in the pane
        # (version 3.7 sets COLORTERM in every one).
        unset = ["NO_COLOR", "LC_ALL", "ESCDELAY", "NO87"]
        unset += [name for name, value in environment.items() if value is None]
        command = ["env"] + [option for name in unset for option in ("-u", name)]
        command += ["%s=%s" % item for item in environment.items() if item[1] is not None]
        command += [program, *args]
        if recorded_in:
            # Every byte the program writes to its terminal, kept on the way.
            command = ["script", "--quiet", "--flush", "--return", "--log-out", recorded_in,
                       "--command", shlex.join(command)]
        wrapper = [sys.executable, os.path.join(HERE, "run_in_pane.py"), self.dir]
        if stdin:
            wrapper += ["--stdin", stdin]
        if stdout:
            wrapper += ["--stdout", stdout]
        if nohup:
            wrapper += ["--nohup"]
        wrapper += list(wrapper_options)
        try:
            self.start(columns, rows, shlex.join(wrapper + ["--"] + command))
            self.before = wait_until("the program to start", lambda: self.read("stty_before"))
            self.pid = int(wait_until("the pid", lambda: self.read("pid")))
        except Failure:
            self.close()
            raise

    def read(self, name):
        try:
            with open(os.path.join(self.dir, name)) as f:
                return f.read().strip()
        except FileNotFoundError:
            return None

    def cells(self):
        """Each row as a list of (character, foreground, background, reverse)."""
        raw = self.tmux("capture-pane", "-p", "-e", "-N", "-t", "0")
        state = {"fg": "", "bg": "", "reverse": False}
        rows = []
        for line in raw.split("\n"):
            row = []
            for piece in re.split(r"(\x1b\[[0-9;]*m)", line):
                if piece.startswith("\x1b["):
                    apply_sgr(state, piece[2:-1])
                else:
                    row += [(c, state["fg"], state["bg"], state["reverse"]) for c in piece]
            rows.append(row)
        return rows

    def status(self):
        return wait_until("the program to end", lambda: self.read("status"))

    def expect_ended(self, status):
        check(self.status() == status, "ended with %s, not %s" % (self.read("status"), status))

    def expect_terminal_restored(self):
        self.status()
        check(self.read("stty_after") == self.before,
              "terminal modes not restored:\n before %s\n after  %s" % (self.before, self.read("stty_after")))
        check(self.format("alternate_on") == "0", "still on the alternate screen")
        check(self.format("cursor_flag") == "1", "cursor still hidden")
        check(self.format("keypad_cursor_flag") == "0", "cursor keys left in application mode")
        check(self.format("keypad_flag") == "0", "keypad left in application mode")

    def close(self):
        self.kill_server()
        # Nothing of the test outlives it: neither the program nor its
        # wrapper, nor the folder they wrote to.
        try:
            for name in ("pid", "wrapper"):
                pid = self.read(name)
                if pid:
                    end_process(int(pid), name)
        finally:
            shutil.rmtree(self.dir, ignore_errors=True)


def apply_sgr(state, parameters):
    p = parameters.split(";") if parameters else ["0"]
    i = 0
    while i < len(p):
        if p[i] in ("0", ""):
            state.update(fg="", bg="", reverse=False)
        elif p[i] in ("38", "48"):
            n = 5 if p[i + 1] == "2" else 3
            state["fg" if p[i] == "38" else "bg"] = ";".join(p[i:i + n])
            i += n - 1
        elif p[i] == "7":
            state["reverse"] = True
        elif p[i] == "27":
            state["reverse"] = False
        elif 30 <= int(p[i]) <= 37 or 90 <= int(p[i]) <= 97:
            state["fg"] = p[i]
        elif 40 <= int(p[i]) <= 47:
            state["bg"] = p[i]
        i += 1


# ---- the desktop: Xvfb, weston --------------------------------------------------

PR_SET_PDEATHSIG = 1
LIBC = ctypes.CDLL(None, use_errno=True)


def dies_with_the_test():
    """In a server's child: killed when the test's process ends, however it
    ends (a failure its clean-up did not foresee, ctest's SIGKILL), so that no
    server outlives its test."""
    LIBC.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Xvfb:
    """A virtual X screen of its own. -noreset: the server would otherwise
    reset whenever its last client leaves. 24 bits: at 16 the colours would
    change. Xvfb picks a free display number itself and writes it once it
    is ready."""

    def __init__(self, folder, size="1280x1024"):
        self.size = tuple(int(n) for n in size.split("x"))
        read_end, write_end = os.pipe()
        self.log = os.path.join(folder, "xvfb-%s.log" % size)
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                                             "-screen", "0", size + "x24"], pass_fds=[write_end], stderr=log,
                                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            preexec_fn=dies_with_the_test)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()  # empty once Xvfb has ended without one
        if not number:
            self.stop()
            with open(self.log, errors="replace") as log:
                raise Failure("Xvfb did not start: " + log.read())
        self.display = ":" + number

    def env(self, **more):
        """The environment of a client of this screen on X11."""
        env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11")
        env.pop("WAYLAND_DISPLAY", None)
        env.update(more)
        return env

    def run(self, *command, **options):
        """A client of this screen, given until the deadline."""
        try:
            return subprocess.run(command, env=options.pop("env", self.env()), timeout=WAIT, **options)
        except subprocess.TimeoutExpired:
            raise Failure("%s did not end" % " ".join(command))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


class Weston:
    """A Wayland compositor on its X11 back end in an Xvfb (its headless back
    end gives no seat: no keyboard, no pointer), its output at the X
    screen's top left corner."""
    SOCKET = "quiz"

    def __init__(self, xvfb, folder, width=1400, height=1100, scale=1):
        self.xvfb = xvfb
        self.runtime = tempfile.mkdtemp(prefix="runtime-", dir=folder)  # 0700, one per compositor
        self.log = os.path.join(folder, "weston.log")
        with open(self.log, "wb") as log:
            self.process = subprocess.Popen(["weston", "--backend=x11-backend.so", "--socket=" + self.SOCKET,
                                             "--use-pixman", "--width=%d" % width, "--height=%d" % height,
                                             "--scale=%d" % scale],
                                            env=dict(xvfb.env(), XDG_RUNTIME_DIR=self.runtime),
                                            stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                            preexec_fn=dies_with_the_test)
        try:
            wait_until("weston to start", lambda: os.path.exists(os.path.join(self.runtime, self.SOCKET)))
            # Until its shell has drawn the panel, the output is black, and
            # the compositor gives a window all of it, the panel's place too.
            middle_of_the_panel = "1x1+%d+%d" % (width * scale // 2, 4 * scale)
            wait_until("weston's panel", lambda: self.pixel(middle_of_the_panel) not in ("", "#000000"))
            # Its pointer parked on the panel's right end: where weston last
            # saw it, it is drawn over any window that sets an image for it.
            # Weston follows a pointer that comes into its X window; one that
            # only moves within it, it may not.
            outside = [str(xvfb.size[0] - 1), str(xvfb.size[1] - 1)]
            xvfb.run("xdotool", "mousemove", *outside, "mousemove", str(width * scale - 4 * scale), str(4 * scale),
                     check=True)
        except Failure:
            self.stop()
            with open(self.log, errors="replace") as log:
                raise Failure("weston did not start: " + log.read())

    def pixel(self, crop):
        """The colour (#rrggbb) of one pixel of the X screen, empty where it
        cannot be read yet."""
        try:
            out = subprocess.run(["convert", "x:root", "-crop", crop, "-depth", "8", "txt:-"], env=self.xvfb.env(),
                                 capture_output=True, text=True, timeout=WAIT).stdout
        except subprocess.TimeoutExpired:
            return ""
        found = re.search(r"#[0-9A-Fa-f]{6}", out)
        return found.group(0).lower() if found else ""

    def env(self, **more):
        """The environment of a Wayland client of this compositor, with no X display."""
        env = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
        env.update(XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.SOCKET)
        env.update(more)
        return env

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


class Output:
    """What weston shows on the X screen: the picture found by the bounding
    box of a colour of the palette that only the program draws there."""

    def __init__(self, xvfb, folder):
        self.xvfb = xvfb
        self.now = os.path.join(folder, "output.png")
        self.folder = folder

    def grab(self):
        return self.xvfb.run("import", "-window", "root", self.now, stderr=subprocess.DEVNULL).returncode == 0

    def colours(self):
        return self.colours_of(self.now) if self.grab() else set()

    @staticmethod
    def colours_of(picture):
        out = subprocess.run(["convert", picture, "-unique-colors", "-depth", "8", "txt:-"], capture_output=True,
                             text=True, check=True).stdout
        return set(re.findall(r"#[0-9a-f]{6}", out.lower()))

    @staticmethod
    def box_of(picture, colour):
        """The bounding box of COLOUR in PICTURE: x, y, width, height."""
        out = subprocess.run(["convert", picture, "-fill", "black", "+opaque", colour, "-trim",
                              "-format", "%X %Y %w %h", "info:"], capture_output=True, text=True, check=True).stdout
        x, y, w, h = out.replace("+", "").split()
        return int(x), int(y), int(w), int(h)

    def box(self, colour):
        self.grab()
        return self.box_of(self.now, colour)

    def shows(self, expected, colour):
        """The part of the output that COLOUR spans is that part of EXPECTED."""
        if not self.grab():
            return False
        found, wanted = self.box_of(self.now, colour), self.box_of(expected, colour)
        if found[2:] != wanted[2:]:
            return False
        parts = []
        for picture, (x, y, w, h) in ((self.now, found), (expected, wanted)):
            part = os.path.join(self.folder, "part-%d.png" % len(parts))
            subprocess.run(["convert", picture, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", part], check=True)
            parts.append(part)
        return same_pictures(*parts)

    def wait_for(self, expected, colour, what):
        wait_until("weston to show " + what, lambda: self.shows(expected, colour), timeout=WAIT + 10)


# ---- the program's window ----------------------------------------------------------

class Window:
    """The program's window on an X screen: found by its title, typed into
    with xdotool, and looked at with ImageMagick."""
    TOOLS = ("Xvfb", "xdotool", "xprop", "compare", "convert", "identify")

    def __init__(self, xvfb, folder, focus=True):
        self.xvfb = xvfb
        self.folder = folder
        self.sizes = {}  # of the expected pictures
        found = xvfb.run("xdotool", "search", "--sync", "--onlyvisible", "--name", "^%s$" % re.escape(fact("shown_name")),
                         capture_output=True, text=True).stdout.split()
        check(found, "no window appeared")
        self.id = found[0]
        # Keys typed into a window without the focus are lost.
        if focus:
            self.xdotool("windowfocus", "--sync", self.id)

    def xdotool(self, *args):
        self.xvfb.run("xdotool", *args, check=True)

    def keys(self, *keys):
        self.xdotool("key", "--delay", "30", *keys)

    def geometry(self):
        out = self.xvfb.run("xdotool", "getwindowgeometry", self.id, capture_output=True, text=True).stdout
        return re.search(r"Geometry: (\S+)", out).group(1)

    def scale(self):
        """The window's whole scale: how many pixels a pixel of the screen takes."""
        return int(self.geometry().split("x")[0]) // 640

    def shows(self, expected):
        """The middle of the window (the whole window unless it has gone full
        screen) is exactly the picture EXPECTED: read from the X server, cut
        to its size, compared. A read that fails or outlasts its deadline is
        a look that saw nothing yet: the wait's own deadline decides."""
        middle = os.path.join(self.folder, "middle.png")
        if expected not in self.sizes:
            self.sizes[expected] = subprocess.run(["identify", "-format", "%wx%h", expected], capture_output=True,
                                                  text=True, check=True).stdout
        try:
            grabbed = subprocess.run(["convert", "x:" + self.id, "-gravity", "center", "-crop",
                                      self.sizes[expected] + "+0+0", "+repage", middle],
                                     env=self.xvfb.env(), stderr=subprocess.DEVNULL, timeout=WAIT)
            if grabbed.returncode != 0:
                return False  # the window is not there (yet, or any more)
            return same_pictures(middle, expected)
        except subprocess.TimeoutExpired:
            return False

    def wait_for_picture(self, expected, what):
        """The handshake: the window shows what the program has drawn once it
        has handled the keys typed so far."""
        wait_until("the window to show " + what, lambda: self.shows(expected), timeout=WAIT + 10)


def same_pictures(first, second):
    """Whether two pictures are the same pixel for pixel: ImageMagick's count
    of the pixels that differ (version 6 prints "0", version 7 "0 (0)")."""
    compared = subprocess.run(["compare", "-metric", "AE", first, second, "null:"], capture_output=True, text=True,
                              timeout=WAIT)
    counts = compared.stderr.split()
    return compared.returncode == 0 and bool(counts) and float(counts[0]) == 0


def screen_shows_colour(xvfb, colour):
    """Somewhere on the X screen (weston's output, say) is COLOUR (#RRGGBB).
    A look that outlasts its deadline saw nothing yet."""
    try:
        histogram = subprocess.run(["convert", "x:root", "-depth", "8", "-format", "%c", "histogram:info:-"],
                                   env=xvfb.env(), capture_output=True, text=True, timeout=WAIT).stdout
    except subprocess.TimeoutExpired:
        return False
    return colour.lower() in histogram.lower()


def headless_picture(quiz, keys, path, scale=1):
    """The screen the program draws from KEYS, as the headless display gives
    it, at the window's scale: what the window is to show after them."""
    shot = path if scale == 1 else path + ".1x.png"
    subprocess.run([quiz, "--display=headless", "--screenshot", shot], input=keys.encode(), check=True,
                   stdout=subprocess.DEVNULL, timeout=WAIT)
    if scale != 1:
        subprocess.run(["convert", shot, "-sample", "%d%%" % (100 * scale), path], check=True)
        os.unlink(shot)
    return path
