#!/usr/bin/env bash
# Content checks: the shipped level assets pass and regenerate from their
# seed, and every fault kind in the broken fixture is reported.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh
tool="build/${BRELLOWS_PRESET:-dev}/bin/brellows-levels"
[ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }

"$tool" check assets/brellows --jobs "$(nproc)"

# The shipped levels come back byte for byte from their seed.
regen=$(mktemp -d)
trap 'rm -rf "$regen"' EXIT
for d in 0 1 2 3 4; do
    count=$(wc -l < "assets/brellows/$d.txt")
    "$tool" generate --difficulty "$d" --count "$count" --seed 2024 --jobs "$(nproc)" -o "$regen/$d.txt" 2>/dev/null
    cmp -s "$regen/$d.txt" "assets/brellows/$d.txt" || { echo "assets/brellows/$d.txt does not regenerate from seed 2024" >&2; exit 1; }
done

fixture=tests/levels/fixtures/broken
set +e
out=$("$tool" check "$fixture")
rc=$?
set -e
expected='brellows/0:2: does not parse: not a JSON object
brellows/0:3: does not parse: "r" is 23, not 1..22
brellows/0:4: 23 pairs, more than 22
brellows/0:5: pair 5: cell (5,4) is outside the board
brellows/0:6: pair 5: "v" is not contiguous at entry 2
brellows/0:7: pair 5: "v" has 1 cells, fewer than 2
brellows/0:8: pair 6: cell (2,4) is already used by pair 5
brellows/0:9: 1 cells not covered by any path
brellows/0:10: pair 3: its two dots are adjacent
brellows/0:11: solution is not unique (several)
brellows/0:12: pair 4: path fills a 2x2 block
brellows/4: 49 levels, expected at least 50'
if [ "$rc" -ne 1 ] || [ "$out" != "$expected" ]; then
    echo "broken fixture: exit $rc, output:" >&2
    echo "$out" >&2
    diff <(echo "$expected") <(echo "$out") >&2 || true
    exit 1
fi
echo "level checks passed"
