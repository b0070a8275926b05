#!/usr/bin/env python3
"""No translation is ever a format: wherever a function of the printf family
(or err, warn, syslog, error, vformat) takes its format, no text to be
translated stands, however the call is spread over lines. A translation fills
in its values with platform::filled_in, so that one with placeholders of its
own (%n, %p) is only words.

usage: translation_formats_test.py SOURCE_DIR
"""
import os
import re
import sys

# Each function, and which of its arguments (from 0) is the format.
FORMAT_ARGUMENT = {
    "printf": 0, "vprintf": 0, "wprintf": 0, "vformat": 0, "warn": 0, "warnx": 0, "vwarn": 0, "vwarnx": 0,
    "fprintf": 1, "vfprintf": 1, "dprintf": 1, "vdprintf": 1, "sprintf": 1, "vsprintf": 1, "asprintf": 1,
    "vasprintf": 1, "fwprintf": 1, "syslog": 1, "vsyslog": 1, "err": 1, "errx": 1, "verr": 1, "verrx": 1,
    "snprintf": 2, "vsnprintf": 2, "swprintf": 2, "error": 2, "error_at_line": 4,
}
TRANSLATED = re.compile(r"^\s*(?:::)?(?:N?_|d?c?n?gettext)\s*\(")
CALL = re.compile(r"(?<![\w.>])(?:(?:std)?::)?(%s)\s*\(" % "|".join(FORMAT_ARGUMENT))
FOLDERS = ["main", "platform", "backends", "console", "quiz", "tools"]


def arguments(text, start):
    """The call's arguments from just after its opening parenthesis, split at
    the commas of its own level (strings and nested brackets skipped)."""
    pieces, depth, piece, i = [], 0, "", start
    while i < len(text):
        c = text[i]
        if c in "\"'":
            end = i + 1
            while end < len(text) and text[end] != c:
                end += 2 if text[end] == "\\" else 1
            piece += text[i:end + 1]
            i = end + 1
            continue
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                return pieces + [piece]
            depth -= 1
        elif c == "," and depth == 0:
            pieces.append(piece)
            piece = ""
            i += 1
            continue
        piece += c
        i += 1
    return pieces + [piece]


def found_in(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for call in CALL.finditer(text):
        given = arguments(text, call.end())
        index = FORMAT_ARGUMENT[call.group(1)]
        if index < len(given) and TRANSLATED.match(given[index]):
            yield "%s:%d: %s(...) takes a translation as its format" % (
                path, text.count("\n", 0, call.start()) + 1, call.group(1))


def main():
    os.chdir(sys.argv[1])
    sources = [os.path.join(folder, name) for top in FOLDERS for folder, _, names in os.walk(top)
               for name in names if name.endswith((".cpp", ".h"))]
    found = [line for path in sorted(sources) for line in found_in(path)]
    for line in found:
        print("FAIL: " + line)
    if not sources:
        print("FAIL: no sources under %s" % os.getcwd())
        sys.exit(1)
    print("%d sources: no translation is a format" % len(sources) if not found else "")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
