# bash completion for truv                                  -*- shell-script -*-
#
# Installed as share/bash-completion/completions/truv, where bash-completion
# loads it on the first Tab after "truv"; or source it from ~/.bashrc.
# It needs nothing of bash-completion itself.
#
# The result names after --columns come from the program being completed
# (truv --quantities: a header line, then one quantity per line, its name
# the first field), so they are always those of the installed version; a
# truv without that option simply completes no names there.

# The deck quantities and the constants, in deck order: what --sweep varies
# and --set replaces.
_truv_deck_names="B H L T1 T2 T3 D SITA WSITA BETA0 BETA PL PHL NN NNW MN LW"
_truv_constant_names="GS GC K0 PHAI HW1 HW2"

# The program named by $1 as typed (./build/default/truv, or truv on PATH),
# or nothing.
_truv_program() {
  local program=$1
  [[ $program == */* ]] || program=$(type -P -- "$program") || return 0
  [[ -x $program && ! -d $program ]] && printf '%s\n' "$program"
  return 0
}

# The result names the truv at path $1 reports, one per line; nothing,
# quietly, when it cannot list them.
_truv_quantity_names() {
  [[ -n $1 ]] || return 0
  "$1" --quantities 2>/dev/null </dev/null | awk 'NR > 1 && NF { print $1 }'
}

# The long options the help of the truv at path $1 lists (of its command $2
# when given): the option lines are those indented by a few spaces that
# start with a dash.
_truv_help_options() {
  [[ -n $1 ]] || return 0
  "$1" ${2:+"$2"} --help 2>/dev/null </dev/null | awk '
    match($0, /^ +-/) && RLENGTH <= 7 {
      sub(/^ +/, ""); sub(/  .*/, "")
      n = split($0, f, /[ ,]+/)
      for (i = 1; i <= n; i++) if (f[i] ~ /^--[A-Za-z]/) { sub(/[=[].*/, "", f[i]); print f[i] }
    }'
}

# The commands (truv serve, truv check) the help of the truv at path $1
# names on its usage lines.
_truv_help_commands() {
  [[ -n $1 ]] || return 0
  "$1" --help 2>/dev/null </dev/null |
    awk '($1 == "Usage:" || $1 == "or:") && $2 == "truv" && $3 ~ /^[a-z]+$/ { print $3 }'
}

# Sets COMPREPLY to the words of $2 (whitespace-separated) that begin with
# $1, each with $3 in front and $4 behind.
_truv_words() {
  local word
  COMPREPLY=()
  for word in $2; do
    [[ $word == "$1"* ]] && COMPREPLY+=("$3$word$4")
  done
}

_truv() {
  # The words as the user typed them: bash splits at '=' and ':' as well,
  # which would cut --set GS=1 and --sweep D=0:6:1 apart.
  local line=${COMP_LINE:0:COMP_POINT}
  local -a words
  read -r -a words <<<"$line"
  [[ $line == *[[:space:]] || ${#words[@]} -eq 0 ]] && words+=("")
  local cur=${words[-1]}
  local prev=""
  (( ${#words[@]} > 1 )) && prev=${words[-2]}
  local program=${words[0]}

  # "--name=value": complete the value as if it were the next word.
  local lead=""
  if [[ $cur == --*=* ]]; then
    prev=${cur%%=*}
    lead=$prev=
    cur=${cur#*=}
  fi

  local command=""
  local w
  for w in "${words[@]:1:${#words[@]}-2}"; do
    case $w in
      serve | check) command=$w; break ;;
      -*) ;;
      *) break ;;  # a deck: no command any more
    esac
  done

  local path
  path=$(_truv_program "$program")
  local options commands
  options=$(_truv_help_options "$path" "$command")
  commands=$(_truv_help_commands "$path")
  if [[ -z $options ]]; then
    # No program to ask: the options every truv has.
    case $command in
      serve) options="--host --port --threads --help" ;;
      check) options="--help" ;;
      *) options="--format --set --svg --sweep --columns --jobs --max-runs --part --help --version" ;;
    esac
    commands="serve"
  fi

  local reply_lead=$lead  # put back in front of each reply
  case $prev in
    --format)
      _truv_words "$cur" "text json" "$reply_lead" "" ;;
    --set)
      _truv_words "$cur" "$_truv_constant_names" "$reply_lead" "="
      compopt -o nospace 2>/dev/null ;;
    --sweep)
      _truv_words "$cur" "$_truv_deck_names $_truv_constant_names" "$reply_lead" "="
      compopt -o nospace 2>/dev/null ;;
    --columns)
      # A comma-separated list: complete the name after the last comma.
      local done_part=""
      [[ $cur == *,* ]] && done_part=${cur%,*},
      _truv_words "${cur##*,}" "$(_truv_quantity_names "$path")" "$reply_lead$done_part" "" ;;
    --svg | --pdf)
      _truv_files "$cur" "$reply_lead" ;;
    --batch)
      _truv_files "$cur" "$reply_lead" '*.csv' ;;
    --jobs | -j | --max-runs | --part | --host | --port | --threads | --tolerance)
      COMPREPLY=() ;;
    *)
      if [[ $cur == -* ]]; then
        _truv_words "$cur" "$options" "" ""
      elif [[ -z $command && ${#words[@]} -eq 2 ]]; then
        _truv_words "$cur" "$commands" "" ""
        local -a found_commands=("${COMPREPLY[@]}")
        _truv_files "$cur" ""
        COMPREPLY=("${found_commands[@]}" "${COMPREPLY[@]}")
      elif [[ $command == serve ]]; then
        COMPREPLY=()
      else
        _truv_files "$cur" ""
      fi ;;
  esac

  # Bash replaces only the part of the word after its last word-break
  # character ('=' and ':' by default): take that much off each reply.
  local typed=$lead$cur
  local breaks=${COMP_WORDBREAKS// /}
  breaks=${breaks//$'\t'/}
  breaks=${breaks//$'\n'/}
  [[ -n $breaks ]] || return 0
  local cut=${typed%[$breaks]*}
  if [[ $cut != "$typed" ]]; then
    cut=${#cut}
    local i
    for i in "${!COMPREPLY[@]}"; do
      COMPREPLY[i]=${COMPREPLY[i]:cut+1}
    done
  fi
}

# File names beginning with $1, with $2 in front; $3: a pattern the files
# must match (folders always, so that the path can go on).
_truv_files() {
  local prefix=$1 lead=$2 pattern=${3:-*} f
  local -a found=()
  while IFS= read -r f; do
    [[ -d $f || $f == $pattern ]] && found+=("$lead$f")
  done < <(compgen -f -- "$prefix")
  COMPREPLY=("${found[@]}")
  # Quoting of odd characters and a '/' after a folder, by bash.
  compopt -o filenames 2>/dev/null
  return 0
}

complete -F _truv truv
