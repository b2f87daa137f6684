// generateSized timed inside the web build, for bench/web/sized.mjs.
#include "levels/Daily.h"

#include <emscripten.h>

extern "C" {

// Milliseconds to make endless level `index` of side `size` from base seed
// `base`; negative when no level came out.
EMSCRIPTEN_KEEPALIVE double sizedBenchMs(int size, double base, int index) {
    using namespace brellows::levels;
    const double t0 = emscripten_get_now();
    const bool ok = generateSized(size, endlessSeed(static_cast<uint64_t>(base), size, static_cast<uint64_t>(index))).has_value();
    const double ms = emscripten_get_now() - t0;
    return ok ? ms : -ms;
}
}
