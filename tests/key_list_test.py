#!/usr/bin/env python3
"""The keys the quiz reacts to, said the same everywhere a user reads them,
and the highlight's colour by its name where they give it.
Their one home is the manual page's KEYS (the intro, question and result
screens); the README's key table, --help's keys, and the web page's two
lines (the canvas's description for screen readers, the folded keys line)
must each name every one of them (--help, a summary, leaves out that any
key starts). A key added to the quiz and its manual and left out elsewhere
fails here, naming the place.

usage: key_list_test.py QUIZ MAN_PAGE PROJECT_ROOT
"""
import html
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from facts import fact  # noqa: E402

SCREENS = ("Intro screen", "Question screen", "Result screen")


def manual_keys(man_page):
    """The keys of the three screens, as the manual page's KEYS gives them
    in bold: ".B Enter", ".BR 1 \" to \" 5" (a range of digits)."""
    with open(man_page, encoding="utf-8") as f:
        keys_section = f.read().split(".SH KEYS", 1)[1].split(".SH ", 1)[0]
    keys = set()
    for screen in keys_section.split(".TP\n")[1:]:
        title, _, body = screen.partition("\n")
        if title.removeprefix(".B ").strip() not in SCREENS:
            continue
        if "Any key" in body:
            keys.add("any key")
        for line in body.splitlines():
            if line.startswith(".BR "):
                first, *_, last = re.findall(r'"[^"]*"|\S+', line[4:])
                keys |= {first, last} if not (first.isdigit() and last.isdigit()) else \
                    {str(n) for n in range(int(first), int(last) + 1)}
            elif line.startswith(".B "):
                keys.add(line[3:].strip())
    return keys


def named(text, key):
    """Whether a text names the key: as a word, a digit also inside a range
    ("1 to 5", "1–5")."""
    if key == "any key":
        return re.search(r"\bany key\b", text, re.IGNORECASE) is not None
    if key.isdigit():
        ranges = re.findall(r"\b(\d) *(?:to|–|-) *(\d)\b", text)
        return any(int(a) <= int(key) <= int(b) for a, b in ranges) or re.search(r"\b%s\b" % key, text) is not None
    return re.search(r"(?<![\w+])%s(?![\w+])" % re.escape(key), text) is not None


def places(quiz, root):
    """Each place a user reads the keys, and its text."""
    with open(os.path.join(root, "README.md"), encoding="utf-8") as f:
        readme = f.read().split("## Keys", 1)[1].split("\n\n", 2)[1]
    help_text = subprocess.run([quiz, "--help"], capture_output=True, text=True, check=True,
                               env=dict(os.environ, LC_ALL="C", LANGUAGE="")).stdout
    help_keys = help_text.split("\nKeys:", 1)[1].split("\nIn the window", 1)[0]
    with open(os.path.join(root, "main", "web", "index.html"), encoding="utf-8") as f:
        page = f.read()
    about = re.search(r'<p id="screen-about"[^>]*>(.*?)</p>', page, re.DOTALL).group(1)
    folded = re.search(r'<p id="keys"[^>]*>(.*?)</p>', page, re.DOTALL).group(1)
    return {"README.md's key table": readme, "--help": help_keys,
            "index.html's description of the screen": html.unescape(about),
            "index.html's keys line": html.unescape(folded)}


def main():
    quiz, man_page, root = sys.argv[1:4]
    keys = manual_keys(man_page)
    failures = []
    if not {"Enter", "Esc", "Q", "B", "1", "5"} <= keys:
        failures.append("the manual page's KEYS read as %s: the reading is wrong" % sorted(keys))
    for place, text in places(quiz, root).items():
        missing = sorted(key for key in keys if not named(text, key) and (key, place) != ("any key", "--help"))
        if missing:
            failures.append("%s does not name %s (the manual page's keys: %s):\n%s"
                            % (place, ", ".join(missing), ", ".join(sorted(keys)), text.strip()))
    colour = "(in %s)" % fact("highlight_name")
    with open(man_page, encoding="utf-8") as f:
        manual = f.read()
    for place, text in {"README.md's key table": places(quiz, root)["README.md's key table"],
                        "the manual page": manual}.items():
        if colour not in text:
            failures.append("%s does not say the highlight is %s, its colour (quiz/quiz.h)" % (place, colour))
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("every place names the keys %s" % ", ".join(sorted(keys)))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
