# Bash completion for hourbook: the commands, the options of create and
# request, and file names for the request file and the options that take one.

_hourbook() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}

  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W 'create request help version --help --version' -- "$cur")
    return
  fi

  case ${COMP_WORDS[1]} in
    create)
      case $prev in
        -o | --o | -html | --html)
          mapfile -t COMPREPLY < <(compgen -f -- "$cur")
          return
          ;;
        -month | --month)
          # The month before this one, the usual choice.
          mapfile -t COMPREPLY < <(compgen -W "$(date -d "$(date +%Y-%m-15) -1 month" +%Y-%m 2>/dev/null)" -- "$cur")
          return
          ;;
      esac
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '-email -o -n -dry-run -html -month -h -help' -- "$cur")
        return
      fi
      ;;
    request)
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '-h -help' -- "$cur")
        return
      fi
      ;;
    *)
      return
      ;;
  esac
  # The request file: JSON files and folders first.
  mapfile -t COMPREPLY < <(compgen -f -X '!*.json' -- "$cur"; compgen -d -- "$cur")
  [[ ${#COMPREPLY[@]} -eq 0 ]] && mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  compopt -o filenames 2>/dev/null
}

complete -F _hourbook hourbook
