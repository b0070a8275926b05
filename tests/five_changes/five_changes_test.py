#!/usr/bin/env python3
"""The five changes ARCHITECTURE.md's "Where to change" table offers, each
made on a copy of the tree as its next maintainer would make it: a
question's text, a key, the highlight's colour, an exit status of its own
for a display that cannot start, a new language. For each: the files it
changes are those its row of the table names, one to three of them beside
the user's documents that follow it (the manual page, the README, the web
page's lines, the translations), and the tests that hold what it changes
pass after it; for two, the same tests first fail when it is made by half,
naming what was left out. One more: a question line too wide for the screen
does not compile.

The copy is built once, and again only as each change needs; the tests run
are the ones each change reaches (a few minutes in all), not the whole suite.

usage: five_changes_test.py SOURCE_ROOT
"""
import dataclasses
import os
import re
import shutil
import subprocess
import sys
import tempfile

JOBS = "4"  # a share of the machine: the suite runs beside it
SKIPPED_FOLDERS = {".git", "build", "node_modules"}


@dataclasses.dataclass
class Edit:
    path: str
    old: str
    new: str


@dataclasses.dataclass
class Change:
    name: str
    row: str  # the start of its row in ARCHITECTURE.md's table
    edits: list  # the change itself: one to three files
    docs: list  # the documents that follow it
    tests: str  # the tests it reaches (ctest -R), beside every unit test
    half_fails: str = ""  # made with only the first `half` of its documents, these tests fail
    half: int = 0


# A question's line at its widest (76 columns), and one too wide for it.
NEW_LINE = "Olet iltalenkillä kaupungin laidalla. Isäsi ajaa autolla suoraan edestäpäin."
TOO_WIDE = NEW_LINE + " Nyt."

CHANGES = [
    Change("a question's text", "a question's text",
           [Edit("quiz/question_bank.cpp", '"Olet iltalenkillä. Isäsi tulee autolla suoraan edestäpäin."_cp437',
                 '"%s"_cp437' % NEW_LINE)],
           [], r"^headless_runs$|^ways_out_headless_standard_input_non_blocking$"),
    Change("a key: Space also confirms", "a key the quiz reacts to",
           [Edit("quiz/quiz.cpp", "    if (key == kEnter) {", '    if (key == kEnter || key == " ") {'),
            # Space has a meaning now.
            Edit("tests/quiz_test.cpp", 'keys("2qQbB0678 x")', 'keys("2qQbB0678x")')],
           [Edit("data/tuike-quiz.6.in", ".B Enter\nconfirms the highlighted answer;",
                 '.BR Enter " or " Space\nconfirm the highlighted answer;'),
            Edit("README.md", "| Question | Enter | confirms", "| Question | Enter, Space | confirm"),
            Edit("main/options.cpp", "Enter confirms it, Esc ends the\\n", "Enter, Space confirm, Esc ends the\\n"),
            Edit("main/web/index.html", "Enter confirms it;", "Enter or Space confirms it;"),
            Edit("main/web/index.html", "Enter confirms &middot;", "Enter, Space confirm &middot;")],
           r"^key_list$|^translations_whole$|^finnish$|^own_texts$|^manual_finnish$|^terminal_whole_run$",
           half_fails=r"^key_list$", half=1),
    Change("the highlight's colour: light cyan", "a colour",
           [Edit("quiz/quiz.h", "kHighlightColour = 14;", "kHighlightColour = 11;"),
            Edit("quiz/quiz.h", "// The colour of the highlighted answer: yellow.",
                 "// The colour of the highlighted answer: light cyan.")],
           [Edit("README.md", "(in yellow)", "(in light cyan)"),
            Edit("data/tuike-quiz.6.in", "(in yellow)", "(in light cyan)")],
           r"^Icon\.|^screenshot_runs$|^key_list$|^manual_finnish$|^translations_whole$|^terminal_(colours|cursor)$",
           half_fails=r"^key_list$"),
    Change("an exit status: 3 for a display that cannot start", "an exit status",
           [Edit("platform/ending.h", "inline constexpr int kExitUsage = 2;  // the command line, the set-up, the output files",
                 "inline constexpr int kExitUsage = 2;  // the command line, the set-up, the output files\n"
                 "inline constexpr int kExitNoDisplay = 3;"),
            Edit("platform/ending.h", "a bad option; a display, or the watch for signals, that cannot be set up (no terminal, no \"\n"
                 "                  \"desktop, too many open files, ...); or an output file",
                 "a bad option; the watch for signals that cannot be set up (too many open files); or \"\n"
                 "                  \"an output file"),
            Edit("platform/ending.h", "    ExitStatusRow{kExitBySignal,",
                 "    ExitStatusRow{kExitNoDisplay, \"3\",\n"
                 "                  N_(\"a display that cannot be set up (no terminal, no desktop, too many open files, \"\n"
                 "                  \"...)\")},\n    ExitStatusRow{kExitBySignal,"),
            Edit("platform/ending.cpp", "    case EndCause::no_display:\n", ""),
            Edit("platform/ending.cpp", "      return kExitUsage;", "      return kExitUsage;\n"
                 "    case EndCause::no_display:\n      return kExitNoDisplay;")],
           [Edit("data/tuike-quiz.6.in", "A bad option; a display, or the watch for signals, that cannot be set up\n"
                 "(no terminal, no desktop, too many open files, ...); or an output file that\n"
                 "cannot be created or written.\n",
                 "A bad option; the watch for signals that cannot be set up (too many open\n"
                 "files); or an output file that cannot be created or written.\n.TP\n.B 3\n"
                 "A display that cannot be set up (no terminal, no desktop, too many open\nfiles, ...).\n")],
           r"^own_texts$|^translations_whole$|^manual_finnish$|^headless_runs$|^output_files$|"
           r"^ways_out_(headless|terminal)_too_few_files_for_the_(signals|terminal)$",
           half_fails=r"^own_texts$"),
    Change("a new language: Swedish", "a new language",
           [Edit("po/LINGUAS", "fi\n", "fi\nsv\n"),
            # A translator's start, in form: the Finnish catalogue as the Swedish one.
            Edit("po/sv.po", None, ("po/fi.po", "Language: fi", "Language: sv"))],
           [], r"^translations_whole$|^finnish$|^own_texts$"),
]


