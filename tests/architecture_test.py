#!/usr/bin/env python3
"""ARCHITECTURE.md names only what is there: every path it gives (a file or
a folder of the project, `like/this.cpp`) exists, and every symbol it names
(`like_this`, `Like::this`) is a word of the project's sources, so that the
map goes stale loudly when the code it describes moves.

usage: architecture_test.py PROJECT_ROOT
"""
import glob
import os
import re
import subprocess
import sys

CODE = re.compile(r"`([^`\n]+)`")
SYMBOL = re.compile(r"[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_~][A-Za-z0-9_]*)*(\(\))?")
# A path of the project: a folder and a name, or a name with its extension.
PATH = re.compile(r"[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]*)+|[A-Za-z0-9_-]+\.(cpp|h|py|sh|mjs|js|md|in|html|css|txt)")
# What the build makes, not a file of the tree.
BUILT = re.compile(r"\.so$|^build/|^BUILD|\.pot$")
# A part of a path in capitals stands for any name (`po/LANGUAGE.po`).
PLACEHOLDER = re.compile(r"[A-Z][A-Z_]{2,}")


def sources(root):
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True)
    except OSError:
        listed = None  # no git: a source package's build
    if listed and listed.returncode == 0 and listed.stdout:
        return listed.stdout.split()
    return [os.path.relpath(os.path.join(d, f), root) for d, _, files in os.walk(root) for f in files]


def words_of(root, files):
    words = set()
    for name in files:
        if name.endswith(".md"):
            continue  # the documents that name them
        if name.endswith((".cpp", ".h", ".py", ".sh", ".js", ".mjs", ".cmake", ".txt", ".in", ".html")) \
                or "/" not in name or name.startswith(("scripts/", "packaging/", ".ci/")):
            try:
                with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                    words |= set(re.findall(r"[A-Za-z_~][A-Za-z0-9_]*", f.read()))
            except (IsADirectoryError, FileNotFoundError):
                pass
    return words


def faults(root):
    files = sources(root)
    folders = {os.path.dirname(f) for f in files} | {f.rsplit("/", 2)[0] for f in files if f.count("/") > 1}
    names = {os.path.basename(f) for f in files}
    words = words_of(root, files)
    with open(os.path.join(root, "ARCHITECTURE.md"), encoding="utf-8") as f:
        text = f.read()
    for code in CODE.findall(text):
        if " " in code or BUILT.search(code):
            continue  # a command, or what the build makes
        if PATH.fullmatch(code):
            if PLACEHOLDER.search(code):
                code = PLACEHOLDER.sub("*", code)
                if not glob.glob(os.path.join(root, code)) and not glob.glob(os.path.join(root, os.path.dirname(code))):
                    yield "the path `%s` is not in the project" % code
                continue
            path = code.rstrip("/")
            known = path in names if "/" not in path else path in files or path in folders
            if not known and not os.path.exists(os.path.join(root, path)):
                yield "the path `%s` is not in the project" % code
        elif SYMBOL.fullmatch(code):
            for part in code.removesuffix("()").split("::"):
                if part not in words:
                    yield "the symbol `%s` is in none of the sources (%s)" % (code, part)


def main():
    found = list(dict.fromkeys(faults(os.path.abspath(sys.argv[1]))))
    for fault in found:
        print("FAIL: ARCHITECTURE.md: " + fault)
    if not found:
        print("every path and symbol ARCHITECTURE.md names is there")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
