"""One way to list and run the cases of a test driver, for CMake
(tests/cases.cmake) and by hand:

    DRIVER --list [GROUP]               the cases' names, separated by ";"
    DRIVER [GROUP] CASE|all ARGUMENTS   runs them

A driver whose cases differ by display names the display as its GROUP. A
case that cannot run here (a tool missing) is skipped with status 77; a
case the driver does not have fails, so that what is listed is what runs.
"""
import sys

from displays import Failure, clean_up_when_ended, skip_without


def main(cases_of, run_case, needs_of=lambda *group: (), grouped=False):
    """cases_of(*group): the cases by name, in order; run_case(case,
    arguments, *group) raises Failure; needs_of(*group): the tools needed."""
    clean_up_when_ended()
    argv = sys.argv[1:]
    if argv[:1] == ["--list"]:
        print(";".join(cases_of(*argv[1:])))
        return
    group = argv[:1] if grouped else []
    name, arguments = argv[len(group)], argv[len(group) + 1:]
    cases = cases_of(*group)
    if name != "all" and name not in cases:
        print("FAILED: no case %r%s: %s" % (name, " on %s" % group[0] if group else "", ", ".join(cases)))
        sys.exit(1)
    skip_without(*needs_of(*group))
    failures = 0
    for case_name, case in cases.items():
        if name not in ("all", case_name):
            continue
        try:
            run_case(case, arguments, *group)
            print("%-40s ok" % case_name)
        except Failure as failure:
            failures += 1
            print("%-40s FAILED: %s" % (case_name, failure))
    sys.exit(1 if failures else 0)
