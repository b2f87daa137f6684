#!/usr/bin/env bash
# Renders the test scene in a real window under Xvfb and checks the colours
# at known points of the picture.
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh

brellows_deps xvfb xauth libglfw3-dev libgles-dev libegl-dev libx11-dev libxext-dev libopenal-dev libstb-dev
preset="${BRELLOWS_PRESET:-dev}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)" --target brellows test_gl

bin="build/$preset/bin"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
ALSOFT_DRIVERS=null xvfb-run -a -s "-screen 0 1080x1920x24" \
    "$bin/brellows" --scene DrawableTest --screenshot "$out/shot.png" --frames 30 --prefs "$out/prefs.json" --seed 7
BRELLOWS_SCREENSHOT="$out/shot.png" "$bin/test_gl" --gtest_filter='Screenshot.*' --gtest_brief=1
