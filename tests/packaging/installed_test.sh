#!/usr/bin/env bash
# What a command-line user gets from an install (the component the Debian
# package holds): the program, its manual page that man finds, the bash
# completion, and example decks that run.  Usage: installed_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1 source_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" --component program >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
for f in bin/truv share/bash-completion/completions/truv share/truv/examples/reference.deck \
         share/truv/examples/long-culvert.deck share/truv/examples/square-crossing.deck \
         share/truv/examples/wing-wall-cap.deck; do
  [[ -f $prefix/$f ]] || fail "$f is not installed"
done
page=$(ls "$prefix"/share/man/man1/truv.1*) || fail "no manual page in share/man/man1"
# The library and the headers are for developers, not in this component.
[[ ! -e $prefix/include && ! -e $prefix/lib ]] || fail "the program component installs $(ls "$prefix")"

# man finds the page by name on the installed MANPATH, and it renders.
command -v man >/dev/null || fail "man is needed for this test (Debian: man-db)"
found=$(MANPATH="$prefix/share/man" man -w truv) || fail "man -w truv finds no page under $prefix/share/man"
[[ $found == "$page" ]] || fail "man -w truv finds $found, not $page"
text=$(MANPATH="$prefix/share/man" MANWIDTH=80 man -P cat truv 2>&1) || fail "man truv: $text"
for heading in NAME SYNOPSIS OPTIONS "DECK FORMAT" "EXIT STATUS" EXAMPLES FILES; do
  grep -q "^$heading" <<<"$text" || fail "man truv has no $heading section"
done
grep -q "truv $("$prefix/bin/truv" --version | cut -d' ' -f2)" <<<"$text" || fail "the page names another version"
for deck in "$prefix"/share/truv/examples/*.deck; do
  grep -qF "$(basename "$deck")" <<<"$text" || fail "FILES does not name $(basename "$deck")"
done

# The reference deck gives the checked report; every example runs cleanly.
"$prefix/bin/truv" "$prefix/share/truv/examples/reference.deck" >"$prefix/reference.report"
cmp "$prefix/reference.report" "$source_dir/tests/golden/reference.report" ||
  fail "the installed reference deck does not give the golden report"
for deck in "$prefix"/share/truv/examples/*.deck; do
  status=0
  json=$("$prefix/bin/truv" --format json "$deck") || status=$?
  [[ $status -eq 0 ]] || fail "$(basename "$deck") ends with status $status"
  grep -q '"status": "ok"' <<<"$json" || fail "$(basename "$deck") is not ok"
  if grep -qiE 'nan|inf' <<<"$(grep -o '"value": [^,}]*' <<<"$json")"; then
    fail "$(basename "$deck") has a result that is not a finite number"
  fi
  echo "ok: $(basename "$deck")"
done
echo "the installed tool is complete"
