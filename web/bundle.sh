#!/usr/bin/env bash
# Writes the staged assets as the site's asset bundles, one fetch each:
#   core.data    what the splash and the main menu need: the first
#                difficulty's levels, the languages and the regular font (the
#                bold one is the page's own font file, handed to the game by
#                the page)
#   levels.data  the other difficulties' levels, fetched first after the
#                first frame (small: they are there long before a player can
#                reach them)
#   late.data    the rest (decorations, sounds and music), fetched after them
# A bundle is one line of JSON, {"files":[["PATH",SIZE],...]}, a newline,
# then the files' bytes in that order.
# Usage: bundle.sh STAGED_ASSETS OUT_DIR
set -euo pipefail
src="${1%/}"
out="${2%/}"
mkdir -p "$out"

# The bundle of a path inside the asset folder ("" for none).
bundle_of() {
    case "$1" in
        brellows/*/* | sound/*) echo late.data ;;
        brellows/0.txt) echo core.data ;;
        brellows/*) echo levels.data ;;
        fonts/Comfortaa-Bold.ttf) echo "" ;;  # the page fetches it for its loading screen
        *) echo core.data ;;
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

core=() levels=() late=()
while IFS= read -r -d '' f; do
    rel="${f#"$src"/}"
    case "$(bundle_of "$rel")" in
        core.data) core+=("$rel") ;;
        levels.data) levels+=("$rel") ;;
        late.data) late+=("$rel") ;;
    esac
done < <(find "$src" -type f ! -name '.*' ! -name '*.tmp*' -print0 | LC_ALL=C sort -z)
write_bundle core.data "${core[@]}"
write_bundle levels.data "${levels[@]}"
write_bundle late.data "${late[@]}"
