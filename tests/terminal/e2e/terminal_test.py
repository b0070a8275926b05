#!/usr/bin/env python3
"""End-to-end tests of the quiz on a terminal: the built program runs in a
tmux pane of its own (a private server, no configuration), is driven with
send-keys and signals, and read back with capture-pane.

usage: terminal_test.py CASE QUIZ     (CASE: one of the functions below; "all" runs every one)
       terminal_test.py --list          (the cases' names, for CMake)
"""
import os
import pty
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "harness"))
from cases import main as run_cases  # noqa: E402
from facts import exit_status, fact  # noqa: E402
from displays import WAIT, Failure, Pane, Tmux, check, try_open, wait_until  # noqa: E402

QUIZ = None

GREEN = "38;2;85;255;85"
RED = "38;2;255;85;85"
BLACK_BACKGROUND = "48;2;0;0;0"
SCORING = [2, 1, 3, 5, 5, 4, 1, 2, 3, 1]


def highlight(depth="direct"):
    """The highlight's foreground as the pane reads it at a colour depth: in
    eight colours, the colour without the bold that brightens it."""
    parameters = fact("highlight_sgr_" + depth)
    return parameters.split(";")[-1] if depth == "eight" else parameters


def wait_for_colour(pane, row, text, colour, what):
    """Until the text on the row is shown in the colour alone; a failure names
    the colour expected and the colours seen."""
    try:
        wait_until(what, lambda: colours_of(pane, row, text) == {colour})
    except Failure:
        raise Failure("%s: %r on row %d is in %s, not %s" % (what, text, row, sorted(colours_of(pane, row, text)),
                                                             colour))


def colours_of(pane, row, text, *, not_yet=False):
    """The foregrounds in which a text on a row (from 1) is shown; with
    not_yet, None while the row does not show it (the screen still to come)."""
    cells = pane.cells()[row - 1]
    line = "".join(c[0] for c in cells)
    start = line.find(text)
    if start < 0 and not_yet:
        return None
    check(start >= 0, "%r not on row %d: %r" % (text, row, line))
    return {cell[1] for cell in cells[start:start + len(text)] if cell[0] != " "}


def answer_screen(pane, number):
    pane.wait_for_text("Kysymys %d  / 10" % number)


# ---- the cases ----------------------------------------------------------------

def intro(pane_factory):
    pane = pane_factory("intro")
    pane.wait_for_text("No niin Tuike. Vaikka oletkin jo läpäissyt autokoulun kirjallisen")
    pane.wait_for_text("Hahaa, nyt se alkaa!!!")
    check(pane.format("alternate_on") == "1", "the canvas is not on the alternate screen")
    check(pane.format("cursor_flag") == "0", "the cursor is shown on the canvas")
    check(colours_of(pane, 1, "No niin Tuike") == {GREEN}, "intro not light green")
    for row in pane.cells()[:30]:
        check(all(cell[2] == BLACK_BACKGROUND for cell in row[:80]), "a canvas cell is not on black")
    pane.keys("x")
    answer_screen(pane, 1)


def whole_run(pane_factory):
    pane = pane_factory("run")
    pane.wait_for_text("Hahaa")
    pane.keys("x")
    # The answer of each question, chosen with arrows and digits.
    choices = [["Down"], [], ["3"], ["Up"], ["4", "Down"], ["4"], ["Down", "Up"], ["2"], ["Up", "Up", "Up"], ["5"]]
    for number, keys in enumerate(choices, start=1):
        answer_screen(pane, number)
        pane.keys(*keys, "Enter")
    score = sum(1 for n, keys in enumerate(choices) if n != 9)
    pane.wait_for_text("Sait nimittäin yhteensä %d pistettä." % score)
    pane.keys("b")
    pane.expect_ended(exit_status("orderly"))
    pane.expect_terminal_restored()


