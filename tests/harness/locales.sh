# The shell tests' locales, sourced by a test that needs one: whatever
# locales the machine has (none, some, all), a test runs in the locale it
# names, the machine's own where it has it, else one made in the test's own
# folder ($work). Nothing on the machine changes.
#   . "$(dirname "$0")/harness/locales.sh"

# use_locale NAME: NAME (as fi_FI.ISO-8859-1) usable by what the test runs
# next, LOCPATH set or unset to find it; false, with localedef's reason in
# $work/localedef.log, where the machine lacks it and cannot make it.
use_locale() {
  local name=$1 language=${1%.*} charset=${1#*.}
  unset LOCPATH
  # locale -a names a character set in lower case, without its dashes.
  locale -a 2> /dev/null | grep -qixF "$language.${charset//-/}" && return 0
  mkdir -p "$work/locales"
  [ -d "$work/locales/$name" ] \
    || localedef -i "$language" -f "$charset" "$work/locales/$name" > "$work/localedef.log" 2>&1 \
    || return 1
  export LOCPATH=$work/locales
  # The C library's newlocale keeps its copy of LOCPATH (a few bytes a call):
  # its leak, not the program's, and only where LOCPATH is set. Its frame is
  # named argz_add_sep or __argz_add_sep as the C library's symbols come.
  echo 'leak:argz_add_sep' > "$work/leaks.supp"
  case ${LSAN_OPTIONS:-} in
    *"suppressions=$work/leaks.supp"*) ;;
    *) export LSAN_OPTIONS=${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/leaks.supp:print_suppressions=0 ;;
  esac
}