# What every change's tests need built; each change builds its own besides.
BASE_TARGETS = ["quiz", "unit_tests", "icon_tests", "product_facts_files", "installed_data", "translations"]


class Failure(Exception):
    pass


def run(command, cwd, what, env=None):
    done = subprocess.run(command, cwd=cwd, capture_output=True, text=True, errors="replace", env=env)
    if done.returncode != 0:
        raise Failure("%s failed (status %d):\n%s" % (what, done.returncode, (done.stdout + done.stderr)[-3000:]))
    return done.stdout


def copy_tree(source, copy):
    for folder, subfolders, files in os.walk(source):
        here = os.path.relpath(folder, source)
        subfolders[:] = [s for s in subfolders if s not in SKIPPED_FOLDERS and not s.startswith("obj-")]
        os.makedirs(os.path.join(copy, here), exist_ok=True)
        for name in files:
            shutil.copy2(os.path.join(folder, name), os.path.join(copy, here, name), follow_symlinks=False)


def apply(copy, edits):
    for edit in edits:
        path = os.path.join(copy, edit.path)
        if edit.old is None:  # a new file, made from another
            origin, old, new = edit.new
            with open(os.path.join(copy, origin), encoding="utf-8") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace(old, new))
            continue
        with open(path, encoding="utf-8") as f:
            text = f.read()
        if edit.old not in text:
            raise Failure("%s no longer has %r: this check's change needs its new form" % (edit.path, edit.old))
        with open(path, "w", encoding="utf-8") as f:
            f.write(text.replace(edit.old, edit.new, 1))


def table_row(copy, row):
    """The row of ARCHITECTURE.md's "Where to change" table that begins so."""
    with open(os.path.join(copy, "ARCHITECTURE.md"), encoding="utf-8") as f:
        table = f.read().split("## Where to change", 1)[1]
    line = next((line for line in table.splitlines() if line.startswith("| " + row)), None)
    if line is None:
        raise Failure("ARCHITECTURE.md's table has no row for %r" % row)
    return line


def named_in(row, path):
    """Whether the table's row names the path: whole, by its file's name, or
    with a placeholder in capitals for a part (`po/LANGUAGE.po`)."""
    for code in re.findall(r"`([^`]+)`", row):
        pattern = re.sub(r"[A-Z][A-Z_]{2,}", "[A-Za-z0-9_]+", re.escape(code).replace("\\_", "_"))
        if re.fullmatch(pattern, path) or code == os.path.basename(path):
            return True
    return False


def settle_translations(build, copy):
    """What a translator does after a change of the marked texts, in
    form: the catalogues brought up to date, each changed text given a
    translation (here its English, as a stand-in) and none left fuzzy."""
    run(["cmake", "--build", build, "--target", "update-translations"], copy, "update-translations")
    catalogues = [os.path.join(folder, name) for folder, _, names in os.walk(os.path.join(copy, "po"))
                  for name in names if name.endswith(".po")]
    for path in catalogues:
        with open(path, encoding="utf-8") as f:
            entries = f.read().split("\n\n")
        settled = []
        for entry in entries:
            lines = [line for line in entry.split("\n") if not line.startswith("#|")]
            lines = [re.sub(r"^#, fuzzy(, )?", "#, " if line.startswith("#, fuzzy, ") else "", line)
                     for line in lines]
            lines = [line for line in lines if line != "#, " and line != ""]
            text = "\n".join(lines)
            if 'msgstr ""' == lines[-1] and 'msgid ""' != next((l for l in lines if l.startswith("msgid")), ""):
                msgid = text[text.index("msgid "):text.index("\nmsgstr")]
                text = text[:text.rindex("msgstr")] + "msgstr " + msgid[len("msgid "):]
            settled.append(text)
        with open(path, "w", encoding="utf-8") as f:
            f.write("\n\n".join(settled) + "\n")