def cursor(pane_factory):
    """The hidden cursor, which screen readers follow: after each key on the
    highlighted answer's number (row 5 + answer, column 10), and on the intro
    and the result after the screen's last character."""
    pane = pane_factory("cursor")

    def expect_cursor(what, row, column, shown=None):
        def there():
            return (shown is None or shown()) and pane.format("cursor_y") == str(row - 1) \
                and pane.format("cursor_x") == str(column - 1)
        try:
            wait_until("the cursor at row %d, column %d %s" % (row, column, what), there)
        except Failure as failure:
            raise Failure("%s: it is at row %d, column %d%s" % (
                failure, int(pane.format("cursor_y")) + 1, int(pane.format("cursor_x")) + 1,
                "" if shown is None or shown() else ", and the screen is not yet as it should be then"))

    pane.wait_for_text("Hahaa")
    expect_cursor("on the intro", 9, 50)
    # Each key, and the answer it leaves highlighted.
    steps = [("Space", 1)] + [("Down", n) for n in (2, 3, 4, 5)] + [("Up", n) for n in (4, 3, 2, 1, 5)] \
        + [("Down", 1)] + [(str(n), n) for n in (5, 4, 3, 2, 1)]
    for number, (key, answer) in enumerate(steps, start=1):
        pane.keys(key)
        expect_cursor("after key %d (%s)" % (number, key), 5 + answer, 10,
                      lambda: colours_of(pane, 5 + answer, "%d. " % answer, not_yet=True) == {highlight()})
    pane.keys(*["Enter"] * 10)
    pane.wait_for_text("jos taas B:tä")
    expect_cursor("on the result", 6, 54)
    check(pane.format("cursor_flag") == "0", "the cursor is shown")
    pane.keys("b")
    pane.expect_ended(exit_status("orderly"))


INTRO_LAST = "Hahaa, nyt se alkaa!!!!!!!!!!!!!!!!!!!!!!!!!!!!!"
RESULT_LAST = "jos taas B:tä, pääset ohjelmasta pois. Hyvää jatkoa!!"


def expect_on_cursor_line(pane, text):
    """The cursor at the end of the line that reads `text`: the line under the
    cursor is the one a braille display and a screen reader show."""
    def where():
        row, column = int(pane.format("cursor_y")), int(pane.format("cursor_x"))
        return pane.text().split("\n")[row], column
    try:
        wait_until("the cursor at the end of %r" % text, lambda: where() == (text, len(text)))
    except Failure as failure:
        raise Failure("%s: the cursor's line is %r, the cursor in column %d" % ((failure,) + where()))


def said_per_question(lines):
    """The answers said to be highlighted on each question, by their numbers,
    in the order said."""
    said = {}
    question = None
    for line in lines:
        if line.startswith("Kysymys "):
            question = int(line.split()[1])
            check(question not in said, "question %d written twice" % question)
            said[question] = []
        elif line.startswith("Highlighted: "):
            said[question].append(int(line[len("Highlighted: "):].split(".")[0]))
    return said


