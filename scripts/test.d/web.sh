#!/usr/bin/env bash
# The web build and its browser tests (headless Chromium on 127.0.0.1).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/deps.sh

# pngquant, optipng and fonttools make the packaged assets smaller.
brellows_deps emscripten libcli11-dev chromium pngquant optipng fonttools
command -v node >/dev/null || brellows_deps nodejs
command -v npm >/dev/null || brellows_deps npm

bash tests/web/pack_assets_test.sh

# playwright-core and the closure compiler (which the web build uses for its
# JS glue when it is there) go into a folder of their own, from the lock file.
if [ ! -d tests/web/node_modules/playwright-core ] || [ ! -d tests/web/node_modules/google-closure-compiler ] ||
   [ tests/web/package-lock.json -nt tests/web/node_modules ]; then
    npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
    touch tests/web/node_modules
fi

export NODE_PATH=/usr/share/nodejs
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)" --target brellows brellows_webtest brellows-levels

# The level tool built for node makes the native tool's levels.
preset=${BRELLOWS_PRESET:-dev}
if [ ! -x "build/$preset/bin/brellows-levels" ]; then
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$(nproc)" --target brellows-levels
fi
bash tests/levels/same_levels.sh "build/$preset/bin/brellows-levels" build/web/bin/brellows-levels.js

node tests/web/e2e.mjs build/web/site-test build/web/site
