#!/usr/bin/env bash
# Writes the staged assets as the site's asset bundles, one fetch each:
#   core.data   what the splash and the main menu need: the level files,
#               languages and the regular font (the bold one is the page's
#               own font file, handed to the game by the page)
#   late.data   the rest (decorations, sounds and music), fetched after the
#               first frame
# A bundle is one line of JSON, {"files":[["PATH",SIZE],...]}, a newline,
# then the files' bytes in that order.
# Usage: bundle.sh STAGED_ASSETS OUT_DIR
set -euo pipefail
src="${1%/}"
out="${2%/}"
mkdir -p "$out"

# Paths inside the asset folder that go into the core bundle.
core() {
    case "$1" in
        brellows/*/* | sound/*) return 1 ;;
        fonts/Comfortaa-Bold.ttf) return 2 ;;  # the page fetches it for its loading screen
        *) return 0 ;;
    esac
}

write_bundle() {  # name, then paths
    local name="$1"
    shift
    local tmp="$out/$name.tmp$$" index="" sep=""
    for rel in "$@"; do
        local esc="${rel//\\/\\\\}"
        esc="${esc//\"/\\\"}"
        index+="$sep[\"$esc\",$(stat -c %s "$src/$rel")]"
        sep=","
    done
    {
        printf '{"files":[%s]}\n' "$index"
        for rel in "$@"; do cat "$src/$rel"; done
    } >"$tmp"
    # Unchanged bundles keep their time, so nothing after them is redone.
    if cmp -s "$tmp" "$out/$name"; then rm -f "$tmp"; else mv -f "$tmp" "$out/$name"; fi
}

first=() rest=()
while IFS= read -r -d '' f; do
    rel="${f#"$src"/}"
    set +e
    core "$rel"
    kind=$?
    set -e
    case "$kind" in
        0) first+=("$rel") ;;
        1) rest+=("$rel") ;;
    esac
done < <(find "$src" -type f ! -name '.*' ! -name '*.tmp*' -print0 | LC_ALL=C sort -z)
write_bundle core.data "${first[@]}"
write_bundle late.data "${rest[@]}"
