#!/usr/bin/env python3
"""The layers as the includes show them: each folder of the program includes
only its own headers and those of the folders below it. The quiz sits on the
console, the console on the platform's interfaces, the back ends on those
interfaces and the shared platform pieces; only main/ wires the back ends in.
Every quoted include names its file from the project's root, so that each
header is included one way. The system's headers too are held per folder
(SYSTEM): the quiz, the console and the key decoder include none.

usage: include_graph_test.py PROJECT_ROOT [BUILD_DIR]   (a build folder inside the root is not read)
"""
import os
import re
import subprocess
import sys

# Folder: the folders it may include besides itself.
PLATFORM = "platform"
ALLOWED = {
    "quiz": {"console"},
    "console": {PLATFORM},
    PLATFORM: set(),
    # Pieces the back ends share.
    "platform/keys": {PLATFORM},
    "platform/pixels": {PLATFORM},
    "platform/posix": {PLATFORM},
    # The back ends.
    "backends/sim": {PLATFORM},
    "backends/headless": {PLATFORM, "platform/posix"},
    "backends/terminal": {PLATFORM, "platform/keys", "platform/posix"},
    # The line display: the terminal display's session and keys, its own presenter.
    "backends/lines": {PLATFORM, "backends/terminal"},
    "backends/window": {PLATFORM, "platform/keys", "platform/pixels", "platform/posix"},
    "backends/web": {PLATFORM, "platform/keys", "platform/pixels"},
    # The program's entries, which wire the layers together.
    "main": {"quiz", "console", PLATFORM, "backends/headless", "platform/pixels", "platform/posix",
             "backends/terminal", "backends/lines", "backends/window"},
    "main/web": {"quiz", "console", PLATFORM, "backends/web"},
    # Run while the program is built.
    "tools": {"quiz", "console", PLATFORM, "platform/pixels"},  # the icon in the quiz's highlight colour
}
# Folder: the system's headers it may include (<name.h>, <folder/name.h>),
# beside the C++ standard library's: none, the operating system's (OS), or
# those named. The quiz, the console and the key decoder are pure code.
OS = "the operating system's"
SYSTEM = {
    "quiz": set(),
    "console": set(),
    PLATFORM: {"dlfcn.h", "libintl.h", "signal.h", "unistd.h"},  # the module loader, the translations, SIGHUP
    "platform/keys": set(),
    "platform/pixels": OS,
    "platform/posix": OS,
    "backends/sim": set(),
    "backends/headless": set(),
    "backends/terminal": OS,
    "backends/lines": set(),
    "backends/window": OS,
    "backends/web": OS,
    "main": OS,
    "main/web": set(),
    "tools": OS,
}
# The libraries of one display or one piece, by the start of their headers'
# names: only their own folders include them.
OWNED = {
    ("SDL", "X11/", "wayland-", "xdg-", "xkbcommon/", "linux/input"): {"backends/window"},
    ("curses.h", "term.h", "termios.h"): {"backends/terminal"},
    ("emscripten",): {"backends/web", "main/web"},
    ("png.h", "zlib.h"): {"platform/pixels", "tools"},
}

# Folders whose includes are not layered: they may use any part.
FREE = ("tests", "bench")

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
SYSTEM_INCLUDE = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.MULTILINE)


def listed_by_git(root):
    """The sources git knows of, tracked or new and not ignored; None where git
    is not installed or the root is no checkout (a source package's build)."""
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard",
                                 "*.cpp", "*.h"], capture_output=True, text=True)
    except OSError:
        return None
    if listed.returncode != 0 or not listed.stdout:
        return None
    return listed.stdout.split()


def walked(root, skipped):
    """Every source under the root, but in the build folders (build/, and the
    package build's obj-*/ and debian/) and what is not the project's (git's
    own folder, the browser test's npm packages)."""
    found = []
    for folder, subfolders, files in os.walk(root):
        here = os.path.relpath(folder, root)
        subfolders[:] = [s for s in subfolders
                         if s not in (".git", "node_modules")
                         and not (here == "." and (s in ("build", "debian") or s.startswith("obj-")))
                         and os.path.normpath(os.path.join(here, s)) not in skipped]
        found += [os.path.normpath(os.path.join(here, f)) for f in files if f.endswith((".cpp", ".h"))]
    return found


def sources(root, skipped):
    found = listed_by_git(root)
    if found is None:
        found = walked(root, skipped)
    # The build's own generated sources are not the program's layers.
    return [f for f in found if not any(f == s or f.startswith(s + "/") for s in skipped)]


def system_faults(source, folder, included):
    """The system's headers (not the C++ standard library's, whose names have
    no ".h" and no folder) the folder may not include."""
    allowed = SYSTEM.get(folder, set())
    for header in included:
        if not (header.endswith(".h") or "/" in header):
            continue
        owners = next((folders for starts, folders in OWNED.items() if header.startswith(starts)), None)
        if owners is not None and folder not in owners:
            yield "%s includes <%s>: only %s may" % (source, header, ", ".join(sorted(owners)))
        elif owners is None and allowed != OS and header not in allowed:
            yield "%s includes <%s>: %s may not include the system's <%s>" % (source, header, folder, header)


def faults(root, skipped):
    for source in sorted(sources(root, skipped)):
        if not os.path.isfile(os.path.join(root, source)):
            continue  # deleted, not yet committed
        folder = os.path.dirname(source)
        with open(os.path.join(root, source), encoding="utf-8", errors="replace") as text:
            code = text.read()
        includes = INCLUDE.findall(code)
        if folder.split("/")[0] not in FREE:
            yield from system_faults(source, folder, SYSTEM_INCLUDE.findall(code))
        for included in includes:
            if not os.path.isfile(os.path.join(root, included)):
                yield "%s includes \"%s\", which is no path from the project's root" % (source, included)
                continue
            if folder.split("/")[0] in FREE:
                continue
            if folder not in ALLOWED:
                yield "%s: the folder %s has no row in the table of %s" % (source, folder, __file__)
                continue
            target = os.path.dirname(included)
            if target != folder and target not in ALLOWED[folder]:
                yield "%s includes %s: %s may not include %s" % (source, included, folder, target)


def main():
    root = os.path.abspath(sys.argv[1])
    skipped = [os.path.relpath(os.path.abspath(d), root) for d in sys.argv[2:]]
    skipped = [d for d in skipped if not d.startswith("..")]
    found = list(faults(root, skipped))
    for fault in found:
        print("FAIL: " + fault)
    if not found:
        print("the includes keep the layers")
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