def line_display(pane_factory):
    """The screen as plain lines, on a terminal that cannot place a cursor:
    what the program writes to it is text and line ends alone, each screen
    once and each highlight on a line of its own, marked in words, however
    fast the keys come; the cursor at the end of the last line written."""
    recorded = os.path.join(scratch_folder(), "typescript")
    pane = pane_factory("lines", env={"TERM": "dumb"}, args=["--display=lines"], recorded_in=recorded)

    def written():
        with open(recorded, "rb") as f:
            return f.read()

    expect_on_cursor_line(pane, INTRO_LAST)
    # Keys that come together, in one write (a fast typist, an editor's shell
    # sending a line at once): every screen and every highlight still said.
    pane.keys("Space", "Down", "Down", "4", "Up")
    expect_on_cursor_line(pane, "Highlighted: 3. Soitan myrkytyskeskukseen")
    pane.keys("Enter", "2", "Enter", "3", *["Enter"] * 8)
    expect_on_cursor_line(pane, RESULT_LAST)
    pane.keys("b")
    pane.expect_ended(exit_status("orderly"))
    pane.expect_terminal_restored()
    output = written()
    check(b"\x1b" not in output, "an Esc byte among the lines: %r" % output[output.find(b"\x1b") - 40:][:80])
    check(not any(byte < 32 and byte not in b"\r\n" for byte in output), "a control byte among the lines")
    lines = output.decode().replace("\r\n", "\n").split("\n")
    expected = {1: [1, 2, 3, 4, 3], 2: [1, 2], 3: [1, 3], **{n: [1] for n in range(4, 11)}}
    said = said_per_question(lines)
    check(said == expected, "said highlighted, by question:\n %r, not\n %r" % (said, expected))
    check(lines.count("No niin Tuike. Vaikka oletkin jo läpäissyt autokoulun kirjallisen") == 1,
          "the intro not written once")
    check(lines.count("Sait nimittäin yhteensä 3 pistettä. Maksimi oli 10 pistettä.") == 1, "no score")
    # The longest answer reaches the screen's last column.
    longest = "4. Parkkeeraan auton keskelle tietä ja alan lukemaan auton ohjekirjoja."
    check(lines.count(longest) == 1, "the answer up to the last column not written whole: %r"
          % [line for line in lines if line.startswith(longest[:20])])
    check(lines[-1] == "", "the run's end not on a line of its own: %r" % lines[-3:])


def line_display_stop_and_continue(pane_factory):
    """Stopped, the shell gets the terminal on a line of its own; continued,
    the line display writes the screen it shows again."""
    pane = pane_factory("lines-stop", env={"TERM": "dumb"}, args=["--display=lines"],
                        wrapper_options=["--job-control"])
    expect_on_cursor_line(pane, INTRO_LAST)
    pane.keys("Space", "Down")
    said = "Highlighted: 2. Ajan kotiin ja katson televisiosta Kauniit ja Rohkeat"
    expect_on_cursor_line(pane, said)
    os.kill(pane.pid, signal.SIGTSTP)
    wait_until("the program to stop", lambda: pane.read("stty_stopped"))
    check(pane.format("cursor_x") == "0", "stopped, the cursor is not at the start of a line")
    os.kill(int(pane.read("wrapper")), signal.SIGUSR1)  # fg
    expect_on_cursor_line(pane, said)
    everything = pane.text("-S", "-").split("\n")
    check(everything.count("Kysymys 1  / 10") == 2 and everything.count(said) == 2,
          "the screen not written again after a continue:\n" + "\n".join(everything))
    pane.keys("Escape")
    pane.expect_ended(exit_status("orderly"))
    pane.expect_terminal_restored()


def colours(pane_factory):
    cases = [
        ({}, GREEN, RED, highlight()),
        ({"COLORTERM": None}, "38;5;83", "38;5;203", highlight("palette256")),
        ({"COLORTERM": None, "TERM": "xterm"}, "32", "31", highlight("eight")),  # the bright ones bold
        # rxvt-unicode: its entries give every colour as a palette entry.
        ({"COLORTERM": None, "TERM": "rxvt-unicode-256color"}, "38;5;83", "38;5;203", highlight("palette256")),
        ({"COLORTERM": None, "TERM": "rxvt-unicode"}, "92", "91", highlight("sixteen")),  # 88 colours: the sixteen
    ]
    for env, green, red, highlighted in cases:
        pane = pane_factory("colours", env=env)
        pane.wait_for_text("Hahaa")
        pane.keys("x")
        answer_screen(pane, 1)
        check(colours_of(pane, 1, "Kysymys 1") == {red}, "%s: header %s" % (env, colours_of(pane, 1, "Kysymys 1")))
        check(colours_of(pane, 3, "Tulet risteykseen") == {green}, "%s: question" % env)
        check(colours_of(pane, 6, "1. Juoksen") == {highlighted}, "%s: highlight" % env)
        check(colours_of(pane, 7, "2. Ajan") == {red}, "%s: answer" % env)
        pane.keys("Down")
        wait_for_colour(pane, 7, "2. Ajan", highlighted, "the highlight to move")
        check(colours_of(pane, 6, "1. Juoksen") == {red}, "%s: old highlight" % env)
        pane.close()
    pane = pane_factory("nocolour", env={"NO_COLOR": "1"})
    pane.wait_for_text("Hahaa")
    pane.keys("x")
    answer_screen(pane, 1)
    reversed_rows = [n + 1 for n, row in enumerate(pane.cells()[:30]) if any(cell[3] for cell in row)]
    check(reversed_rows == [6], "without colour the highlight is not the one reversed row: %s" % reversed_rows)
    check(all(not cell[1] for row in pane.cells()[:30] for cell in row), "colours shown under NO_COLOR")
    pane.keys("Down")
    wait_until("the highlight to move", lambda: [n + 1 for n, row in enumerate(pane.cells()[:30])
                                                 if any(cell[3] for cell in row)] == [7])


