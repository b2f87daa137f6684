// TrueType faces from untrusted bytes: a damaged font is refused with its
// reason before stb_truetype reads it, and the asset fonts fall back with one
// log line.
#include "engine/Assets.h"
#include "engine/Services.h"
#include "engine/backend/gl/Font.h"

#include <stb_truetype.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace engine;
using namespace engine::gl;
namespace fs = std::filesystem;

namespace {

// Opened in binary so no byte is translated. A file that can't be opened yields an empty string,
// not an error, so tests assert that the result isn't empty before they patch or flip it.
std::string shippedFont(const char* name) {
    std::ifstream in(fs::path(BRELLOWS_ASSET_DIR) / "fonts" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// TrueType numbers are big-endian. Each char goes through uint8_t first: where char is signed,
// 0x80 would otherwise widen to 0xFFFFFF80 and spoil the higher bytes. Nothing checks the range,
// so offsets must lie inside the font.
uint32_t be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}
uint16_t be16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) << 8 | uint8_t(b[at + 1])); }
// Overwrites two bytes in place, so the file keeps its length and every other table stays where
// the directory says.
void put16(std::string& b, size_t at, uint16_t v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 255);
}

// Offset of a table by its tag.
size_t table(const std::string& font, const char* tag) {
    // The table count sits at byte 4. Records of 16 bytes follow the 12-byte header, each with its
    // tag first and its offset 8 bytes in: record 2 starts at 44 and its offset at 52.
    for (size_t i = 0, n = be16(font, 4); i < n; ++i)
        if (font.compare(12 + 16 * i, 4, tag) == 0) return be32(font, 12 + 16 * i + 8);
    // ADD_FAILURE marks the test failed but does not stop it, so the caller carries on with offset
    // 0.
    ADD_FAILURE() << "no table " << tag;
    return 0;
}

// Where glyph g's outline starts in the file (short or long loca).
size_t glyphAt(const std::string& font, int g) {
    size_t loca = table(font, "loca"), glyf = table(font, "glyf");
    // Short loca entries hold half the byte offset, hence the doubling below: an entry of 0x0100
    // means 512 bytes into glyf.
    bool isLong = be16(font, table(font, "head") + 50) == 1;
    return glyf + (isLong ? be32(font, loca + 4 * size_t(g)) : size_t(be16(font, loca + 2 * size_t(g))) * 2);
}

int firstGlyph(const std::string& font, bool composite) {
    int glyphs = be16(font, table(font, "maxp") + 4);
    for (int g = 0; g < glyphs; ++g) {
        // Equal neighbouring offsets mean an empty glyph such as a space, with no header to read.
        // loca has one entry more than there are glyphs, so g + 1 is valid for the last one too.
        if (glyphAt(font, g) == glyphAt(font, g + 1)) continue;
        // The contour count is signed, and a negative one marks a composite: 0xFFFF must read as
        // -1, not 65535.
        auto contours = int16_t(be16(font, glyphAt(font, g)));
        if (composite ? contours < 0 : contours > 0) return g;
    }
    return -1;
}

// Every use of a face a text draw makes.
void useFace(const FontFace& f) {
    int prev = 0;
    for (char32_t c : std::u32string(U"Brellows ñ¿¡ 0123456789")) {
        int g = f.glyphIndex(c);
        (void)f.advance(g);
        (void)f.kern(prev, g);
        Pixels px;
        int x = 0, y = 0;
        f.rasterize(g, 0.05f, px, x, y);
        prev = g;
    }
}

// Keeps a copy of each line, since the view passed in need not outlive the call.
struct Lines : Log {
    std::vector<std::string> lines;
    void write(std::string_view line) override { lines.emplace_back(line); }
};

}  // namespace

