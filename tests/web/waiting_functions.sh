#!/usr/bin/env bash
# The functions the page's build instruments for its waits (ASYNCIFY) are
# the ones on a call chain to a wait, listed beside this script: each one
# more grows the program and slows every call it makes. A change to the
# program or to its reading (cmake/asyncify_list.py) that changes the list
# shows here, to be looked at and the list written anew.
#   waiting_functions.sh BUILT_LIST EXPECTED_LIST
set -euo pipefail
# A function as the toolchains spell it alike: the source location's type
# (console::SourceLocation is std::source_location where the C++ library has
# it, as Debian 13's emscripten does) and the demangler's "> >" or ">>".
spelt() { sed -e 's/std::__2::source_location/console::SourceLocation/g' -e 's/> >/>>/g' "$1"; }
if ! difference=$(diff <(spelt "$2") <(spelt "$1")); then
  echo "The build instruments $(wc -l < "$1") functions for the page's waits; $(wc -l < "$2") expected ($2)."
  echo "Lines with > are instrumented and not expected, < expected and not instrumented:"
  echo "$difference"
  exit 1
fi
echo "$(wc -l < "$1") functions instrumented, as expected"