def quit_keys(pane_factory):
    pane = pane_factory("esc")
    pane.wait_for_text("Hahaa")
    pane.keys("x")
    answer_screen(pane, 1)
    pane.keys("Escape")
    pane.expect_ended(exit_status("orderly"))
    pane.expect_terminal_restored()
    check("Kysymys" not in pane.text(), "the quiz's screen is left on the terminal")
    pane.close()

    for again, end in (("q", "B"), ("Q", "b")):
        pane = pane_factory("result")
        pane.wait_for_text("Hahaa")
        pane.keys("x")
        for number in range(1, 11):
            answer_screen(pane, number)
            pane.keys("Enter")
        pane.wait_for_text("jos taas B:tä")
        pane.keys(again)
        pane.wait_for_text("Hahaa")
        pane.keys("x", *["Enter"] * 10)
        pane.wait_for_text("jos taas B:tä")
        pane.keys(end)
        pane.expect_ended(exit_status("orderly"))
        pane.expect_terminal_restored()
        pane.close()


def control_keys_are_keys(pane_factory):
    # Whatever the terminal's own modes: here the eighth bit stripped, which
    # would turn "ó" (C3 B3) into "C3".
    pane = pane_factory("ctrl", wrapper_options=["--stty", "istrip"])
    pane.wait_for_text("Hahaa")
    pane.keys("x")
    answer_screen(pane, 1)
    # Keys, not signals or flow control: the question screen ignores them.
    pane.keys("C-c", "C-z", "C-\\", "C-s", "C-q", "Down")
    wait_for_colour(pane, 7, "2. Ajan", highlight(), "the highlight to move")
    pane.keys("ó", "Down")
    wait_for_colour(pane, 8, "3.", highlight(), "the highlight to move on, not to answer 3 and on")
    check(pane.read("status") is None, "a control key ended the program")
    pane.keys("Enter")
    answer_screen(pane, 2)


# What a terminal sends that no key sent: answers to a query (this program's
# or, through a multiplexer, another's) and the reports of modes another
# program left on. Each carries letters and digits the quiz would take.
REPLIES = [
    b"\x1b]11;rgb:0000/0000/0000\x07",        # background colour, ended by BEL
    b"\x1b]11;rgb:0000/0000/0000\x1b\\",     # ... and by ST
    b"\x1bP1$r0;1;33m\x1b\\",                # DECRQSS
    b"\x1bP>|term(3) b\x1b\\",               # XTVERSION
    b"\x1b_Gi=3;OK b\x1b\\",                 # kitty's graphics
    b"\x1b^b 3\x1b\\",                       # a privacy message
    b"\x1bXb 3\x07",                          # a start of string
    b"\x1b[4;3$y",                             # an ANSI mode's report
]
X10_MOUSE_REPORT = b"\x1b[M333"  # a press at column 19, row 19


def send_bytes(pane, data):
    pane.keys("-H", *("%02x" % byte for byte in data))