TEST(Fonts, ShippedFacesLoadAndMapCharactersAsStbTruetypeDoes) {
    for (const char* name : {"Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf"}) {
        std::string bytes = shippedFont(name);
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(checkTrueType(bytes), "") << name;
        std::string why;
        auto face = FontFace::fromBytes(bytes, name, &why);
        ASSERT_TRUE(face) << why;
        stbtt_fontinfo info{};
        // stb_truetype keeps a pointer into bytes instead of copying them, so the string must stay
        // alive and unchanged while info is used.
        ASSERT_TRUE(stbtt_InitFont(&info, reinterpret_cast<const unsigned char*>(bytes.data()), 0));
        int mapped = 0;
        // Covers the whole Basic Multilingual Plane and the first 0x1000 code points beyond it.
        // Unmapped characters must agree as well, both sides giving glyph 0.
        for (char32_t c = 0; c < 0x11000; ++c) {
            int want = stbtt_FindGlyphIndex(&info, int(c));
            ASSERT_EQ(face->glyphIndex(c), want) << name << " U+" << std::hex << uint32_t(c);
            mapped += want != 0;
        }
        EXPECT_GT(mapped, 200) << name;
        EXPECT_EQ(face->glyphIndex(0x10FFFF), 0);
        EXPECT_EQ(face->advance(-1), 0);
        EXPECT_EQ(face->advance(1 << 20), 0);
    }
}

// Each fault, made in the shipped face, refused for what it is.
TEST(Fonts, DamagedFacesAreRefusedWithTheirReason) {
    const std::string good = shippedFont("Comfortaa-Regular.ttf");
    ASSERT_FALSE(good.empty());
    // Looked up in the intact font and captured by value, as every case starts from a fresh copy
    // of it.
    const int simple = firstGlyph(good, false), composite = firstGlyph(good, true);
    ASSERT_GE(simple, 0);
    ASSERT_GE(composite, 0);
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* reason;
    };
    const Case cases[] = {
        {"cut to 1,000 bytes", [](std::string& f) { f.resize(1000); }, "runs past the end"},
        {"one byte short", [](std::string& f) { f.pop_back(); }, "runs past the end"},
        {"cut inside the header", [](std::string& f) { f.resize(11); }, "shorter than a font header"},
        {"cut inside the table directory", [](std::string& f) { f.resize(40); }, "table directory runs past the end"},
        {"PostScript outlines", [](std::string& f) { f.replace(0, 4, "OTTO"); }, "PostScript outlines"},
        {"more long metrics than hmtx holds",
         [](std::string& f) { put16(f, table(f, "hhea") + 34, 0xFFFF); }, "hmtx table too short"},
        {"no long metrics", [](std::string& f) { put16(f, table(f, "hhea") + 34, 0); }, "no horizontal metrics"},
        {"more glyphs than loca holds", [](std::string& f) { put16(f, table(f, "maxp") + 4, 0xFFFF); }, "too short"},
        {"units per em 0", [](std::string& f) { put16(f, table(f, "head") + 18, 0); }, "units per em"},
        {"cmap subtable far away",
         [](std::string& f) {
             // Encoding records are 8 bytes each from cmap + 4, with a 32-bit offset in their last
             // half. Setting its high word makes it at least 0x7FFF0000. All records are changed,
             // so it doesn't matter which one the loader picks.
             size_t cmap = table(f, "cmap");
             for (size_t i = 0; i < be16(f, cmap + 2); ++i) put16(f, cmap + 4 + 8 * i + 4, 0x7FFF);
         },
         "cmap subtable outside the table"},
        {"a glyph with an instruction length past its end",
         [simple](std::string& f) {
             // A simple glyph has a 10-byte header, one 16-bit end point per contour, then the
             // instruction length: with 2 contours that is at g + 14.
             size_t g = glyphAt(f, simple);
             put16(f, g + 10 + 2 * size_t(be16(f, g)), 0xFFFF);
         },
         "is damaged"},
        {"a glyph ending outside glyf",
         [](std::string& f) {
             // Entry 1 of loca is both the end of glyph 0 and the start of glyph 1. The long form
             // gets a huge high word, the short form 0xFFFF, which means byte 131,070.
             size_t loca = table(f, "loca");
             bool isLong = be16(f, table(f, "head") + 50) == 1;
             if (isLong) put16(f, loca + 4 + 0, 0x7FFF);
             else put16(f, loca + 2, 0xFFFF);
         },
         "outside the glyf table"},
        {"a composite glyph made of itself",
         [composite](std::string& f) { put16(f, glyphAt(f, composite) + 12, uint16_t(composite)); }, "contains itself"},
        {"a composite glyph placing a part by its points",
         [composite](std::string& f) {
             // The first part's flags follow the 10-byte header. Clearing bit 0x0002 turns its two
             // arguments from x and y offsets into point numbers.
             size_t at = glyphAt(f, composite) + 10;
             put16(f, at, uint16_t(be16(f, at) & ~2u));
         },
         "places a part by its points"},
        {"a composite glyph moving a part past 16-bit coordinates",
         [composite](std::string& f) {
             size_t at = glyphAt(f, composite) + 10;
             put16(f, at, 0x0003);  // one part, offsets as 16-bit words
             // The x offset becomes 32767, so any point of the part with a positive x lands beyond
             // what 16 bits hold.
             put16(f, at + 4, 0x7FFF);
             put16(f, at + 6, 0);
         },
         "places a part out of range"},
        {"a composite glyph of an unknown glyph",
         [composite](std::string& f) { put16(f, glyphAt(f, composite) + 12, 0xFFFF); }, "is damaged"},
        {"GPOS lookups far away", [](std::string& f) { put16(f, table(f, "GPOS") + 8, 0xFFF0); }, "GPOS table is damaged"},
    };
    for (const Case& c : cases) {
        std::string font = good;
        c.damage(font);
        std::string why;
        EXPECT_EQ(FontFace::fromBytes(font, "x", &why), nullptr) << c.what;
        // The reason need only occur somewhere in the message, so wording around it may change
        // without breaking the case.
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.what << ": " << why;
    }
}