def changed_files(copy, pristine):
    return sorted(path for path, text in pristine.items()
                  if not os.path.exists(os.path.join(copy, path)) or read(os.path.join(copy, path)) != text) + \
        sorted(path for path in files_of(copy) if path not in pristine)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def files_of(copy):
    found = []
    for folder, subfolders, files in os.walk(copy):
        subfolders[:] = [s for s in subfolders if s != "build"]
        found += [os.path.relpath(os.path.join(folder, f), copy) for f in files]
    return found


def ctest(build, tests, what, scratch):
    env = dict(os.environ, TMPDIR=scratch)
    done = subprocess.run(["ctest", "-R", tests, "-j", JOBS, "--output-on-failure"], cwd=build,
                          capture_output=True, text=True, errors="replace", env=env)
    ran = re.search(r"(\d+)% tests passed, (\d+) tests? failed out of (\d+)", done.stdout)
    if not ran:
        raise Failure("%s: no test ran for %r:\n%s" % (what, tests, done.stdout[-2000:]))
    return done.returncode == 0, done.stdout


def check_change(change, copy, build, pristine, scratch):
    apply(copy, change.edits)
    if change.half_fails:
        apply(copy, change.docs[:change.half])
        run(["cmake", "--build", build, "-j", JOBS, "--target", *BASE_TARGETS], copy, change.name + ", built")
        passed, out = ctest(build, change.half_fails, change.name, scratch)
        if passed:
            raise Failure("%s, made with %d of its %d documents: %s passed" % (
                change.name, change.half, len(change.docs), change.half_fails))
    apply(copy, change.docs[change.half:])
    code = changed_files(copy, pristine)
    documents = sorted({edit.path for edit in change.docs})
    settle_translations(build, copy)
    # The catalogues a translator brings up to date follow; a new one is the change's own.
    own = [path for path in code if path not in documents and not (path.endswith(".po") and path in pristine)]
    if not 1 <= len(own) <= 3:
        raise Failure("%s changes %d files: %s" % (change.name, len(own), ", ".join(own)))
    row = table_row(copy, change.row)
    unnamed = [path for path in own if not named_in(row, path)]
    if unnamed:
        raise Failure("%s changes %s, which its row of the table does not name:\n%s" % (change.name, unnamed, row))
    run(["cmake", "--build", build, "-j", JOBS, "--target", *BASE_TARGETS], copy,
        change.name + ", built")
    units = run([os.path.join(build, "tests", "unit_tests"), "--gtest_brief=1"], copy, change.name + ", unit tests")
    passed, out = ctest(build, change.tests, change.name, scratch)
    if not passed:
        raise Failure("%s: the tests it reaches fail after it:\n%s" % (change.name, out[-3000:]))
    following = sorted(set(documents) | {p for p in changed_files(copy, pristine) if p.endswith(".po")} - set(own))
    print("%s: %s, with %s following; the unit tests (%s) and %s" % (
        change.name, ", ".join(own), ", ".join(following) or "no document",
        re.search(r"\d+ tests? from \d+ test suites? ran", units).group(0),
        re.search(r"\d+% tests passed.*", out).group(0)))


def restore(copy, pristine):
    for path in changed_files(copy, pristine):
        if path in pristine:
            with open(os.path.join(copy, path), "wb") as f:
                f.write(pristine[path])
        else:
            os.unlink(os.path.join(copy, path))


def too_wide_does_not_compile(copy, build):
    apply(copy, [Edit("quiz/question_bank.cpp", '"Olet iltalenkillä. Isäsi tulee autolla suoraan edestäpäin."_cp437',
                      '"%s"_cp437' % TOO_WIDE)])
    done = subprocess.run(["cmake", "--build", build, "--target", "quiz_logic"], cwd=copy, capture_output=True, errors="replace",
                          text=True)
    if done.returncode == 0 or "a_question_line_is_wider_than_kQuestionLineWidth" not in done.stdout + done.stderr:
        raise Failure("a question line of %d columns compiled, or failed without naming the width" % len(TOO_WIDE))
    print("a question line of %d columns: the build fails, naming the width" % len(TOO_WIDE))


def main():
    source = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="quiz-five-changes-")
    copy, build, scratch = (os.path.join(root, name) for name in ("tree", "tree/build", "scratch"))
    failures = 0
    try:
        copy_tree(source, copy)
        os.mkdir(scratch)
        pristine = {path: read(os.path.join(copy, path)) for path in files_of(copy)}
        run(["cmake", "-S", copy, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DBUILD_TESTING=ON",
             "-DQUIZ_WERROR=ON"], copy, "configuring the copy")
        run(["cmake", "--build", build, "-j", JOBS, "--target", *BASE_TARGETS], copy, "building the copy")
        for change in CHANGES:
            try:
                check_change(change, copy, build, pristine, scratch)
            except Failure as failure:
                failures += 1
                print("FAIL: %s" % failure)
            finally:
                restore(copy, pristine)
        try:
            too_wide_does_not_compile(copy, build)
        except Failure as failure:
            failures += 1
            print("FAIL: %s" % failure)
    except Failure as failure:
        failures += 1
        print("FAIL: %s" % failure)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
