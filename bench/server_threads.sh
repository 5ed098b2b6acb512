#!/usr/bin/env bash
# CPU per request and requests per second of `truv serve` for a choice of
# thread layouts: wrk (Debian: wrk) asks /api/calculate for the reference
# deck over keep-alive, at 1 connection (the server's CPU time, user and
# system, divided by the requests it answered) and at 16 connections
# (requests/s), DURATION seconds each (default 5).
#
#   bench/server_threads.sh [TRUV] [DURATION] [-- SERVE_ARGS...]...
#
# Each "--" starts another layout; without any, the layouts compared are
# --threads 1, --threads 8, --threads 8 --io-threads 2 and 4.
set -euo pipefail
cd "$(dirname "$0")/.."
truv="${1:-build/default/truv}"
duration="${2:-5}"
shift $(( $# >= 2 ? 2 : $# ))
command -v wrk >/dev/null || { echo "wrk is not installed (Debian: wrk)" >&2; exit 1; }

layouts=()
current=""
for a in "$@"; do
  if [ "$a" = "--" ]; then
    [ -n "$current" ] && layouts+=("$current")
    current=" "
  else
    current="$current $a"
  fi
done
[ -n "$current" ] && layouts+=("$current")
[ ${#layouts[@]} -gt 0 ] || layouts=("--threads 1" "--threads 8" "--threads 8 --io-threads 2" \
                                     "--threads 8 --io-threads 4")

ticks=$(getconf CLK_TCK)
cpu_of() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# wrk's own count of requests from its summary line.
requests_of() { awk '/requests in/ {print $1}' "$1"; }

printf '%-40s %14s %14s\n' "layout" "CPU us/req @1" "req/s @16"
for layout in "${layouts[@]}"; do
  out=$(mktemp)
  # shellcheck disable=SC2086
  "$truv" serve --port 0 $layout >"$out" &
  server=$!
  for _ in $(seq 50); do
    grep -q http "$out" && break
    sleep 0.1
  done
  url=$(grep -o 'http://[^ ]*' "$out")
  report=$(mktemp)
  before=$(cpu_of "$server")
  TRUV_DECK=examples/reference.deck wrk -t1 -c1 -d"${duration}s" -s bench/server_calculate.lua \
    "$url" >"$report"
  after=$(cpu_of "$server")
  n=$(requests_of "$report")
  per=$(awk -v a="$after" -v b="$before" -v t="$ticks" -v n="$n" \
        'BEGIN {printf "%.1f", (a - b) / t * 1e6 / n}')
  TRUV_DECK=examples/reference.deck wrk -t4 -c16 -d"${duration}s" -s bench/server_calculate.lua \
    "$url" >"$report"
  rate=$(awk '/Requests\/sec/ {print $2}' "$report")
  printf '%-40s %14s %14s\n' "$layout" "$per" "$rate"
  kill "$server"
  wait "$server" 2>/dev/null || true
  rm -f "$out" "$report"
done
