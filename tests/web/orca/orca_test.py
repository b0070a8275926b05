#!/usr/bin/python3
"""The page played with a real screen reader: Orca with the default settings
of a new user, in Firefox ESR or Chromium on a virtual X screen of its own,
the keys sent as a person's (xdotool), what Orca says read from its log. The
whole quiz is played with the keys alone, Tab and Space among them, and each
text is said once: the intro at load, each question as its list takes the
focus (Orca in its focus mode by itself, so that digits and arrows reach the
quiz), each highlighted answer with its state, the end.

usage: orca_test.py BROWSER SITE NATIVE    (BROWSER: firefox or chromium; SITE: the page's
                                            folder; NATIVE: the native program, whose screen
                                            dumps say what the screens hold)

Skipped (77) where Orca, its speech server, the browser or the X tools are
not installed. Run by hand, not by the suite: Orca does not yet say every new
question's list when its focus comes (in some runs a new list's focus is
said without its list, or not at all), so a run fails now and then.
"""
import functools
import http.server
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from displays import SKIPPED, Failure, check, clean_up_when_ended, dies_with_the_test, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BROWSERS = {"firefox": "firefox-esr", "chromium": "chromium"}
TOOLS = ["Xvfb", "openbox", "xdotool", "dbus-daemon", "speech-dispatcher"]
# The words the page says before the highlighted answer (its language here
# is English), and the end line.
HIGHLIGHTED = "Highlighted: "
ENDED = "The program has ended."
SPEECH = re.compile(r"SPEECH OUTPUT: '(.*)'")


def native_screen(native, keys):
    """The native program's last screen for these keys: its rows of text."""
    with tempfile.TemporaryDirectory(prefix="quiz-orca-dump-") as folder:
        dump = os.path.join(folder, "dump.txt")
        subprocess.run([native, "--display=headless", "--screen-dump", dump], input=keys.encode(), check=True,
                       timeout=20)
        with open(dump, encoding="utf-8") as f:
            rows = f.read().split("\n")[:30]
    return [re.sub(r"\s+", " ", row).strip() for row in rows if row.strip()]


class Desk:
    """A session of its own: a D-Bus session bus (the accessibility bus comes
    with it), a virtual X screen with a window manager, a speech server
    whose voice writes to a file, Orca, the page's web server and a browser.
    Every process in a process group of its own, ended with the desk."""

    def __init__(self, browser, site):
        self.folder = tempfile.mkdtemp(prefix="quiz-orca-")
        self.processes = []
        self.server = None
        home = os.path.join(self.folder, "home")
        for sub in ("home", "config", "data", "cache", "runtime", "prefs", "speech/modules", "logs"):
            os.makedirs(os.path.join(self.folder, sub))
        os.chmod(os.path.join(self.folder, "runtime"), 0o700)
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        self.env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(self.folder, "config"),
                        XDG_DATA_HOME=os.path.join(self.folder, "data"), XDG_CACHE_HOME=os.path.join(self.folder, "cache"),
                        XDG_RUNTIME_DIR=os.path.join(self.folder, "runtime"), GSETTINGS_BACKEND="memory",
                        LANG="C.UTF-8", LANGUAGE="en")
        self.log = os.path.join(self.folder, "orca.log")
        try:
            self.start(browser, site)
        except BaseException:
            self.close()
            raise

    def spawn(self, command, name, env=None, pass_fds=()):
        with open(os.path.join(self.folder, "logs", name + ".log"), "wb") as log:
            process = subprocess.Popen(command, env=env or self.env, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                       pass_fds=pass_fds, start_new_session=True, preexec_fn=dies_with_the_test)
        self.processes.append(process)
        return process

    def spawn_and_read(self, command, name):
        """A process that writes one line to the descriptor it is given once it is ready."""
        read_end, write_end = os.pipe()
        self.spawn([part.replace("{fd}", str(write_end)) for part in command], name, pass_fds=[write_end])
        os.close(write_end)
        with os.fdopen(read_end) as f:
            line = f.readline().strip()
        check(line, "%s did not start: see %s" % (name, os.path.join(self.folder, "logs", name + ".log")))
        return line

    def start(self, browser, site):
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.spawn_and_read(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"], "dbus")
        self.env["DISPLAY"] = ":" + self.spawn_and_read(
            ["Xvfb", "-displayfd", "{fd}", "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"], "xvfb")
        self.spawn(["openbox"], "openbox")
        self.start_speech()
        self.spawn(["/usr/bin/python3", os.path.join(HERE, "run_orca.py"), os.path.join(self.folder, "prefs"), self.log],
                   "orca")
        self.wait_said("Screen reader on.")
        address = self.serve(site)
        getattr(self, "open_" + browser)(address)

    def start_speech(self):
        """Speech Dispatcher with a voice that only writes what it is given,
        and no sound card: its sound goes nowhere."""
        config = os.path.join(self.folder, "speech")
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.write('AddModule "written" "sd_generic" "written.conf"\nDefaultModule written\n'
                    'AudioOutputMethod "libao"\nLogDir "%s"\n' % os.path.join(self.folder, "logs"))
        with open(os.path.join(config, "modules", "written.conf"), "w") as f:
            f.write('GenericExecuteSynth "printf %%s\\\\\\\\n \\"$DATA\\" >> %s"\nAddVoice "en" "MALE1" "en"\n'
                    % os.path.join(self.folder, "spoken.txt"))
        with open(os.path.join(self.env["HOME"], ".libao"), "w") as f:
            f.write("default_driver=null\n")
        socket = os.path.join(self.folder, "runtime", "speechd.sock")
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + socket
        self.spawn(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config,
                    "--socket-path", socket], "speech")

    def serve(self, site):
        handler = functools.partial(QuietHandler, directory=site)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return "http://127.0.0.1:%d/" % self.server.server_address[1]

    def open_firefox(self, address):
        profile = os.path.join(self.folder, "firefox")
        os.makedirs(profile)
        # Accessibility on whatever Firefox guesses of the desktop; no first
        # run's pages, no updates, no new tab made ready behind the page
        # (which Orca would follow).
        prefs = {"accessibility.force_disabled": -1, "browser.shell.checkDefaultBrowser": False,
                 "browser.startup.page": 0, "startup.homepage_welcome_url": "",
                 "browser.startup.homepage_override.mstone": "ignore", "browser.aboutwelcome.enabled": False,
                 "datareporting.policy.dataSubmissionEnabled": False,
                 "toolkit.telemetry.reportingpolicy.firstRun": False, "app.update.disabledForTesting": True,
                 "datareporting.policy.firstRunURL": "", "browser.newtab.preload": False}
        with open(os.path.join(profile, "user.js"), "w") as f:
            for name, value in prefs.items():
                f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
        self.spawn(["firefox-esr", "--no-remote", "--new-instance", "--profile", profile, address], "firefox",
                   env=dict(self.env, GNOME_ACCESSIBILITY="1", MOZ_CRASHREPORTER_DISABLE="1"))

    def open_chromium(self, address):
        sandbox = ["--no-sandbox"] if os.getuid() == 0 else []  # Chromium refuses its sandbox to root
        self.spawn(["chromium", "--user-data-dir=" + os.path.join(self.folder, "chromium"), "--no-first-run",
                    "--no-default-browser-check", "--disable-gpu", "--force-renderer-accessibility",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--password-store=basic", *sandbox, address], "chromium")

    def said(self):
        """Everything Orca has said, in order."""
        try:
            with open(self.log, encoding="utf-8", errors="replace") as f:
                return [m.group(1).split("'{")[0].split("' {")[0] for m in SPEECH.finditer(f.read())]
        except FileNotFoundError:
            return []

    def wait_said(self, text, after=0):
        """Waits until Orca has said the text (in one utterance) after the
        `after`-th; returns the count of utterances up to that one."""
        def found():
            said = self.said()
            return next((n + 1 for n in range(after, len(said)) if text in said[n]), None)
        try:
            return wait_until("Orca to say %r" % text, found, timeout=40)
        except Failure:
            raise Failure("Orca never said %r; it said %r" % (text, self.said()[after:]))

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "120", *keys], env=self.env, check=True, timeout=30)

    def close(self):
        if self.server:
            self.server.shutdown()
            self.server.server_close()
        for process in reversed(self.processes):
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *_):
        pass