def replies_are_no_keys(pane_factory):
    """On a question and on the result screen, the terminal's replies and
    reports change nothing, on the terminal display and on the lines."""
    for display, env in (("terminal", {}), ("lines", {"TERM": "dumb"})):
        recorded = os.path.join(scratch_folder(), "typescript")
        pane = pane_factory(display, env=env, args=["--display=" + display], recorded_in=recorded)

        def said(text):
            with open(recorded, "rb") as f:
                return f.read().count(text.encode())

        pane.wait_for_text("Hahaa")
        pane.keys("x")
        answer_screen(pane, 1)
        highlighted = said("Highlighted: 2. Ajan")
        send_bytes(pane, X10_MOUSE_REPORT + b"".join(REPLIES))
        pane.keys("Down")
        if display == "terminal":
            wait_for_colour(pane, 7, "2. Ajan", highlight(), "the highlight on answer 2")
        else:
            wait_until("answer 2 said highlighted", lambda: said("Highlighted: 2. Ajan") > highlighted)
        pane.keys(*["Enter"] * 10)
        pane.wait_for_text("jos taas B:tä")
        intros = said("Hahaa")
        send_bytes(pane, b"".join(REPLIES))
        pane.keys("q")
        intro_again = (lambda: pane.shows("Hahaa")) if display == "terminal" else (lambda: said("Hahaa") > intros)
        wait_until("the intro again after the replies and Q",
                   lambda: intro_again() or pane.read("status") is not None)
        check(pane.read("status") is None, "a reply ended the program: %s" % pane.read("status"))
        pane.keys("x", "Escape")
        pane.expect_ended(exit_status("orderly"))
        pane.expect_terminal_restored()
        pane.close()


def keys_from_a_file(pane_factory):
    keys = os.path.join(scratch_folder(), "keys")
    with open(keys, "wb") as f:
        f.write(b"x" + b"1\r" * 10 + b"b")
    dump = os.path.join(scratch_folder(), "dump.txt")
    pane = pane_factory("file", stdin=keys, args=["--screen-dump", dump])
    pane.expect_ended(exit_status("orderly"))
    pane.expect_terminal_restored()
    with open(dump, encoding="utf-8") as d:
        check("Sait nimittäin yhteensä 3 pistettä." in d.read(), "the dump is not the result screen")
    pane.close()

    # Standard output redirected: it carries only what the program reports,
    # and the screen stays on the terminal.
    output = os.path.join(scratch_folder(), "out")
    pane = pane_factory("stdout", stdout=output, env={"NO87": "ei apuprosessoria"})
    pane.wait_for_text("Hahaa")
    pane.keys("x")
    answer_screen(pane, 1)
    pane.keys("Escape")
    pane.expect_ended(exit_status("orderly"))
    pane.expect_terminal_restored()
    with open(output, "rb") as o:
        written = o.read()
    check(written == b"ei apuprosessoria\r\n", "standard output got %r" % written[:100])
    pane.close()

    # From a pipe: the screen is shown before each wait for a byte.
    fifo = os.path.join(scratch_folder(), "keys")
    os.mkfifo(fifo)
    pane = pane_factory("fifo", fifo=fifo)
    writer = wait_until("the program to open the pipe", lambda: try_open(fifo))
    try:
        pane.wait_for_text("Hahaa")
        os.write(writer, b"x")
        answer_screen(pane, 1)
        os.write(writer, b"\r")
        answer_screen(pane, 2)
    finally:
        os.close(writer)
    pane.expect_ended(exit_status("orderly"))
    pane.expect_terminal_restored()


