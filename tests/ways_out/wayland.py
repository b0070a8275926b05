"""The ways out on the window on Wayland: weston in a virtual X screen of its
own, keys typed into it with xdotool; a way that asks for redirected input
gives the keys through standard input. Each key's handshake is weston's
output: after it, the picture there is what the headless display draws from
the same keys. The compositor has no way for another client to close the
window or cut its connection: those rows are the X11 window's."""
import os

from window import Window
from displays import Output, Weston, Xvfb, headless_picture, settled  # noqa: E402

# A colour only the picture has on weston's output: the intro's and the
# result's text, a question's.
GREEN, RED = "#55FF55", "#FF5555"


class Wayland(Window):
    name = "wayland"
    needs = Window.needs + ["weston"]
    has_a_window = False  # closed only by its title bar, whose place is the plugin's
    can_cut_its_connection = False
    dies_with_its_server = False  # a storm of compositors, each waited for: the X11 window's row
    SCALE = 2  # weston's output of 1400 x 1100, its panel and a title bar above the picture

    def __init__(self, quiz, *more):
        super().__init__(quiz, None)
        self.weston = None
        self.output = None

    def command(self, run):
        return [self.quiz, "--display=window"] + run.output_options()

    def environment(self, run):
        env = super().environment(run)
        env.pop("DISPLAY", None)
        env.pop("SDL_VIDEODRIVER", None)
        env.update(XDG_RUNTIME_DIR=self.weston.runtime, WAYLAND_DISPLAY=Weston.SOCKET)
        return env

    def start(self, run):
        self.xvfb = Xvfb(run.root, "1600x1200")
        self.weston = Weston(self.xvfb, run.root)
        self.output = None
        run.typed = ""
        super(Window, self).start(run)  # the program, as the headless display starts it
        if run.way.stdin is None and run.way.stdout != "unread pipe":
            self.output = Output(self.xvfb, run.root)
            self.wait_for_the_screen(run)

    def wait_for_the_screen(self, run):
        expected = os.path.join(run.root, "after-%d-keys.png" % len(run.typed))
        if not os.path.exists(expected):
            headless_picture(self.quiz, run.typed, expected, self.SCALE)
        colour = RED if RED.lower() in Output.colours_of(expected) else GREEN
        self.output.wait_for(expected, colour, "the screen after %r" % run.typed)

    def type_keys(self, run, keys):
        if run.way.stdin is not None or run.way.stdout == "unread pipe":
            super(Window, self).type_keys(run, keys)
            return
        for key in keys:
            self.xvfb.run("xdotool", "key", self.KEYS[key], check=True)
            if key not in self.ENDING:
                run.typed += key
                self.wait_for_the_screen(run)
        settled(run.pid)

    def display_gone(self, run):
        self.weston.stop()

    def close(self, run):
        try:
            super().close(run)
        finally:
            if self.weston:
                self.weston.stop()
