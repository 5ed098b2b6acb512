#!/usr/bin/env bash
# The check of the manual page against the help catches what is missing and
# says where: run on a stand-in truv whose help has an option, an exit status
# and a command (names no real truv will have) more than the page documents, and on a page with an option
# the help does not list.  Usage: man_page_gaps_test.sh PYTHON CHECKER TRUV MAN_PAGE
set -uo pipefail
python=$1 checker=$2 program=$3 page=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/truv" <<STUB
#!/bin/sh
if [ "\$1" = imagine ]; then
  printf 'Usage: truv imagine [OPTION]... THING...\n  --vividness N   how vivid\n'
  exit 0
fi
"$program" "\$@" || exit \$?
if [ "\$1" = --help ]; then
  printf '  or:  truv imagine [OPTION]... THING...\n'
  printf 'More options:\n  --imaginary         an option no page documents\n'
  printf 'More statuses:\n'
fi
STUB
chmod +x "$work/truv"
sed 's/^\.BI \\-\\-part /.BI \\-\\-parts /' "$page" >"$work/truv.1"

failures=0
output=$("$python" "$checker" "$work/truv" "$work/truv.1")
status=$?
echo "$output"
[[ $status -ne 0 ]] || { echo "FAIL: the checker passed a page with gaps"; failures=1; }
for expected in \
  "FAIL: --imaginary: listed by 'truv --help' but not in $work/truv.1 (.SH OPTIONS: add a .TP entry whose tag line names --imaginary)" \
  "FAIL: --part: listed by 'truv --help' but not in $work/truv.1 (.SH OPTIONS: add a .TP entry whose tag line names --part)" \
  "FAIL: --parts: in $work/truv.1 (.SH OPTIONS) but not listed by 'truv --help'" \
  "FAIL: truv imagine: named by 'truv --help' but $work/truv.1 has no .SS \"truv imagine ...\" section under .SH COMMANDS" \
  "FAIL: --vividness: listed by 'truv imagine --help' but not in $work/truv.1 (.SS \"truv imagine\" under .SH COMMANDS: add a .TP entry whose tag line names --vividness)"; do
  grep -qxF -- "$expected" <<<"$output" || { echo "MISSING MESSAGE: $expected"; failures=1; }
done
# The real program and its page agree, so nothing else is reported.
[[ $(grep -c '^FAIL' <<<"$output") -eq 5 ]] || { echo "FAIL: more or fewer problems than the stand-in has"; failures=1; }
exit $failures