def small_terminal(pane_factory):
    pane = pane_factory("small", columns=40, rows=12)
    pane.wait_for_text(" No niin Tuike. Vaikka oletkin jo läpäis")
    check("Hahaa, nyt se alkaa!!!!!!!!!!!!!!!!!!!!" in pane.text(), "the intro's last row is not shown")
    pane.tmux("resize-window", "-t", "0", "-x", "80", "-y", "30")
    pane.wait_for_text("läpäissyt autokoulun kirjallisen")
    check(colours_of(pane, 1, "autokoulun kirjallisen") == {GREEN}, "the grown part is not light green")
    pane.keys("x")
    answer_screen(pane, 1)
    pane.tmux("resize-window", "-t", "0", "-x", "120", "-y", "40")
    wait_until("the larger terminal", lambda: pane.format("window_width") == "120")
    pane.keys("Down")
    wait_for_colour(pane, 7, "2. Ajan", highlight(), "the highlight to move")
    check(colours_of(pane, 3, "Tulet risteykseen") == {GREEN}, "the canvas is not at the top left")
    pane.keys("Escape")
    pane.expect_ended(exit_status("orderly"))
    pane.expect_terminal_restored()


def termination_signals(pane_factory):
    # Each signal on a question screen is a row of the ways out test; here,
    # the waits where a signal is easy to miss. Started with SIGHUP ignored,
    # as nohup does: it stays ignored.
    pane = pane_factory("nohup", nohup=True)
    pane.wait_for_text("Hahaa")
    os.kill(pane.pid, signal.SIGHUP)
    pane.keys("x")
    answer_screen(pane, 1)
    pane.keys("Escape")
    pane.expect_ended(exit_status("orderly"))
    pane.expect_terminal_restored()
    pane.close()
    # While the program waits in the pause of its prompt, and while it waits
    # for a byte from a pipe.
    pane = pane_factory("prompt", env={"TERM": "dumb"})
    pane.wait_for_text("Hit any key to return to system")
    os.kill(pane.pid, signal.SIGTERM)
    pane.expect_ended(exit_status("signal", signal.SIGTERM))
    pane.expect_terminal_restored()
    pane.close()
    fifo = os.path.join(scratch_folder(), "keys")
    os.mkfifo(fifo)
    pane = pane_factory("pipe", fifo=fifo)
    writer = wait_until("the program to open the pipe", lambda: try_open(fifo))
    pane.wait_for_text("Hahaa")
    os.kill(pane.pid, signal.SIGTERM)
    pane.expect_ended(exit_status("signal", signal.SIGTERM))
    pane.expect_terminal_restored()
    os.close(writer)


def stop_and_continue(pane_factory):
    # The pane's wrapper keeps the terminal as a shell does: it takes it
    # back when the program stops, and `fg` gives it back.
    pane = pane_factory("stop", wrapper_options=["--job-control"])

    def fg():
        os.kill(int(pane.read("wrapper")), signal.SIGUSR1)

    pane.wait_for_text("Hahaa")
    pane.keys("x")
    answer_screen(pane, 1)
    os.kill(pane.pid, signal.SIGTSTP)
    stopped = wait_until("the program to stop", lambda: pane.read("stty_stopped"))
    check(stopped == pane.before, "terminal modes not given back on a stop")
    check(pane.format("alternate_on") == "0", "the canvas stays while stopped")
    check(pane.format("cursor_flag") == "1", "the cursor stays hidden while stopped")
    # Made smaller meanwhile, which only the shell was told of: the screen
    # is drawn for the size the terminal has now.
    pane.tmux("resize-window", "-t", "0", "-x", "40", "-y", "12")
    wait_until("the smaller terminal", lambda: pane.format("window_width") == "40")
    fg()
    wait_until("the canvas again", lambda: pane.format("alternate_on") == "1")
    pane.wait_for_text("Tulet risteykseen vasemmalta päin. A")
    pane.tmux("resize-window", "-t", "0", "-x", "80", "-y", "30")
    answer_screen(pane, 1)
    pane.keys("Down")
    wait_for_colour(pane, 7, "2. Ajan", highlight(), "the highlight to move")

    # Stopped without notice: meanwhile others write to the terminal and set
    # its modes back to cooked ones. `fg` takes it over again.
    os.remove(os.path.join(pane.dir, "stty_stopped"))
    os.kill(pane.pid, signal.SIGSTOP)
    wait_until("the shell to have the terminal back", lambda: pane.read("stty_stopped"))
    tty = pane.format("pane_tty")
    # Written to only: stty's settings go through any descriptor of the
    # terminal, and a pane's terminal may let the test write but not read
    # (seen with tmux 3.7, in a chroot that mmdebstrap made).
    with open(tty, "w") as terminal:
        terminal.write("\x1b[H\x1b[2Jroskaa")
        terminal.flush()
        subprocess.run(["stty", "sane"], stdin=terminal, check=True)
    wait_until("the scribble", lambda: pane.shows("roskaa"))
    fg()
    answer_screen(pane, 1)
    check(not pane.shows("roskaa"), "not drawn again in full after a continue")
    pane.keys("C-c", "Up")  # a key again, not a signal
    wait_for_colour(pane, 6, "1. Juoksen", highlight(), "the highlight to move")
    pane.keys("Escape")
    pane.expect_ended(exit_status("orderly"))
    pane.expect_terminal_restored()