def once(said, text, what):
    count = sum(text in utterance for utterance in said)
    check(count == 1, "%s said %d times, not once (%r):\n%s" % (what, count, text, "\n".join(said)))


def play(desk, native):
    intro = native_screen(native, "")
    # At load: the intro, once.
    desk.wait_said(intro[0])
    # Each step: the keys, and what Orca says of where they lead.
    q1, q2 = native_screen(native, " "), native_screen(native, " 5\r")
    a1, a2 = ([row for row in q if re.match(r"[1-5]\. ", row)] for q in (q1, q2))
    steps = [
        (["space"], [q1[0], HIGHLIGHTED + a1[0]]),   # question 1, the focus on its answer 1
        (["2"], [HIGHLIGHTED + a1[1]]),              # a digit
        (["Down"], [HIGHLIGHTED + a1[2]]),           # an arrow
        (["Tab"], [HIGHLIGHTED + a1[3]]),            # Tab: the next answer, highlighted
        (["Tab"], [HIGHLIGHTED + a1[4]]),
        (["space"], [q2[0], HIGHLIGHTED + a2[0]]),   # Space confirms it: question 2
        (["4"], [HIGHLIGHTED + a2[3]]),
    ]
    for keys, texts in steps:
        mark = len(desk.said())
        desk.keys(*keys)
        for text in texts:
            mark = desk.wait_said(text, mark)
    # Enter on each question after it is said, then B on the result.
    for number in range(3, 11):
        desk.keys("Return")
        mark = desk.wait_said("Kysymys %d / 10" % number, mark)
    result = native_screen(native, " 5\r4\r" + "\r" * 8)
    desk.keys("Return")
    mark = desk.wait_said(result[1], mark)
    desk.keys("b")
    desk.wait_said(ENDED, mark)

    said = desk.said()
    once(said, intro[0], "the intro")
    for number in range(1, 11):
        once(said, "Kysymys %d / 10" % number, "question %d" % number)
    for answer in a1 + [a2[0], a2[3]]:
        once(said, HIGHLIGHTED + answer, "the highlight of %r" % answer)
    once(said, result[1], "the score")
    once(said, ENDED, "the end")
    started = next(n for n, utterance in enumerate(said) if q1[0] in utterance)
    check(not any(text in ("Browse mode",) or text.startswith("No more") for text in said[started:]),
          "Orca took keys of the quiz as its own:\n" + "\n".join(said[started:]))


def main():
    clean_up_when_ended()
    browser, site, native = sys.argv[1], sys.argv[2], sys.argv[3]
    missing = [tool for tool in TOOLS + [BROWSERS[browser]] if not shutil.which(tool)]
    try:
        import orca  # noqa: F401
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("orca and python3-pyatspi (Debian's Python)")
    if missing:
        print("SKIP: Orca cannot run here: %s not installed" % ", ".join(missing))
        sys.exit(SKIPPED)
    desk = Desk(browser, site)
    try:
        play(desk, native)
    except Failure as failure:
        print("FAILED: %s" % failure)
        sys.exit(1)
    finally:
        desk.close()
    print("ok")


if __name__ == "__main__":
    main()
