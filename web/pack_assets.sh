#!/usr/bin/env bash
# Stages the asset folder for the browser package, smaller than the source:
#   pictures   palette-quantised (pngquant), else recompressed (optipng)
#   fonts      cut down to the characters the game draws (pyftsubset)
#   sounds     an OGG replaces the WAV of the same name
# A missing tool leaves those files as they are. Only files whose source
# changed are redone; files whose source is gone are removed.
# Usage: pack_assets.sh SRC DST [FONT_FILE@REL_PATH ...]
set -euo pipefail
src="${1%/}"
dst="${2%/}"
shift 2
mkdir -p "$dst"

# Latin-1 (Spanish letters, ¿ ¡), typographic punctuation, euro, arrows.
export PACK_UNICODES="U+0020-007E,U+00A0-00FF,U+0131,U+0152-0153,U+2010-2027,U+2030-203A,U+2044,U+20AC,U+2122,U+2190-2193,U+2212,U+FFFD"
export PACK_SCRIPT="$0"

for tool in pngquant optipng pyftsubset; do
    command -v "$tool" >/dev/null || echo "pack_assets: $tool not found, its files are shipped as they are" >&2
done

# One file: $1 source, $2 destination.
pack_one() {
    local in="$1" out="$2"
    mkdir -p "$(dirname "$out")"
    local tmp="$out.tmp$$"
    case "$in" in
        *.png)
            if command -v pngquant >/dev/null &&
                pngquant --quality 80-98 --strip --skip-if-larger --force --output "$tmp" -- "$in" 2>/dev/null; then
                :
            elif command -v optipng >/dev/null && optipng -quiet -o2 -strip all -out "$tmp" -- "$in" 2>/dev/null; then
                :
            else
                cp "$in" "$tmp"
            fi ;;
        *.ttf | *.otf)
            if ! command -v pyftsubset >/dev/null ||
                ! pyftsubset "$in" --unicodes="$PACK_UNICODES" --layout-features=kern,liga --no-hinting \
                    --output-file="$tmp" 2>/dev/null; then
                cp "$in" "$tmp"
            fi ;;
        *)
            cp "$in" "$tmp" ;;
    esac
    # Never ship a file larger than its source.
    if [ "$(stat -c %s "$tmp")" -gt "$(stat -c %s "$in")" ]; then cp "$in" "$tmp"; fi
    mv -f "$tmp" "$out"
}
export -f pack_one

jobs="$(mktemp)"
keep="$(mktemp)"
trap 'rm -f "$jobs" "$keep"' EXIT
add() {  # source, path inside the package
    printf '%s\n' "$2" >>"$keep"
    local out="$dst/$2"
    # Redone when the source or this script is newer than the staged file.
    if [ ! -e "$out" ] || [ "$1" -nt "$out" ] || [ "$PACK_SCRIPT" -nt "$out" ]; then
        printf '%s\0%s\0' "$1" "$out" >>"$jobs"
    fi
}

while IFS= read -r -d '' f; do
    rel="${f#"$src"/}"
    case "$rel" in
        *.md) continue ;;
        *.wav) [ -e "$src/${rel%.wav}.ogg" ] && continue ;;
    esac
    add "$f" "$rel"
done < <(find "$src" -type f ! -name '.*' -print0)
for extra in "$@"; do
    add "${extra%@*}" "${extra##*@}"
done

if [ -s "$jobs" ]; then
    xargs -0 -n 2 -P "$(nproc)" bash -c 'pack_one "$0" "$1"' <"$jobs"
fi

# Files whose source is gone (a WAV once its OGG exists, a removed picture).
while IFS= read -r -d '' f; do
    rel="${f#"$dst"/}"
    grep -qxF -- "$rel" "$keep" || rm -f "$f"
done < <(find "$dst" -type f -print0)
find "$dst" -mindepth 1 -type d -empty -delete