def no_graphics_mode(pane_factory):
    for term in ("dumb", "no-such-terminal"):
        pane = pane_factory("dumb", env={"TERM": term})
        pane.wait_for_text("Illegal function call in module quiz     at address")
        pane.wait_for_text("Hit any key to return to system")
        # Keys typed during the prompt's pause are dropped: type until one counts.
        wait_until("a key to end the prompt", lambda: pane.keys("x") or pane.read("status"))
        pane.expect_ended(exit_status("error_report"))
        pane.expect_terminal_restored()
        pane.close()


def report_after_the_terminal_is_back(pane_factory):
    folder = scratch_folder()
    pane = pane_factory("report", args=["--screen-dump", os.path.join(folder, "dump.txt")])
    pane.wait_for_text("Hahaa")
    shutil.rmtree(folder)  # the dump can no longer be put in place
    pane.keys("x")
    answer_screen(pane, 1)
    pane.keys("Escape")
    pane.expect_ended(exit_status("output_failed"))  # a file asked for and not written fails the run
    pane.expect_terminal_restored()
    check("quiz: cannot write" in pane.text(), "the report is not on the terminal after the end")


def no_controlling_terminal(_):
    # A new session has no controlling terminal.
    result = subprocess.run([QUIZ, "--display=terminal"], stdin=subprocess.DEVNULL, capture_output=True,
                            text=True, start_new_session=True, timeout=WAIT)
    check(result.returncode == 2, "status %d" % result.returncode)
    lines = result.stderr.strip().split("\n")
    check(len(lines) == 1 and lines[0].startswith("quiz: ") and "terminal" in lines[0], "message %r" % result.stderr)
    result = subprocess.run([QUIZ], stdin=subprocess.DEVNULL, capture_output=True, start_new_session=True,
                            timeout=WAIT)
    check(result.returncode == 0, "without a terminal the headless run ends with %d" % result.returncode)
    # Standard input and output a terminal of another session (setsid, su -c):
    # headless, and one line says why, its name shown as every message shows
    # it, a hostile one too; Ctrl+D there ends the input.
    env = {name: value for name, value in os.environ.items() if name not in ("DISPLAY", "WAYLAND_DISPLAY")}
    for name, shown in (("quiz", "quiz"), ("\x1b]0;X\x07\x1b[2J", "\\033]0;X\\a\\033[2J")):
        master, slave = pty.openpty()
        try:
            os.write(master, b"\x04")
            result = subprocess.run([name], executable=QUIZ, stdin=slave, stdout=slave, capture_output=False,
                                    stderr=subprocess.PIPE, text=True, start_new_session=True, env=env, timeout=WAIT)
        finally:
            os.close(slave)
            os.close(master)
        lines = result.stderr.strip().split("\n")
        check(result.returncode == 0 and len(lines) == 1 and lines[0].startswith(shown + ": playing headless: ")
              and "--display" in lines[0], "on a terminal not its own, named %r: status %d, said %r"
              % (name, result.returncode, lines))


