#!/usr/bin/env bash
# The browser package's asset staging (web/pack_assets.sh) on a small folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
src="$tmp/src" dst="$tmp/dst"
mkdir -p "$src/sound" "$src/fonts" "$src/pics"
cp "$root/tests/fixtures/engine/tone.ogg" "$src/sound/tone.ogg"
printf 'RIFF-not-shipped' >"$src/sound/tone.wav"
printf 'RIFF-shipped' >"$src/sound/click.wav"
printf '# notes\n' >"$src/README.md"
printf 'level text\n' >"$src/0.txt"
cp "$root/assets/fonts/Comfortaa-Regular.ttf" "$src/fonts/"
cp "$(find "$root/assets" -name '*.png' | sort | head -1)" "$src/pics/a.png"

failed=0
check() { if ! eval "$1"; then echo "FAIL $2"; failed=$((failed + 1)); fi; }

bash "$root/web/pack_assets.sh" "$src" "$dst" 2>/dev/null
check '[ -f "$dst/sound/tone.ogg" ] && [ ! -e "$dst/sound/tone.wav" ]' "an OGG replaces its WAV"
check 'cmp -s "$src/sound/click.wav" "$dst/sound/click.wav"' "a WAV without an OGG is shipped as it is"
check '[ ! -e "$dst/README.md" ] && cmp -s "$src/0.txt" "$dst/0.txt"' "notes stay out, text goes in unchanged"
check '[ "$(stat -c %s "$dst/pics/a.png")" -le "$(stat -c %s "$src/pics/a.png")" ]' "a picture never grows"
if command -v pyftsubset >/dev/null; then
    check '[ "$(stat -c %s "$dst/fonts/Comfortaa-Regular.ttf")" -lt "$(( $(stat -c %s "$src/fonts/Comfortaa-Regular.ttf") / 2 ))" ]' \
        "the font is cut down"
    # The cut-down font still maps the Spanish letters and marks.
    check '/usr/bin/python3 -c "
import sys
from fontTools.ttLib import TTFont
cmap = TTFont(sys.argv[1]).getBestCmap()
sys.exit(0 if all(ord(c) in cmap for c in \"ñáéíóúü¿¡ÁÉÍÓÚÑ€…“”\") else 1)" "$dst/fonts/Comfortaa-Regular.ttf"' \
        "the font keeps the characters the game draws"
fi
rm "$src/sound/click.wav" "$src/sound/tone.ogg"
bash "$root/web/pack_assets.sh" "$src" "$dst" 2>/dev/null
check '[ ! -e "$dst/sound/click.wav" ] && [ ! -e "$dst/sound/tone.ogg" ]' "files whose source is gone are removed"
check 'cmp -s "$src/sound/tone.wav" "$dst/sound/tone.wav"' "the WAV comes back once its OGG is gone"
[ "$failed" -eq 0 ] && echo "asset staging: all checks passed"
exit "$failed"
