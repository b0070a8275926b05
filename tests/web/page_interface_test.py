#!/usr/bin/env python3
"""The page's side has one interface, as the program calls it: the methods of
Module.page that the web back end calls are the methods the page gives it
(main/web/page.js, makePage's object) and those the back end's tests under
node give it (tests/web/mock_page.js), no more and no fewer in either.

usage: page_interface_test.py SOURCE_DIR
"""
import os
import re
import sys


def read(source, name):
    with open(os.path.join(source, name), encoding="utf-8") as f:
        return f.read()


def methods_of(object_text):
    """The methods of an object literal, at its own level: `name(...) {`."""
    indent = min(len(m.group(1)) for m in re.finditer(r"^( +)\w+\(", object_text, re.M))
    return set(re.findall(r"^ {%d}(\w+)\([^)]*\) \{" % indent, object_text, re.M))


def main():
    source = sys.argv[1]
    called = set(re.findall(r"Module\.page\.(\w+)\(", read(source, "backends/web/web_backend.cpp")))
    page = read(source, "main/web/page.js")
    make_page = page[page.index("function makePage("):]
    returned = make_page[make_page.index("\n  return {"):make_page.index("\n  };\n")]
    mock = read(source, "tests/web/mock_page.js")
    mocked = mock[mock.index("Module.page = {"):mock.index("\n};")]
    problems = []
    for name, methods in (("main/web/page.js", methods_of(returned)), ("tests/web/mock_page.js", methods_of(mocked))):
        if methods != called:
            problems.append("%s gives %s; the back end calls %s" % (name, sorted(methods), sorted(called)))
    if not called:
        problems.append("the back end calls no method of Module.page")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