// Bytes flipped anywhere: refused, or a face every text draw can use (the
// sanitizer builds catch a read out of bounds).
TEST(Fonts, FlippedBytesGiveARefusalOrAUsableFace) {
    const std::string good = shippedFont("Comfortaa-Bold.ttf");
    ASSERT_FALSE(good.empty());
    // A fixed seed makes a failing font come back on the next run. Positions and values share the
    // generator, so an extra draw changes every later font.
    std::mt19937 rng(7);
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        std::string font = good;
        for (int k = 0; k < 4; ++k) font[rng() % font.size()] = char(rng());
        if (auto face = FontFace::fromBytes(font, "x")) useFace(*face);
        else ++refused;
    }
    // Without this, a loader that accepted everything could still pass.
    EXPECT_GT(refused, 0);
}

TEST(Fonts, ADamagedAssetFontIsLoggedOnceAndTextStillHasAFace) {
    // The process id keeps runs at the same time apart, and a leftover directory under a reused id
    // is cleared first.
    fs::path root = fs::temp_directory_path() / ("brellows-fonts-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "fonts");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before loadFonts reads it.
    std::ofstream(root / "fonts" / "Comfortaa-Regular.ttf", std::ios::binary)
        << shippedFont("Comfortaa-Regular.ttf").substr(0, 1000);
    std::ofstream(root / "fonts" / "Comfortaa-Bold.ttf", std::ios::binary) << shippedFont("Comfortaa-Bold.ttf");
    FileAssetLoader assets(root.string());
    Lines log;
    FontSet set = loadFonts(assets, &log);
    ASSERT_TRUE(set.regular);
    useFace(*set.regular);
    // Stops the test on a wrong count, since lines[0] is read below.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("fonts/Comfortaa-Regular.ttf is damaged (table"), std::string::npos) << log.lines[0];
    EXPECT_EQ(log.lines[0].find("no font in the assets"), std::string::npos) << log.lines[0];
    fs::remove_all(root);
}
