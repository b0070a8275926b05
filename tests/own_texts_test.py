#!/usr/bin/env python3
"""What the program says of itself, said the same way twice: --help and the
manual page name the same options and the same exit statuses in the same
words (--help prints the program's own table of them); the bash completion
offers --help's options, with a value where they take one, and --display's
values. Also texts that must agree elsewhere: the packages
scripts/install-deps installs to build the program and those debian/control
builds it with.
Also: --version names the command by its own name, whatever it was started
by, and --help ends with where to report bugs.

usage: own_texts_test.py QUIZ MANUAL_PAGE SOURCE_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "harness"))
from facts import fact  # noqa: E402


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


# ---- the bash completion ------------------------------------------------------

def completion_problems(completion, help_text):
    """The completion's offered options and the ones it completes a value
    for, beside --help's."""
    options_part = help_text.split("Exit status:")[0]
    takes_value = set(re.findall(r"^ {2,6}(?:-\w, )?(--[\w-]+)=", options_part, re.M))
    every = from_help(help_text)[0]
    offered = re.search(r"compgen -W '(--[^']*)'", completion).group(1).split()
    problems = []
    if {o.rstrip("=") for o in offered} != {o for o in every if o.startswith("--")}:
        problems.append(f"the completion offers {sorted(offered)}, --help has {sorted(every)}")
    for option in offered:
        if (option.endswith("=")) != (option.rstrip("=") in takes_value):
            problems.append(f"the completion offers {option}, --help's option takes {'a' if option.rstrip('=') in takes_value else 'no'} value")
    # Its cases: the options whose value it completes, and those after which
    # nothing comes (--help's "... and exit").
    arms = set(re.findall(r"^ {4}(-[^)]*)\)$", completion, re.M))
    in_arms = {o.strip() for arm in arms for o in arm.split("|")}
    ending = {o for line in options_part.splitlines() if line.rstrip().endswith("and exit") for o in options_in(line)}
    for option in sorted(takes_value - in_arms):
        problems.append(f"the completion completes no value after {option}")
    for option in sorted(ending - in_arms):
        problems.append(f"the completion completes more after {option}, after which nothing comes")
    for option in sorted(in_arms - every):
        problems.append(f"the completion has a case for {option}, which --help lacks")
    displays = re.search(r"--display\)\n\s*COMPREPLY=\(\$\(compgen -W '([^']*)'", completion).group(1).split()
    help_displays = re.findall(r"'(\w+)'", options_part.split("--screen-dump")[0])
    if displays != help_displays:
        problems.append(f"the completion offers the displays {displays}, --help {help_displays}")
    return problems


# ---- the build's packages --------------------------------------------------------

# Debian builds every package with build-essential: no Build-Depends names it.
BUILD_ESSENTIAL = {"g++", "make"}


def shell_array(script, name):
    body = re.search(r"^" + name + r"=\((.*?)^\)", script, re.S | re.M).group(1)
    return {word for line in body.splitlines() for word in line.split("#")[0].split()}


def build_depends(control):
    """The source package's build dependencies: name -> "build" when every
    build needs it, "tests" when only a build that runs the tests does
    (<!nocheck>). Those of other profiles alone (<cross>) are left out."""
    field = re.search(r"^Build-Depends:(.*?)^(?=\S)", control, re.S | re.M).group(1)
    packages = {}
    for entry in field.split(","):
        entry = entry.strip()
        name = re.match(r"[a-z0-9][a-z0-9+.-]*", entry).group(0) if entry else None
        if not name or name == "debhelper-compat":
            continue
        if "<" not in entry:
            packages[name] = "build"
        elif "<!nocheck>" in entry:
            packages.setdefault(name, "tests")
    return packages


def package_problems(install_deps, control):
    build, tests = shell_array(install_deps, "build_packages"), shell_array(install_deps, "test_packages")
    depends = build_depends(control)
    problems = []
    # The package's own build, by hand (docs/debian.md): install-deps --package.
    if "debhelper-compat" in control and "debhelper" not in shell_array(install_deps, "package_packages"):
        problems.append("debian/control builds with debhelper, scripts/install-deps --package lacks it")
    for name in sorted(build - BUILD_ESSENTIAL - set(depends)):
        problems.append(f"scripts/install-deps builds with {name}, debian/control's Build-Depends lacks it")
    for name, needed_by in sorted(depends.items()):
        if needed_by == "tests" and name not in tests | build:
            problems.append(f"debian/control's tests need {name}, scripts/install-deps --tests lacks it")
        elif needed_by == "build" and name not in build:
            problems.append(f"debian/control builds with {name}, scripts/install-deps lacks it")
    return problems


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
    quiz, manual_path, source = sys.argv[1:4]
    with open(manual_path, encoding="utf-8") as page:
        manual = page.read()

    def source_file(name):
        with open(os.path.join(source, name), encoding="utf-8") as f:
            return f.read()
    help_text = run([quiz, "--help"])
    help_options, help_statuses = from_help(help_text)
    problems = []
    for name, (options, statuses) in (("the manual page", from_manual(manual)),):
        if options != help_options:
            problems.append(f"{name} names the options {sorted(options)}, --help {sorted(help_options)}")
        problems += differences(name, statuses, help_statuses)
    problems += completion_problems(source_file("data/tuike-quiz.bash"), help_text)
    problems += package_problems(source_file("scripts/install-deps"), source_file("debian/control"))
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
        if not re.fullmatch(r"%s \(%s\) \d+\.\d+\.\d+" % (re.escape(fact("command")), re.escape(fact("shown_name"))),
                            version):
            problems.append(f"--version through a link says {version!r}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
