# bash completion for quill(1): its commands, each command's options, and
# library files, directories and command names where the operands go.
_quill() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="ls cat dump diff check help"

  if [ "$COMP_CWORD" -eq 1 ]; then
    if [[ $cur == -* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
    else
      mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    fi
    return
  fi

  local command=${COMP_WORDS[1]} options
  case $command in
    ls) options="--json --help" ;;
    cat | dump) options="--help" ;;
    diff) options="--flat --dates --patch --quiet -q --help" ;;
    check) options="--system --help" ;;
    help)
      [ "$COMP_CWORD" -eq 2 ] && mapfile -t COMPREPLY < <(compgen -W "ls cat dump diff check" -- "$cur")
      return
      ;;
    *) return ;;
  esac

  if [ "$command" = check ] && [ "$prev" = --system ]; then
    mapfile -t COMPREPLY < <(compgen -W "linux windows" -- "$cur")
    return
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi

  # The operand being completed, options and their values not counted.
  local i operand=0
  for ((i = 2; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --system) [ "$command" = check ] && i=$((i + 1)) ;;
      -*) ;;
      *) operand=$((operand + 1)) ;;
    esac
  done
  if [ "$operand" -eq 0 ]; then
    # The library: files, and directories on the way to them.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif [ "$command" = diff ] && [ "$operand" -eq 1 ]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  fi
}
complete -F _quill quill
