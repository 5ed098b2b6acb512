#!/usr/bin/env bash
# The bash completion of truv, sourced into this shell and called as bash
# calls it, for a table of command lines.  Usage: completion_test.sh
# COMPLETION_SCRIPT TRUV SOURCE_DIR
#
# Part 1 puts a stand-in truv first on PATH, with a help text and a quantity
# catalogue of known content, so that it checks the completion's own logic
# (option and command lists read from the help, names after the last comma,
# NAME= for --sweep and --set, file names, the '=' that bash splits words
# at).  Part 2 asks the real program.
set -uo pipefail
script=$1 program=$2 source_dir=$3

# shellcheck source=/dev/null
source "$script" || { echo "FAIL: cannot source $script"; exit 1; }
declare -F _truv >/dev/null || { echo "FAIL: $script defines no function _truv"; exit 1; }

failures=0
# check LINE EXPECTED...: completing LINE (the cursor at its end) must offer
# exactly EXPECTED, in any order.  COMP_WORDS is split as bash splits it.
check() {
  local line=$1
  shift
  COMP_LINE=$line
  COMP_POINT=${#line}
  local split=${line//=/ = }
  read -r -a COMP_WORDS <<<"$split"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  # Completion runs while the user types: it must write nothing itself.
  _truv truv "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]:-}" >"$work/said" 2>&1
  if [[ -s $work/said ]]; then
    echo "FAIL: '$line' wrote to the terminal: $(cat "$work/said")"
    failures=$((failures + 1))
  fi
  local got expected
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | sed '/^$/d')
  expected=$(printf '%s\n' "$@" | sort | sed '/^$/d')
  if [[ $got == "$expected" ]]; then
    echo "ok: '$line'"
  else
    echo "FAIL: '$line' offers [${got//$'\n'/ }], expected [${expected//$'\n'/ }]"
    failures=$((failures + 1))
  fi
}
# offers LINE WORD...: completing LINE must offer at least these.
offers() {
  local line=$1
  shift
  COMP_LINE=$line
  COMP_POINT=${#line}
  read -r -a COMP_WORDS <<<"$line"
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _truv
  local w missing=()
  for w in "$@"; do
    printf '%s\n' "${COMPREPLY[@]}" | grep -qxF -- "$w" || missing+=("$w")
  done
  if [[ ${#missing[@]} -eq 0 ]]; then
    echo "ok: '$line' offers $*"
  else
    echo "FAIL: '$line' does not offer ${missing[*]} (offers: ${COMPREPLY[*]})"
    failures=$((failures + 1))
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== with a stand-in truv"
mkdir -p "$work/bin" "$work/files/decks"
cat >"$work/bin/truv" <<'STUB'
#!/bin/sh
case "$1 $2" in
  "--quantities "*)
    printf 'name unit group meaning\n'
    printf 'RSH kN side_walls reaction of the side wall\n'
    printf 'RS2 kN side_walls a second one\n'
    printf 'PWAX kN wing_walls wing-wall load\n'
    printf 'A0PY kN/m2 horizontal_pressure a table\n' ;;
  "--help "*)
    printf 'Usage: truv [OPTION]... [DECK]\n'
    printf '  or:  truv serve [--host ADDR]\n'
    printf '  or:  truv check [OPTION]... REPORT...\n\n'
    printf 'Options:\n'
    printf '  --format FORMAT     text or json\n'
    printf '  --frobnicate        an option only this help has\n'
    printf '                      --not-an-option, continuing the line above\n'
    printf '  -j, --jobs N        threads\n'
    printf '  --columns A,B,...   columns\n' ;;
  "check --help")
    printf 'Usage: truv check [OPTION]... REPORT...\n'
    printf '  --tolerance N   digits\n'
    printf '  --format FORMAT text or json\n' ;;
  *) exit 64 ;;
esac
STUB
chmod +x "$work/bin/truv"
touch "$work/files/a.deck" "$work/files/a.svg" "$work/files/runs.csv"
(
  failures=0
  PATH="$work/bin:$PATH"
  cd "$work/files" || exit 1
  check "truv --columns R" RSH RS2
  check "truv --columns RS" RSH RS2
  check "truv --columns RSH,P" RSH,PWAX
  check "truv --columns RSH,PWAX," RSH,PWAX,RSH RSH,PWAX,RS2 RSH,PWAX,PWAX RSH,PWAX,A0PY
  check "truv --columns=A" A0PY
  check "truv --columns X"
  check "truv --f" --format --frobnicate
  check "truv --j" --jobs
  check "truv --not"
  check "truv c" check
  check "truv check --" --tolerance --format
  check "truv --format j" json
  check "truv --set P" PHAI=
  check "truv --set H" HW1= HW2=
  check "truv --set=G" GS= GC=
  check "truv --sweep S" SITA=
  check "truv --sweep B" B= BETA0= BETA=
  check "truv --sweep SITA=0:9"
  check "truv --svg a." a.svg a.deck
  check "truv --batch " decks runs.csv
  check "truv --svg=a.s" a.svg
  check "truv a" a.deck a.svg
  check "truv --jobs "
  exit "$failures"
) || failures=$((failures + $?))

echo "== with the real truv ($program)"
(
  failures=0
  PATH="$(dirname "$program"):$PATH"
  cd "$source_dir" || exit 1
  offers "truv --" --format --set --svg --sweep --columns --jobs --max-runs --part --help --version
  offers "truv --sv" --svg
  offers "truv s" serve
  offers "truv serve --" --host --port --threads --help
  offers "truv examples/re" examples/reference.deck
  check "truv --format " text json
  check "truv --set K" K0=
  # The names after --columns come from the program's catalogue, where it
  # has one.
  if "$program" --quantities >/dev/null 2>&1; then
    offers "truv --columns R" RSH
  else
    # Without a catalogue: no names, and not a word on the terminal.
    check "truv --columns R"
    echo "note: $program has no --quantities; the names after --columns were checked with the stand-in"
  fi
  exit "$failures"
) || failures=$((failures + $?))

if [[ $failures -ne 0 ]]; then
  echo "$failures completion case(s) failed"
  exit 1
fi
echo "every completion case passed"
