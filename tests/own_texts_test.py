#!/usr/bin/env python3
"""What the program says of itself, said the same way twice: --help and the
manual page name the same options and the same exit statuses in the same
words (--help prints the program's own table of them).
Also: --version names the command by its own name, whatever it was started
by, and --help ends with where to report bugs.

usage: own_texts_test.py QUIZ MANUAL_PAGE
"""
import os
import re
import subprocess
import sys
import tempfile


def words(text):
    """A text compared as words: no mark-up, no case, no final full stop."""
    text = text.replace("`", "").replace("×", "x")
    text = re.sub(r"\s+", " ", text).strip().rstrip(".").lower()
    return text


def status_key(text):
    return re.sub(r"\s+", "", text).lower()


def options_in(text):
    return set(re.findall(r"(?<![\w-])(--?[a-zA-Z][\w-]*)", text))


# ---- --help ------------------------------------------------------------------

def from_help(help_text):
    lines = help_text.splitlines()
    options = set()
    for line in lines[: lines.index("Exit status:")]:
        match = re.match(r"^ {2}(-\w, )?(--[\w-]+)", line) or re.match(r"^ {6}(--[\w-]+)", line)
        if match:
            options |= options_in(match.group(0))
    statuses = {}
    key = None
    for line in lines[lines.index("Exit status:") + 1:]:
        if not line.strip():
            break
        row = re.match(r"^  (\S+)\s+(.*)$", line)
        if row:
            key = status_key(row.group(1))
            statuses[key] = row.group(2)
        else:
            statuses[key] += " " + line.strip()
    return options, {k: words(v) for k, v in statuses.items()}


# ---- the manual page ---------------------------------------------------------

ESCAPES = {r"\-": "-", r"\(mu": "x", r"\(lq": '"', r"\(rq": '"', r"\(aq": "'", r"\e": "\\"}
ALTERNATING = {".BR", ".RB", ".BI", ".IB", ".IR", ".RI"}


def roff_arguments(text):
    return [a[1:-1] if a.startswith('"') else a for a in re.findall(r'"[^"]*"|\S+', text)]


def plain(line):
    """A line of the page as the words it shows (fonts and escapes gone)."""
    macro, _, rest = line.partition(" ") if line.startswith(".") else ("", "", line)
    if macro in ALTERNATING:
        text = "".join(roff_arguments(rest))
    elif macro in (".B", ".I", ""):
        text = rest
    else:
        return None  # a request that shows nothing itself (.PP, .RS, ...)
    text = re.sub(r"\\f[BIRP]|\\c$", "", text)
    for escape, shown in ESCAPES.items():
        text = text.replace(escape, shown)
    return text


def manual_sections(page):
    sections, name = {}, None
    for line in page.splitlines():
        if line.startswith(".SH "):
            name = line[4:].strip('"')
            sections[name] = []
        elif name:
            sections[name].append(line)
    return sections


def tagged_paragraphs(lines):
    """The .TP paragraphs of a section: (tag, text) each; the tag is the first
    line that shows something after the .TP."""
    paragraphs = []
    for line in lines:
        if line == ".TP":
            paragraphs.append([None, []])
            continue
        shown = plain(line)
        if shown is None or not paragraphs:
            continue
        if paragraphs[-1][0] is None:
            paragraphs[-1][0] = shown
        else:
            paragraphs[-1][1].append(shown)
    return [(tag, " ".join(text)) for tag, text in paragraphs]


def from_manual(page):
    sections = manual_sections(page)
    options = set()
    for tag, _ in tagged_paragraphs(sections["OPTIONS"]):
        options |= options_in(tag)
    statuses = {status_key(tag): words(text) for tag, text in tagged_paragraphs(sections["EXIT STATUS"])}
    return options, statuses


# ---- the checks --------------------------------------------------------------

def differences(name, found, expected):
    out = []
    for key in sorted(set(found) | set(expected)):
        if key not in found:
            out.append(f"{name} lacks {key}")
        elif key not in expected:
            out.append(f"{name} has {key}, which --help lacks")
        elif found[key] != expected[key]:
            out.append(f"{name} on {key}: {found[key]!r}\n    --help on {key}: {expected[key]!r}")
    return out


def run(command):
    # In the program's own language, whatever the locale the tests run in.
    environment = dict(os.environ, LC_ALL="C.UTF-8", LANGUAGE="")
    return subprocess.run(command, capture_output=True, text=True, check=True, env=environment).stdout


def main():
    quiz, manual_path = sys.argv[1:3]
    with open(manual_path, encoding="utf-8") as page:
        manual = page.read()
    help_text = run([quiz, "--help"])
    help_options, help_statuses = from_help(help_text)
    problems = []
    for name, (options, statuses) in (("the manual page", from_manual(manual)),):
        if options != help_options:
            problems.append(f"{name} names the options {sorted(options)}, --help {sorted(help_options)}")
        problems += differences(name, statuses, help_statuses)
    if not {"0", "1", "2", "128+n", "255"} <= set(help_statuses):
        problems.append(f"--help lists only the statuses {sorted(help_statuses)}")

    if not re.search(r"\nReport bugs to: <https?://[^>]+>\n[^\n]+ home page: <https?://[^>]+>\n$", help_text):
        problems.append("--help does not end with where to report bugs and the home page")
    # Started by another name (a link), the usage names that name and
    # --version the command's own.
    with tempfile.TemporaryDirectory() as folder:
        link = os.path.join(folder, "foo")
        os.symlink(os.path.abspath(quiz), link)
        if not run([link, "--help"]).startswith("Usage: foo [OPTION]...\n"):
            problems.append("--help through a link does not name the link")
        version = run([link, "--version"]).splitlines()[0]
        if not re.fullmatch(r"tuike-quiz \(Tuike Quiz\) \d+\.\d+\.\d+", version):
            problems.append(f"--version through a link says {version!r}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
