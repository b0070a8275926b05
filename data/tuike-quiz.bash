# bash completion for tuike-quiz

_tuike_quiz() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    --display)
      COMPREPLY=($(compgen -W 'terminal lines window headless' -- "$cur"))
      return
      ;;
    --screen-dump)
      _filedir
      return
      ;;
    --screenshot)
      _filedir png
      return
      ;;
    -h | --help | -V | --version)
      return
      ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--display= --screen-dump= --screenshot= --fullscreen --help --version' -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
  fi
} &&
  complete -F _tuike_quiz tuike-quiz
