#!/usr/bin/env bash
# Time of one whole `truv examples/reference.deck` process against a
# statically linked program that only prints one line, with hyperfine.
#
#     bench/process_time.sh [BUILD_DIR]     (default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
json=$(mktemp)
trap 'rm -f "$json"' EXIT
hyperfine -N --warmup 200 --runs 3000 --export-json "$json" \
  "$build/bench/print_one_line" "$build/truv examples/reference.deck" > /dev/null 2>&1
python3 - "$json" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
medians = [statistics.median(r["times"]) for r in results]
for r, m in zip(results, medians):
    print(f'{r["command"]:45s} median {m * 1e6:7.1f} us  mean {r["mean"] * 1e6:7.1f} us')
print(f"ratio of the medians: {medians[1] / medians[0]:.2f}")
PY
