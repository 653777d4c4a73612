# bash completion for tonewarp, installed as
# share/bash-completion/completions/tonewarp. It completes the options (as the
# program's own --help lists them), the files the program takes (MIDI files,
# settings and track files, folders) and the names of the settings library
# (as --list-settings lists them); -d completes folders, -j a few counts,
# --to the module families it converts to.
# It works with or without the bash-completion package.

_tonewarp_files() {
  # Files whose names end in one of the extensions, any case, and folders.
  local IFS=$'\n' name
  local -a found=()
  for name in $(compgen -f -- "$1"); do
    if [[ -d $name ]]; then
      found+=("$name/")
    else
      case ${name,,} in
        *.mid | *.midi | *.kar | *.smf | *.rmi | *.cfg | *.trk) found+=("$name") ;;
      esac
    fi
  done
  [[ ${#found[@]} -gt 0 ]] && printf '%s\n' "${found[@]}" | LC_ALL=C sort
}

_tonewarp_library() {
  # The settings library: the first word of each indented line of --list-settings.
  "${1:-tonewarp}" --list-settings 2>/dev/null | sed -n 's/^  \([^ ]*\).*/\1/p'
}

_tonewarp() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]} IFS=$'\n'
  COMPREPLY=()
  compopt -o filenames 2>/dev/null
  case $prev in
    -o | --output | --report-json)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    -d | --output-dir)
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
    -j | --jobs)
      COMPREPLY=($(compgen -W $'1\n2\n4\n8\n16' -- "$cur"))
      return
      ;;
    --to)
      COMPREPLY=($(compgen -W $'gs\nxg\ngm\ngm2' -- "$cur"))
      return
      ;;
  esac
  case $cur in
    --to=*)
      COMPREPLY=($(compgen -W $'gs\nxg\ngm\ngm2' -P "--to=" -- "${cur#*=}"))
      ;;
    --output-dir=* | --output=* | --report-json=*)
      local option=${cur%%=*}
      if [[ $option == --output-dir ]]; then
        COMPREPLY=($(compgen -d -P "$option=" -- "${cur#*=}"))
      else
        COMPREPLY=($(compgen -f -P "$option=" -- "${cur#*=}"))
      fi
      ;;
    -*)
      local options
      options=$("$program" --help 2>/dev/null | grep -o -e '--[a-z][a-z-]*=\?' -e '^  -[a-zA-Z]' | tr -d ' ' | sort -u)
      COMPREPLY=($(compgen -W "$options" -- "$cur"))
      [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
      ;;
    *)
      COMPREPLY=($(_tonewarp_files "$cur") $(compgen -W "$(_tonewarp_library "$program")" -- "$cur"))
      ;;
  esac
}

complete -F _tonewarp tonewarp
