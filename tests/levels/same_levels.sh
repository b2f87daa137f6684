#!/usr/bin/env bash
# The web build's level tool (node) and the native one give the same sized
# levels for fixed base seeds at every size 5..15, and the same daily levels
# for fixed dates. Usage: same_levels.sh NATIVE_TOOL NODE_TOOL_JS
# (JOBS=N runs N cases at once; the default is one per core).
set -euo pipefail
native=$1
web=$2
[ -x "$native" ] || { echo "missing $native" >&2; exit 1; }
[ -f "$web" ] || { echo "missing $web" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One case a line: its name, then the tool's arguments.
cases="$out/cases"
for size in $(seq 5 15); do
    for seed in 1 2024 9876543210123; do
        echo "size$size-seed$seed generate --size $size --count 3 --seed $seed --jobs 1"
    done
done > "$cases"
for date in 2026-01-05 2026-12-25 2028-02-29 2031-12-31; do
    echo "daily-$date daily $date"
done >> "$cases"

compare() {
    local name=$1
    shift
    "$native" "$@" > "$out/$name.native" 2>/dev/null || { echo "native tool failed: $*" >&2; return 1; }
    node "$web" "$@" > "$out/$name.web" 2>/dev/null || { echo "node tool failed: $*" >&2; return 1; }
    [ -s "$out/$name.native" ] || { echo "no levels from: $*" >&2; return 1; }
    cmp -s "$out/$name.native" "$out/$name.web" || { echo "the web build's levels differ: $*" >&2; return 1; }
}
export -f compare
export native web out
xargs -P "${JOBS:-$(nproc)}" -L 1 bash -c 'compare "$@"' _ < "$cases"
echo "the web build's levels are the native tool's: $(wc -l < "$cases") cases, $(cat "$out"/*.native | wc -l) levels"