def shell_screen_kept(_):
    """The shell's screen stays as it was: the quiz runs on the terminal's own
    screen for programs, so what the shell showed before it is there after it,
    and nothing of the quiz is left on the screen or in the scrollback."""
    status = os.path.join(scratch_folder(), "status")
    shell = Tmux("shell-screen")
    # The program and the status file by short names, so that the command
    # line fits one row of the pane however long their paths are.
    shell.start(100, 35, shlex.join(["env", "-i", "TERM=tmux-256color", "LANG=C.UTF-8", "PATH=/usr/bin:/bin",
                                     "PS1=$ ", "QUIZ=" + QUIZ, "STATUS=" + status, "sh"]))
    try:
        # The shell waits at its prompt: keys typed before the prompt is
        # printed would be echoed ahead of it and the shell's output would
        # run on after the prompt.
        def at_prompt():
            lines = [line for line in shell.text().split("\n") if line]
            return lines and lines[-1] == "$"
        wait_until("the shell's prompt", at_prompt)
        shell.keys("printf 'before the quiz %s\\n' 1 2 3", "Enter")
        shell.wait_for_text("before the quiz 3")
        wait_until("the shell's prompt after its lines", at_prompt)
        shell.keys('"$QUIZ" --display=terminal; echo "status $?" > "$STATUS"', "Enter")
        shell.wait_for_text("Hahaa")
        shell.keys("x")
        shell.wait_for_text("Kysymys 1")
        shell.keys("Escape")
        ended = wait_until("the end", lambda: os.path.exists(status) and open(status).read().strip())
        check(ended == "status 0", "the quiz ended with " + ended)
        check(shell.format("alternate_on") == "0", "still on the alternate screen")
        screen = shell.text().split("\n")
        everything = shell.text("-S", "-")
        for n in (1, 2, 3):
            check("before the quiz %d" % n in screen, "the shell's line %d is gone from its screen:\n%s"
                  % (n, everything))
        check(any("--display=terminal; echo" in line for line in screen),
              "the command line is gone from the shell's screen:\n" + everything)
        check("Kysymys" not in everything and "Tuike" not in everything,
              "the quiz's screen was left behind on the shell's:\n" + everything)
    finally:
        shell.kill_server()


CASES = [intro, whole_run, cursor, line_display, line_display_stop_and_continue, colours, quit_keys, control_keys_are_keys,
         replies_are_no_keys, keys_from_a_file, small_terminal,
         termination_signals, stop_and_continue, no_graphics_mode,
         report_after_the_terminal_is_back, no_controlling_terminal, shell_screen_kept]


def scratch_folder():
    """A folder for the files of a case, removed with the case's own folder
    when the case ends."""
    return tempfile.mkdtemp(dir=SCRATCH)


def run(case, arguments):
    global QUIZ, SCRATCH
    QUIZ = os.path.abspath(arguments[0])
    SCRATCH = tempfile.mkdtemp(prefix="quiz-terminal-case-")
    panes = []

    def factory(name, fifo=None, **options):
        if fifo:
            options["stdin"] = fifo
        pane = Pane("%s-%d" % (name, len(panes)), QUIZ, **options)
        panes.append(pane)
        return pane

    ok = False
    try:
        case(factory)
        ok = True
    except Failure as failure:
        print("%s: FAILED: %s" % (case.__name__, failure))
        for pane in panes:
            print("---- %s, status %s ----\n%s" % (pane.socket, pane.read("status"),
                                                    pane.tmux("capture-pane", "-p", "-t", "0", check_status=False)))
    finally:
        # Whatever way the case ended, everything it started ends with it.
        for pane in panes:
            try:
                pane.close()
            except Failure as failure:
                print("%s: FAILED: %s" % (case.__name__, failure))
                ok = False
        shutil.rmtree(SCRATCH, ignore_errors=True)
    check(ok, "%s failed" % case.__name__)


if __name__ == "__main__":
    run_cases(lambda: {case.__name__: case for case in CASES}, run, needs_of=lambda: ["tmux"])
