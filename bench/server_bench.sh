#!/usr/bin/env bash
# Requests per second and latency of `truv serve` over loopback with
# keep-alive: wrk (Debian: wrk) with 16 connections asks /api/calculate for
# the reference deck for DURATION seconds (default 10).
#
#   bench/server_bench.sh [TRUV] [DURATION]
set -euo pipefail
cd "$(dirname "$0")/.."
truv="${1:-build/default/truv}"
duration="${2:-10}"
command -v wrk >/dev/null || { echo "wrk is not installed (Debian: wrk)" >&2; exit 1; }
out=$(mktemp)
"$truv" serve --port 0 >"$out" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$out"' EXIT
for _ in $(seq 50); do
  grep -q http "$out" && break
  sleep 0.1
done
url=$(grep -o 'http://[^ ]*' "$out")
TRUV_DECK=examples/reference.deck wrk -t4 -c16 -d"${duration}s" --latency \
  -s bench/server_calculate.lua "$url"
