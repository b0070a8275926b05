"""The ways out on the window: a virtual X screen of its own, keys typed with
xdotool; a way that asks for redirected input gives the keys through
standard input. Each key's handshake is the window's picture: after it, the
window shows what the headless display draws from the same keys."""
import os

from headless import Headless
from ways import Event, Storm
from displays import Window as XWindow, Xvfb, headless_picture, settled  # noqa: E402


class Window(Headless):
    name = "window"
    needs = list(XWindow.TOOLS)
    can_lose_its_display = True
    can_cut_its_connection = True  # another client kills its connection
    has_a_window = True
    keys_from_any_input = False
    dies_with_its_server = True
    measures_idle = True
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

    def stdin_kind(self, run):
        return run.way.stdin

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
        acted_on = run.way.stdin is None or run.way.end in (Event.WINDOW_CLOSED, Event.CONNECTION_CUT)
        if acted_on and run.way.stdout != "unread pipe" and not isinstance(run.way.end, Storm):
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
