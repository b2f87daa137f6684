// TrueType bytes through the font loader: refused, or a face that every use
// a text draw makes (character look-up, advance, kerning, rasterising) can
// take without reading outside the bytes.
#include "engine/Assets.h"
#include "engine/backend/gl/Font.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 20)) return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto face = engine::gl::FontFace::fromBytes(bytes, "fuzz");
    if (!face) return 0;
    if (face->unitsPerEm() <= 0 || face->ascent() - face->descent() <= 0) {
        std::fprintf(stderr, "font fuzz: a face without a size was taken\n");
        std::abort();
    }
    int prev = 0;
    for (char32_t c : std::u32string(U"Brellows ñáéíóú¿¡ 0123456789%\uFFFD\U0001F600")) {
        int g = face->glyphIndex(c);
        (void)face->advance(g);
        (void)face->kern(prev, g);
        engine::Pixels px;
        int x = 0, y = 0;
        face->rasterize(g, 0.04f, px, x, y);
        if (px.rgba.size() != size_t(px.width) * size_t(px.height)) {
            std::fprintf(stderr, "font fuzz: bitmap size differs from its sides\n");
            std::abort();
        }
        prev = g;
    }
    return 0;
}
