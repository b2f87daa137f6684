/*
 * Reads TrueType fonts and turns text into placed glyph quads. Font bytes are checked first by
 * Checker, and FontFace::fromBytes hands them to stb_truetype only when every check passes; the
 * tables found on the way serve later character look-ups. loadFonts picks a regular and a bold
 * face from the assets or, failing that, the system. layoutText decodes a string, breaks it into
 * lines and asks GlyphCache for each glyph, which rasterizes it once per size bucket into a shared
 * page. When that page is full the layout comes back incomplete, and the cache must be reset
 * before trying again.
 */
#include "engine/backend/gl/Font.h"

#include "engine/Services.h"

#include <stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <limits>

namespace engine::gl {

// Never fails: input that is not valid UTF-8 becomes U+FFFD. A bad lead byte or a cut-off sequence
// uses up one byte, so E2 82 at the end gives two U+FFFD. For valid input, C3 B1 gives 3 << 6 |
// 0x31 = 0xF1.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    auto cont = [&](size_t k) { return k < n && (uint8_t(s[k]) & 0xC0) == 0x80; };
    while (i < n) {
        uint8_t c = uint8_t(s[i]);
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            if (cont(i + 1)) {
                char32_t v = char32_t(c & 0x1F) << 6 | char32_t(uint8_t(s[i + 1]) & 0x3F);
                len = 2;
                // The sequence is two bytes long even when its value is refused, so the overlong
                // C0 80 yields one U+FFFD and not two. The longer forms below do the same for
                // overlong values, surrogates and values above 0x10FFFF.
                if (v >= 0x80) cp = v;
            }
        } else if ((c & 0xF0) == 0xE0) {
            if (cont(i + 1) && cont(i + 2)) {
                char32_t v = char32_t(c & 0x0F) << 12 | char32_t(uint8_t(s[i + 1]) & 0x3F) << 6 |
                             char32_t(uint8_t(s[i + 2]) & 0x3F);
                len = 3;
                if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) cp = v;
            }
        } else if ((c & 0xF8) == 0xF0) {
            if (cont(i + 1) && cont(i + 2) && cont(i + 3)) {
                char32_t v = char32_t(c & 0x07) << 18 | char32_t(uint8_t(s[i + 1]) & 0x3F) << 12 |
                             char32_t(uint8_t(s[i + 2]) & 0x3F) << 6 | char32_t(uint8_t(s[i + 3]) & 0x3F);
                len = 4;
                if (v >= 0x10000 && v <= 0x10FFFF) cp = v;
            }
        }
        out.push_back(cp);
        i += len;
    }
    return out;
}

// ---------------------------------------------------------------- faces

namespace {

// Big-endian reads inside a table; every read below is checked against the
// table's end first.
uint16_t be16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }
// Each byte is widened before the shift, since a byte of 0x80 or more shifted by 24 would overflow
// a signed int.
uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// A range of bytes, by offset and length. has() compares n with what is left after at instead of
// adding the two, so huge values read from a font cannot wrap around and pass.
struct Span {
    size_t off = 0, len = 0;
    bool has(size_t at, size_t n) const { return at <= len && n <= len - at; }
};

}  // namespace

// What the checks learned, kept for the glyph look-ups.
struct FontTables {
    // Borrowed from the bytes that were checked: the look-ups read through this pointer, so those
    // bytes must stay in place and unchanged as long as the tables are used.
    const unsigned char* data = nullptr;
    size_t size = 0;
    int numGlyphs = 0;
    Span cmapSub;  // the Unicode subtable (format 4 or 12)
    int cmapFormat = 0;
};

namespace {

// Composite glyphs are drawn by recursion: bound its depth.
constexpr uint8_t kMaxNesting = 16;

// Walks the font once and stops at the first problem, whose description it returns; an empty
// string means the font passed. Every step fills members that later steps read.
class Checker {
public:
    Checker(const unsigned char* d, size_t n) : d_(d), n_(n) { t.data = d, t.size = n; }
    FontTables t;
    std::string run();

private:
    const unsigned char* d_;
    size_t n_;
    Span cmap_, head_, hhea_, hmtx_, loca_, glyf_, maxp_, kern_, gpos_;
    bool longLoca_ = false;
    // Indexed by glyph, like points_, height_ and range_. Meeting a glyph still marked 1 means the
    // walk has come back to one of its own ancestors, while 2 means its results can be read.
    std::vector<uint8_t> state_;  // composite walk: 0 new, 1 open, 2 done
    std::vector<uint32_t> points_;
    std::vector<uint8_t> height_;  // composite levels below a glyph
    // The range of a glyph's outline coordinates, as stb_truetype makes them.
    struct Range {
        bool any = false;
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        void add(float x, float y) {
            x0 = any ? std::min(x0, x) : x, x1 = any ? std::max(x1, x) : x;
            y0 = any ? std::min(y0, y) : y, y1 = any ? std::max(y1, y) : y;
            any = true;
        }
    };
    std::vector<Range> range_;
    // A simple glyph's flags and x coordinates, kept between glyphs.
    std::vector<uint8_t> flags_;
    std::vector<int16_t> xs_;

    // The short table stores half offsets, so an entry of 0x0123 means byte 0x0246. Asking for g +
    // 1 gives the end of glyph g, which works for the last glyph too because metrics() demands one
    // extra entry.
    size_t glyphStart(int g) const {
        const unsigned char* l = d_ + loca_.off;
        return longLoca_ ? be32(l + 4 * size_t(g)) : size_t(be16(l + 2 * size_t(g))) * 2;
    }
    std::string tables();
    std::string metrics();
    std::string charMap();
    std::string glyph(int g);
    std::string kerning();
    std::string pairPositioning();
};

std::string Checker::run() {
    if (n_ < 12) return "shorter than a font header";
    uint32_t tag = be32(d_);
    if (tag != 0x00010000 && tag != 0x74727565)  // 1.0, 'true'
        return tag == 0x4F54544F ? "PostScript outlines are not supported" : "not a TrueType font";
    // The order matters: tables() finds the spans, metrics() reads the glyph count and the
    // location format from them, and the glyph walk afterwards depends on both.
    for (auto step : {&Checker::tables, &Checker::metrics, &Checker::charMap, &Checker::kerning})
        if (std::string e = (this->*step)(); !e.empty()) return e;
    state_.assign(size_t(t.numGlyphs), 0);
    points_.assign(size_t(t.numGlyphs), 0);
    height_.assign(size_t(t.numGlyphs), 0);
    range_.assign(size_t(t.numGlyphs), Range{});
    // Composites check their parts first, so many glyphs are already done when the loop reaches
    // them and return at once.
    for (int g = 0; g < t.numGlyphs; ++g)
        if (std::string e = glyph(g); !e.empty()) return e;
    return {};
}

std::string Checker::tables() {
    size_t count = be16(d_ + 4);
    if (12 + 16 * count > n_) return "table directory runs past the end";
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* r = d_ + 12 + 16 * i;
        Span s{be32(r + 8), be32(r + 12)};
        if (s.off > n_ || s.len > n_ - s.off) return "table " + std::string(reinterpret_cast<const char*>(r), 4) + " runs past the end";
        std::string_view name(reinterpret_cast<const char*>(r), 4);
        // The first entry with a given tag fills the slot and later duplicates are ignored.
        for (auto [want, slot] : {std::pair{"cmap", &cmap_}, {"head", &head_}, {"hhea", &hhea_}, {"hmtx", &hmtx_},
                                  {"loca", &loca_}, {"glyf", &glyf_}, {"maxp", &maxp_}, {"kern", &kern_},
                                  {"GPOS", &gpos_}})
            if (name == want && slot->len == 0 && slot->off == 0) *slot = s;
    }
    // kern and GPOS may be absent, these may not. Offset 0 can stand for absent because the font
    // header lies there.
    for (auto [want, slot] : {std::pair{"cmap", &cmap_}, {"head", &head_}, {"hhea", &hhea_}, {"hmtx", &hmtx_},
                              {"loca", &loca_}, {"glyf", &glyf_}, {"maxp", &maxp_}})
        if (slot->off == 0) return std::string("no ") + want + " table";
    return {};
}

std::string Checker::metrics() {
    if (head_.len < 54) return "head table too short";
    uint16_t unitsPerEm = be16(d_ + head_.off + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384) return "units per em out of range";
    uint16_t locFormat = be16(d_ + head_.off + 50);
    if (locFormat > 1) return "unknown glyph location format";
    longLoca_ = locFormat == 1;
    if (maxp_.len < 6) return "maxp table too short";
    t.numGlyphs = be16(d_ + maxp_.off + 4);
    if (t.numGlyphs < 1) return "no glyphs";
    if (hhea_.len < 36) return "hhea table too short";
    size_t longMetrics = be16(d_ + hhea_.off + 34);
    if (longMetrics < 1) return "no horizontal metrics";
    size_t glyphs = size_t(t.numGlyphs);
    // The first longMetrics glyphs take four bytes each and the rest two, as they repeat the last
    // advance. With 100 glyphs and 40 long metrics that is 160 + 120 = 280 bytes.
    size_t need = 4 * longMetrics + (glyphs > longMetrics ? 2 * (glyphs - longMetrics) : 0);
    if (hmtx_.len < need) return "hmtx table too short";
    if (loca_.len < (glyphs + 1) * (longLoca_ ? 4 : 2)) return "loca table too short";
    return {};
}

std::string Checker::charMap() {
    if (cmap_.len < 4) return "cmap table too short";
    const unsigned char* c = d_ + cmap_.off;
    size_t count = be16(c + 2);
    if (!cmap_.has(4, 8 * count)) return "cmap records run past the table";
    // Full Unicode (format 12) before the basic plane (format 4).
    Span best;
    int bestFormat = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* r = c + 4 + 8 * i;
        uint16_t platform = be16(r), encoding = be16(r + 2);
        // Accepts any Unicode platform record, and for platform 3 the basic plane (1) or full
        // Unicode (10). Other encodings, such as symbol maps, are passed over without an error.
        if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))) continue;
        size_t at = be32(r + 4);
        // Four bytes cover the format and the 16-bit length of format 4. Format 12 keeps a 32-bit
        // length further on and so needs the longer check below.
        if (!cmap_.has(at, 4)) return "cmap subtable outside the table";
        uint16_t format = be16(c + at);
        size_t len = 0;
        if (format == 4) {
            len = be16(c + at + 2);
        } else if (format == 12) {
            if (!cmap_.has(at, 16)) return "cmap subtable outside the table";
            len = be32(c + at + 4);
        } else {
            continue;
        }
        if (!cmap_.has(at, len)) return "cmap subtable outside the table";
        // Strictly greater, so format 12 replaces format 4 whatever their order, and among equal
        // formats the first record stays.
        if (format > bestFormat) {
            // Made relative to the whole font here, because glyphIndex adds it to the start of the
            // bytes and knows nothing of the cmap table.
            best = {cmap_.off + at, len};
            bestFormat = format;
        }
    }
    if (bestFormat == 0) return "no Unicode character map";
    const unsigned char* s = d_ + best.off;
    if (bestFormat == 4) {
        if (best.len < 14) return "cmap subtable too short";
        size_t segs = be16(s + 6) / 2;
        // Fourteen bytes of header, four arrays of two bytes per segment and two bytes of padding:
        // three segments need 16 + 24 = 40 bytes.
        if (best.len < 16 + 8 * segs) return "cmap segments run past the subtable";
    } else {
        size_t groups = be32(s + 12);
        if ((best.len - 16) / 12 < groups) return "cmap groups run past the subtable";
    }
    t.cmapSub = best;
    t.cmapFormat = bestFormat;
    return {};
}

// A glyph's outline within its bytes: the points of a simple glyph, or the
// components of a composite (known glyphs, no cycle, a bounded depth).
std::string Checker::glyph(int g) {
    if (state_[size_t(g)] == 2) return {};
    if (state_[size_t(g)] == 1) return "glyph " + std::to_string(g) + " contains itself";
    size_t a = glyphStart(g), b = glyphStart(g + 1);
    // Equal offsets are fine: they mean a glyph with no outline, such as a space, which passes
    // with an empty range and no points.
    if (a > b || b > glyf_.len) return "glyph " + std::to_string(g) + " outside the glyf table";
    state_[size_t(g)] = 1;
    const size_t len = b - a;
    const unsigned char* p = d_ + glyf_.off + a;
    Span s{0, len};
    auto bad = [g] { return "glyph " + std::to_string(g) + " is damaged"; };
    if (len > 0) {
        if (len < 10) return bad();
        auto contours = int16_t(be16(p));
        if (int16_t(be16(p + 2)) > int16_t(be16(p + 6)) || int16_t(be16(p + 4)) > int16_t(be16(p + 8))) return bad();
        if (contours > 0) {
            size_t nc = size_t(contours);
            // Covers the end point of each contour plus the two-byte instruction length that
            // follows, both read just below.
            if (!s.has(10, 2 * nc + 2)) return bad();
            // The last contour's end point is the index of the last point, so the count is one
            // more.
            size_t n = size_t(be16(p + 10 + 2 * nc - 2)) + 1;
            size_t at = 10 + 2 * nc;
            // Skips the instructions. This may step past the glyph's end, which the first flag
            // check then catches.
            at += 2 + be16(p + at);
            // Flags with their repeats, then the x and y coordinates they size.
            std::vector<uint8_t>& flags = flags_;
            flags.clear();
            while (flags.size() < n) {
                if (!s.has(at, 1)) return bad();
                uint8_t f = p[at++];
                size_t repeat = 1;
                // Bit 8 says the next byte holds how many more times the flag applies. A run that
                // would go beyond n points is cut short.
                if (f & 8) {
                    if (!s.has(at, 1)) return bad();
                    repeat += p[at++];
                }
                for (size_t r = 0; r < repeat && flags.size() < n; ++r) flags.push_back(f);
            }
            size_t coords = 0;
            // A coordinate takes one byte if its short bit is set, none if it equals the previous
            // one, and two otherwise. Both axes are totalled before the check, so the two loops
            // below can read without checking again.
            for (uint8_t f : flags) coords += (f & 2) ? 1 : (f & 16) ? 0 : 2;
            for (uint8_t f : flags) coords += (f & 4) ? 1 : (f & 32) ? 0 : 2;
            if (!s.has(at, coords)) return bad();
            // The coordinates, summed as stb_truetype sums them (kept to 16 bits).
            std::vector<int16_t>& xs = xs_;
            xs.resize(n);
            int32_t v = 0;
            for (size_t i = 0; i < n; ++i) {
                uint8_t f = flags[i];
                // For a one-byte step bit 16 is the sign, set meaning positive; without the short
                // bit it means no change. The y loop uses bits 4 and 32 in the same way, and goes
                // on from where the x bytes ended.
                if (f & 2) v += (f & 16) ? p[at] : -int32_t(p[at]), at += 1;
                else if (!(f & 16)) v += int16_t(be16(p + at)), at += 2;
                xs[i] = int16_t(v);
            }
            v = 0;
            Range& r = range_[size_t(g)];
            for (size_t i = 0; i < n; ++i) {
                uint8_t f = flags[i];
                if (f & 4) v += (f & 32) ? p[at] : -int32_t(p[at]), at += 1;
                else if (!(f & 32)) v += int16_t(be16(p + at)), at += 2;
                r.add(float(xs[i]), float(int16_t(v)));
            }
            // Two extra per contour leave room for points added when a contour is opened and
            // closed. Composites add up these counts.
            points_[size_t(g)] = uint32_t(n + 2 * nc);
        } else if (contours < 0) {
            size_t at = 10;
            uint64_t total = 0;
            for (bool more = true; more;) {
                if (!s.has(at, 4)) return bad();
                uint16_t f = be16(p + at);
                uint16_t part = be16(p + at + 2);
                // stb_truetype places parts by offsets only (a part placed by
                // matching points stops it on an assertion).
                if (!(f & 2)) return "glyph " + std::to_string(g) + " places a part by its points";
                size_t args = at + 4;
                // Offsets are two 16-bit values when bit 1 is set, otherwise two signed bytes.
                // args and scale remember where each piece starts, and nothing is read from them
                // until the length check has passed.
                at += 4 + ((f & 1) ? 4 : 2);
                size_t scale = at;
                at += (f & 8) ? 2 : (f & 64) ? 4 : (f & 128) ? 8 : 0;
                if (at > len) return bad();
                if (part >= t.numGlyphs) return bad();
                // Has to come before the part's range, height and points are used, since this call
                // fills them. It is also where a cycle shows up, through the part's open state.
                if (std::string e = glyph(part); !e.empty()) return e;
                // The part's transform, in floats as stb_truetype applies it:
                // every corner of the part's range must stay a 16-bit coordinate.
                float m0 = 1, m1 = 0, m2 = 0, m3 = 1, dx, dy;
                // Fixed point with 14 fraction bits: 0x4000 is 1.0 and 0x2000 is 0.5.
                auto f2 = [&](size_t k) { return float(int16_t(be16(p + k))) / 16384.0f; };
                if (f & 1) dx = float(int16_t(be16(p + args))), dy = float(int16_t(be16(p + args + 2)));
                else dx = float(int8_t(p[args])), dy = float(int8_t(p[args + 1]));
                if (f & 8) m0 = m3 = f2(scale);
                else if (f & 64) m0 = f2(scale), m3 = f2(scale + 2);
                else if (f & 128) m0 = f2(scale), m1 = f2(scale + 2), m2 = f2(scale + 4), m3 = f2(scale + 6);
                // These lengths multiply the offset as well as the matrix. With a uniform scale of
                // 0.5 and dx = 20, x = 100 lands at 0.5 * (50 + 20) = 35, not at 70, and the check
                // has to follow the same arithmetic to be of use.
                const float mx = std::sqrt(m0 * m0 + m1 * m1), my = std::sqrt(m2 * m2 + m3 * m3);
                const Range child = range_[part];
                if (child.any) {
                    Range& r = range_[size_t(g)];
                    // The transform is affine, so the extremes of the transformed box lie at its
                    // corners and four points are enough.
                    for (float cx : {child.x0, child.x1})
                        for (float cy : {child.y0, child.y1}) {
                            float x = mx * (m0 * cx + m2 * cy + dx), y = my * (m1 * cx + m3 * cy + dy);
                            // Written as a negated test so that a NaN is refused too.
                            if (!(std::fabs(x) <= 32767.0f && std::fabs(y) <= 32767.0f))
                                return "glyph " + std::to_string(g) + " places a part out of range";
                            r.add(std::trunc(x), std::trunc(y));
                        }
                }
                // A simple glyph has height 0 and a composite one more than its tallest part, so a
                // glyph that passes has a height of at most kMaxNesting.
                if (height_[part] >= kMaxNesting) return "glyph " + std::to_string(g) + " nests too deep";
                height_[size_t(g)] = std::max<uint8_t>(height_[size_t(g)], uint8_t(height_[part] + 1));
                total += points_[part];
                // A part counts each time it is used, since drawing expands it each time. If every
                // level uses the one below twice, 16 levels turn 100 points into about 6.5
                // million, far over this limit of 1048576.
                if (total > (1u << 20)) return "glyph " + std::to_string(g) + " has too many points";
                more = (f & 32) != 0;
            }
            points_[size_t(g)] = uint32_t(total);
        }
    }
    // Marked done only after the whole glyph passed. A failure leaves it open, which does no harm
    // because the run ends there.
    state_[size_t(g)] = 2;
    return {};
}

// Both tables are optional, so a font with neither passes. In kern, the pairs of the first
// subtable are checked only when its coverage field is exactly 1; each pair takes six bytes from
// offset 18.
std::string Checker::kerning() {
    if (kern_.off) {
        const unsigned char* k = d_ + kern_.off;
        if (kern_.len < 4) return "kern table too short";
        if (be16(k + 2) >= 1) {
            if (kern_.len < 18) return "kern table too short";
            if (be16(k + 8) == 1 && !kern_.has(18, 6 * size_t(be16(k + 10)))) return "kern pairs run past the table";
        }
    }
    return gpos_.off ? pairPositioning() : std::string();
}

// The pair adjustments stb_truetype reads for kerning: coverage, pair sets
// and class tables of every type 2 lookup.
std::string Checker::pairPositioning() {
    const Span& g = gpos_;
    const unsigned char* d = d_ + g.off;
    const std::string bad = "GPOS table is damaged";
    if (!g.has(0, 10)) return bad;
    if (be16(d) != 1 || be16(d + 2) != 0) return {};  // a version kerning skips
    size_t list = be16(d + 8);
    if (!g.has(list, 2)) return bad;
    size_t lookups = be16(d + list);
    if (!g.has(list + 2, 2 * lookups)) return bad;
    // Sets most to the highest coverage index the table can yield, or -1 when it covers nothing.
    // It returns false only when the table leaves its bounds; an unknown format counts as covering
    // nothing.
    auto coverageMax = [&](size_t at, long& most) {
        if (!g.has(at, 4)) return false;
        uint16_t format = be16(d + at), count = be16(d + at + 2);
        most = -1;
        if (format == 1) {
            if (!g.has(at + 4, 2 * size_t(count))) return false;
            most = long(count) - 1;
        } else if (format == 2) {
            if (!g.has(at + 4, 6 * size_t(count))) return false;
            for (size_t i = 0; i < count; ++i) {
                const unsigned char* r = d + at + 4 + 6 * i;
                // A range from glyph 10 to 14 whose first index is 3 reaches index 3 + 14 - 10 =
                // 7.
                most = std::max(most, long(be16(r + 4)) + long(be16(r + 2)) - long(be16(r)));
            }
        }
        return true;
    };
    auto classDef = [&](size_t at) {
        if (!g.has(at, 4)) return false;
        uint16_t format = be16(d + at);
        // Only four bytes are known to be there so far and the count sits at offset 4, so the
        // header is checked again before it is read.
        if (format == 1) return g.has(at, 6) && g.has(at + 6, 2 * size_t(be16(d + at + 4)));
        if (format == 2) return g.has(at + 4, 6 * size_t(be16(d + at + 2)));
        return true;
    };
    for (size_t i = 0; i < lookups; ++i) {
        // Offsets nest: lookups count from the lookup list, subtables from their lookup, and
        // coverage, pair sets and class tables from their subtable.
        size_t lookup = list + be16(d + list + 2 + 2 * i);
        if (!g.has(lookup, 6)) return bad;
        if (be16(d + lookup) != 2) continue;
        size_t subs = be16(d + lookup + 4);
        if (!g.has(lookup + 6, 2 * subs)) return bad;
        for (size_t j = 0; j < subs; ++j) {
            size_t sub = lookup + be16(d + lookup + 6 + 2 * j);
            if (!g.has(sub, 8)) return bad;
            uint16_t format = be16(d + sub);
            long most = -1;
            if (!coverageMax(sub + be16(d + sub + 2), most)) return bad;
            if (be16(d + sub + 4) != 4 || be16(d + sub + 6) != 0) continue;  // value formats kerning skips
            if (format == 1) {
                if (!g.has(sub, 10)) return bad;
                size_t sets = be16(d + sub + 8);
                // Offsets are read for every covered glyph, before the count check.
                size_t offsets = std::max(sets, size_t(most + 1));
                if (!g.has(sub + 10, 2 * offsets)) return bad;
                for (size_t k = 0; k < sets; ++k) {
                    size_t set = sub + be16(d + sub + 10 + 2 * k);
                    // A pair set is a two-byte count and then four bytes per pair. The count is
                    // read only once the first test has shown it to be there.
                    if (!g.has(set, 2) || !g.has(set + 2, 4 * size_t(be16(d + set)))) return bad;
                }
            } else if (format == 2) {
                if (!g.has(sub, 16)) return bad;
                if (!classDef(sub + be16(d + sub + 8)) || !classDef(sub + be16(d + sub + 10))) return bad;
                size_t c1 = be16(d + sub + 12), c2 = be16(d + sub + 14);
                if (!g.has(sub + 16, 2 * c1 * c2)) return bad;
            }
        }
    }
    return {};
}

}  // namespace

std::string checkTrueType(std::string_view bytes) {
    Checker c(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return c.run();
}

// info and tables both point into bytes, so the string must never be changed or moved once they
// are set. Keeping all three in one heap object lets the face change hands without touching them.
struct FontFace::Impl {
    std::string bytes;
    stbtt_fontinfo info{};
    FontTables tables;
};

// Defined after Impl, where its full type is known and it can be destroyed.
FontFace::~FontFace() = default;

// Returns null on failure and writes the reason to error if one was given; on success error is
// left as it was.
std::unique_ptr<FontFace> FontFace::fromBytes(std::string bytes, std::string name, std::string* error) {
    auto fail = [error](std::string why) -> std::unique_ptr<FontFace> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    // stb_truetype keeps its offsets in ints, which a larger file would not fit.
    if (bytes.size() > size_t(std::numeric_limits<int>::max())) return fail("too large");
    auto impl = std::make_unique<Impl>();
    // Moved into its final place before the data pointer is taken, since moving a string can
    // change the address of its characters.
    impl->bytes = std::move(bytes);
    auto* data = reinterpret_cast<const unsigned char*>(impl->bytes.data());
    Checker check(data, impl->bytes.size());
    if (std::string why = check.run(); !why.empty()) return fail(why);
    impl->tables = check.t;
    if (!stbtt_InitFont(&impl->info, data, 0)) return fail("not a TrueType font");
    std::unique_ptr<FontFace> f(new FontFace());
    f->name_ = std::move(name);
    stbtt_GetFontVMetrics(&impl->info, &f->ascent_, &f->descent_, &f->lineGap_);
    float s = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
    // The scale for an em of one pixel is 1 / units per em, so inverting it gives the units back.
    f->unitsPerEm_ = s > 0 ? 1.0f / s : 1000.0f;
    // The descent is normally negative, so the difference is the full line height. Text layout
    // counts on it being positive.
    if (f->ascent_ - f->descent_ <= 0) return fail("no line height");
    f->impl_ = std::move(impl);
    return f;
}

// Gives 0, the font's missing-glyph index, when there is no mapping or the mapped index is beyond
// the glyph count. Both formats are searched by halving, which relies on the segments or groups
// being sorted by code point.
int FontFace::glyphIndex(char32_t cp) const {
    const FontTables& t = impl_->tables;
    const unsigned char* s = t.data + t.cmapSub.off;
    const Span sub{0, t.cmapSub.len};
    uint32_t glyph = 0;
    if (t.cmapFormat == 4) {
        if (cp > 0xFFFF) return 0;
        size_t segs = be16(s + 6) / 2;
        const size_t ends = 14, starts = 16 + 2 * segs, deltas = 16 + 4 * segs, ranges = 16 + 6 * segs;
        // The first segment ending at or after the code point.
        size_t lo = 0, hi = segs;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            if (be16(s + ends + 2 * mid) < cp) lo = mid + 1;
            else hi = mid;
        }
        if (lo == segs) return 0;
        uint16_t start = be16(s + starts + 2 * lo);
        // The search looks at segment ends only, so a code point in the gap before this segment is
        // turned away here.
        if (cp < start) return 0;
        uint16_t delta = be16(s + deltas + 2 * lo);
        uint16_t range = be16(s + ranges + 2 * lo);
        if (range == 0) {
            // The sum wraps at 16 bits, which is how negative deltas work: 0x41 with delta 0xFFE3
            // gives 65 - 29 = 36.
            glyph = uint16_t(cp + delta);
        } else {
            // The range value counts bytes from its own slot. With 4 segments the ranges start at
            // 40; for segment 1, range 8 and the fourth code point, that is 40 + 2 + 8 + 6 = 56.
            // The result can lie anywhere, so it is checked on every look-up.
            size_t at = ranges + 2 * lo + range + 2 * size_t(cp - start);
            if (!sub.has(at, 2)) return 0;
            uint16_t v = be16(s + at);
            // A stored 0 means no glyph and must stay 0; adding the delta would turn it into some
            // other glyph.
            glyph = v ? uint16_t(v + delta) : 0;
        }
    } else if (t.cmapFormat == 12) {
        size_t lo = 0, hi = be32(s + 12);
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            const unsigned char* r = s + 16 + 12 * mid;
            if (cp < be32(r)) hi = mid;
            else if (cp > be32(r + 4)) lo = mid + 1;
            else {
                // Glyphs in a group run in step with the code points: a group from 0x1F600 at
                // glyph 500 puts 0x1F603 at 503.
                glyph = be32(r + 8) + (uint32_t(cp) - be32(r));
                break;
            }
        }
    }
    return glyph < uint32_t(t.numGlyphs) ? int(glyph) : 0;
}

namespace {
// Also caps the memory of a single bitmap: 2048 by 2048 at one byte a pixel is 4 MiB.
constexpr int kMaxGlyphPixels = 2048;
}  // namespace

// Guards the three methods below: an index outside this font gets no advance, no kerning and an
// empty bitmap.
bool FontFace::known(int glyph) const { return glyph >= 0 && glyph < impl_->tables.numGlyphs; }

// In unscaled font units, as kern() is too; layoutText multiplies both by its own scale.
int FontFace::advance(int glyph) const {
    if (!known(glyph)) return 0;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, glyph, &adv, &lsb);
    return adv;
}

int FontFace::kern(int g1, int g2) const {
    return known(g1) && known(g2) ? stbtt_GetGlyphKernAdvance(&impl_->info, g1, g2) : 0;
}

// Blank is a normal result and not a failure: it returns true with a width or height of 0, so
// callers look at the size. The offsets run from the glyph's origin to the top left of the bitmap
// with y downwards, so yoff is negative for what rises above the baseline.
bool FontFace::rasterize(int glyph, float scale, Pixels& out, int& xoff, int& yoff) const {
    out.width = out.height = 0;
    out.rgba.clear();
    xoff = yoff = 0;
    if (!known(glyph)) return true;
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&impl_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    out.width = std::max(0, x1 - x0);
    out.height = std::max(0, y1 - y0);
    xoff = x0;
    yoff = y0;
    // A box larger than a glyph page cannot be kept: drawn blank.
    if (out.width > kMaxGlyphPixels || out.height > kMaxGlyphPixels) out.width = out.height = 0;
    out.rgba.assign(size_t(out.width) * size_t(out.height), 0);  // one byte per pixel
    if (out.width == 0 || out.height == 0) return true;
    stbtt_MakeGlyphBitmap(&impl_->info, out.rgba.data(), out.width, out.height, out.width, scale, scale, glyph);
    return true;
}

namespace {

#ifndef __EMSCRIPTEN__
// A system font file; no font is larger than this.
constexpr size_t kMaxFontFile = size_t(64) << 20;

std::optional<std::string> readAll(const std::filesystem::path& p) {
    FileRead r = readFileBounded(p.string(), kMaxFontFile);
    if (!r.ok()) return std::nullopt;
    return std::move(r.bytes);
}

bool hasSpanish(const FontFace& f) {
    for (char32_t c : U"ñáéíóú¿¡") 
        if (f.glyphIndex(c) == 0) return false;
    return true;
}
#endif

// The cast matters because std::tolower is undefined for negative values, which a plain char may
// hold for letters outside ASCII.
std::string lowerName(const std::filesystem::path& p) {
    std::string s = p.filename().string();
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// For each face the first font that loads takes the slot, so the order of the candidates decides.
// Both slots stay empty when nothing usable turns up.
FontSet loadFonts(AssetLoader& assets, Log* log) {
    namespace fs = std::filesystem;
    FontSet set;
    // The asset folder's fonts: names holding "bold" are the bold face.
    std::vector<std::string> names;
    if (auto* files = dynamic_cast<FileAssetLoader*>(&assets)) {
        std::error_code ec;
        // With the error code, a missing fonts folder gives an empty loop and not an exception.
        for (auto& e : fs::directory_iterator(fs::path(files->root()) / "fonts", ec)) {
            std::string n = e.path().filename().string();
            std::string l = lowerName(e.path());
            if (l.size() > 4 && (l.ends_with(".ttf") || l.ends_with(".otf"))) names.push_back(n);
        }
        // Directory order is unspecified; sorting makes the same folder give the same fonts every
        // time.
        std::sort(names.begin(), names.end());
    }
    // Loaders that cannot list a folder still get these names to try. A name with no file behind
    // it is skipped quietly when its bytes are asked for.
    for (const char* n : {"Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf"})
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    std::string damaged;  // the first asset font refused, for the log
    for (auto& n : names) {
        std::string l = lowerName(n);
        bool bold = l.find("bold") != std::string::npos;
        bool other = l.find("light") != std::string::npos || l.find("italic") != std::string::npos ||
                     l.find("oblique") != std::string::npos;
        if (other) continue;
        auto& slot = bold ? set.bold : set.regular;
        if (slot) continue;
        if (auto bytes = assets.bytes("fonts/" + n)) {
            std::string why;
            // A refused font leaves the slot empty, so the next name of the same weight gets its
            // turn.
            slot = FontFace::fromBytes(std::move(*bytes), n, &why);
            if (!slot && damaged.empty()) damaged = "fonts/" + n + " is damaged (" + why + ")";
        }
    }
    // A regular face alone is enough to finish. A bold one alone is not: it keeps its slot while
    // the search below looks for a regular face.
    if (set.regular) {
        if (!damaged.empty() && log) log->write("fonts: " + damaged + ", using " + set.face(true)->name());
        return set;
    }
    // No font among the assets: a system font with the Spanish letters. The
    // browser's file system holds only the site's files, so it has none.
#ifndef __EMSCRIPTEN__
    std::vector<fs::path> found;
    std::error_code ec;
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        // An error, such as a root that does not exist or a folder that cannot be read, ends the
        // walk of this root only, and fonts already found are kept.
        for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            std::string l = lowerName(it->path());
            if (l.ends_with(".ttf")) found.push_back(it->path());
        }
        ec.clear();
    }
    std::sort(found.begin(), found.end());
    auto rank = [](const fs::path& p) {
        std::string l = lowerName(p);
        if (l == "dejavusans.ttf" || l == "dejavusans-bold.ttf") return 0;
        if (l.find("sans") != std::string::npos) return 1;
        return 2;
    };
    // A stable sort keeps the path order within each rank, so the choice does not vary between
    // runs.
    std::stable_sort(found.begin(), found.end(), [&](auto& a, auto& b) { return rank(a) < rank(b); });
    for (auto& p : found) {
        std::string l = lowerName(p);
        if (l.find("mono") != std::string::npos || l.find("oblique") != std::string::npos ||
            l.find("italic") != std::string::npos || l.find("condensed") != std::string::npos ||
            l.find("math") != std::string::npos || l.find("light") != std::string::npos)
            continue;
        bool bold = l.find("bold") != std::string::npos;
        auto& slot = bold ? set.bold : set.regular;
        if (slot) continue;
        auto bytes = readAll(p);
        if (!bytes) continue;
        auto f = FontFace::fromBytes(std::move(*bytes), p.filename().string());
        if (f && hasSpanish(*f)) slot = std::move(f);
        // Stops as soon as both faces are there, so that the remaining files are not read and
        // checked for nothing.
        if (set.regular && set.bold) break;
    }
#endif
    // The first six characters of the file names stand in for the family: a bold face of another
    // family would clash with the regular text, so it is dropped.
    if (set.regular && set.bold && set.bold->name().substr(0, 6) != set.regular->name().substr(0, 6)) set.bold.reset();
    // A lone bold face serves as the regular one, so an empty regular slot after this means there
    // is no font at all.
    if (!set.regular && set.bold) set.regular = std::move(set.bold);
    if (log) {
        if (set.regular)
            log->write("fonts: " + (damaged.empty() ? std::string("no font in the assets") : damaged) + ", using " +
                       set.regular->name());
        else
            log->write("fonts: no font found, text is not drawn");
    }
    return set;
}

// ---------------------------------------------------------------- glyph cache

int glyphBucket(float px) {
    // 6 px and up in steps of about 10 %.
    static const std::vector<int> buckets = [] {
        std::vector<int> b;
        double v = 6;
        while (v < 400) {
            int r = int(std::ceil(v));
            // Small sizes can round up to the same number, as 7.26 and 7.99 both do to 8; the list
            // must stay strictly rising.
            if (b.empty() || r > b.back()) b.push_back(r);
            v *= 1.1;
        }
        return b;
    }();
    // Written this way round so that NaN also gets the smallest bucket.
    if (!(px > 0)) return buckets.front();
    // The small allowance keeps rounding noise from costing a bucket: 16.005 still counts as 16.
    auto it = std::lower_bound(buckets.begin(), buckets.end(), int(std::ceil(px - 0.01f)));
    return it == buckets.end() ? buckets.back() : *it;
}

GlyphCache::GlyphCache(int pageSize) : page_(pageSize, pageSize, 1), packer_(pageSize, pageSize) {}

// Shared by all caches, so no two pages ever carry the same number. Counting starts at 1, which
// leaves 0 free to mean that nothing was laid out yet.
uint64_t GlyphCache::nextGeneration() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

// Ends every glyph pointer and region handed out before. The new generation is how holders of old
// layouts notice. Face ids are kept, as they do not depend on the page.
void GlyphCache::reset() {
    generation_ = nextGeneration();
    glyphs_.clear();
    packer_.reset();
    page_.clear();
    full_ = false;
}

// Returns null only when the page has no room for the glyph; full_ then stays set until reset().
// Faces are told apart by address, so a face has to outlive the glyphs cached for it.
const GlyphCache::Glyph* GlyphCache::get(const FontFace& face, int glyph, int bucketPx) {
    auto fid = faceIds_.try_emplace(&face, uint32_t(faceIds_.size() + 1)).first->second;
    // Face id in the top 16 bits, bucket in the next 16, glyph in the low 32: face 1, bucket 31
    // and glyph 36 make 0x0001001F00000024.
    uint64_t key = uint64_t(fid) << 48 | uint64_t(uint32_t(bucketPx) & 0xffff) << 32 | uint32_t(glyph);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    Glyph g;
    g.scale = float(bucketPx) / face.unitsPerEm();
    Pixels bm;
    int xo = 0, yo = 0;
    face.rasterize(glyph, g.scale, bm, xo, yo);
    g.w = bm.width;
    g.h = bm.height;
    g.xoff = float(xo);
    g.yoff = float(yo);
    if (g.w > 0 && g.h > 0) {
        // One spare pixel on each side keeps neighbouring glyphs from bleeding in when the page is
        // sampled with filtering.
        auto r = packer_.insert(g.w + 2, g.h + 2);
        if (!r) {
            full_ = true;
            return nullptr;
        }
        int x = r->x + 1, y = r->y + 1;
        page_.prepare(r->y + r->h);
        // Copied row by row because the bitmap's rows are g.w bytes long and the page's are its
        // full width.
        for (int row = 0; row < g.h; ++row)
            std::copy_n(&bm.rgba[size_t(row) * size_t(g.w)], g.w,
                        &page_.rgba[size_t(y + row) * size_t(page_.width) + size_t(x)]);
        page_.markDirty(r->y, r->y + r->h);
        float pw = float(page_.width), ph = float(page_.height);
        // Leaves out the margin. On a page 512 wide, a glyph 64 wide at x = 128 spans 0.25 to
        // 0.375.
        g.region = {0, float(x) / pw, float(y) / ph, float(x + g.w) / pw, float(y + g.h) / ph};
    }
    // Blank glyphs are stored as well, with a width or height of 0, so they are not rasterized
    // again on each request.
    return &glyphs_.emplace(key, g).first->second;
}

// ---------------------------------------------------------------- layout

TextLayout layoutText(std::string_view utf8, const FontFace& face, GlyphCache* cache, const TextStyle& st) {
    TextLayout out;
    std::u32string cps = decodeUtf8(utf8);
    for (auto& c : cps)
        if (c == U'\t') c = U' ';
    // Dropping the carriage returns makes CR LF count as one line break.
    std::erase(cps, U'\r');
    size_t n = cps.size();
    std::vector<int> glyphs(n);
    for (size_t i = 0; i < n; ++i) glyphs[i] = cps[i] == U'\n' ? 0 : face.glyphIndex(cps[i]);
    float scale = st.fontSize / face.unitsPerEm();
    // Kerning with the next character is included, except across a line break, where the two never
    // stand side by side.
    auto adv = [&](size_t i) {
        float a = float(face.advance(glyphs[i]));
        if (i + 1 < n && cps[i + 1] != U'\n') a += float(face.kern(glyphs[i], glyphs[i + 1]));
        return a * scale;
    };
    // Width of [a, b) without trailing spaces.
    auto width = [&](size_t a, size_t b) {
        while (b > a && cps[b - 1] == U' ') --b;
        float w = 0;
        // The last character has nothing to kern against on its line, so it counts with its bare
        // advance.
        for (size_t i = a; i < b; ++i) w += i + 1 < b ? adv(i) : float(face.advance(glyphs[i])) * scale;
        return w;
    };
    float maxW = st.box.x > 0 ? st.box.x : std::numeric_limits<float>::infinity();
    struct Line {
        size_t a, b;
    };
    std::vector<Line> lines;
    size_t start = 0, lastBreak = 0;
    float run = 0;  // width of [start, i)
    for (size_t i = 0; i < n;) {
        char32_t c = cps[i];
        if (c == U'\n') {
            lines.push_back({start, i});
            start = lastBreak = ++i;
            run = 0;
            continue;
        }
        // Spaces never start a new line; they may hang over the edge, and width() leaves them out.
        // Requiring i > start puts at least one character on each line, so a box narrower than a
        // letter cannot stall the loop.
        if (c != U' ' && i > start && run + float(face.advance(glyphs[i])) * scale > maxW + 0.01f) {
            // Breaks after the last space, or inside the word if the line has none. With advances
            // of 10 and a box of 50, "abc defg" fits up to d at exactly 50; e would make 60, so
            // the cut falls before d and the first line measures 30.
            size_t cut = lastBreak > start ? lastBreak : i;
            lines.push_back({start, cut});
            start = lastBreak = cut;
            run = 0;
            // Measures again what moved to the new line. i is not advanced, so the character that
            // did not fit is tried once more there.
            for (size_t k = start; k < i; ++k) run += adv(k);
            continue;
        }
        run += adv(i);
        if (c == U' ') lastBreak = i + 1;
        ++i;
    }
    // Always added, so empty text has one empty line, and text ending in a line break has an empty
    // last line that counts towards the height.
    lines.push_back({start, n});

    float lineH = float(face.ascent() - face.descent() + face.lineGap()) * scale;
    // The line gap goes between lines only. With ascent 800, descent -200, gap 100 and scale 0.05,
    // three lines take 2 * 55 + 50 = 160.
    float contentH = float(lines.size() - 1) * lineH + float(face.ascent() - face.descent()) * scale;
    out.height = contentH;
    float top = contentH * 0.5f;
    // Chosen from the size in device pixels, so glyphs stay sharp on dense screens while the
    // layout itself remains in logical units.
    int bucket = glyphBucket(st.fontSize * st.devicePixelsPerUnit);
    for (size_t li = 0; li < lines.size(); ++li) {
        auto [a, b] = lines[li];
        float w = width(a, b);
        out.lineWidths.push_back(w);
        out.width = std::max(out.width, w);
        float x = 0;
        if (st.box.x > 0) {
            // A box is centred on x = 0: in one 200 wide, a line of 60 starts at -100, 40 or -30
            // for left, right and centre. Without a box the line is aligned to x = 0 itself.
            x = st.align == Align::Left ? -st.box.x * 0.5f
              : st.align == Align::Right ? st.box.x * 0.5f - w
                                         : -w * 0.5f;
        } else {
            x = st.align == Align::Left ? 0 : st.align == Align::Right ? -w : -w * 0.5f;
        }
        float baseline = top - float(face.ascent()) * scale - float(li) * lineH;
        if (!cache) continue;
        for (size_t i = a; i < b; ++i) {
            if (cps[i] != U' ') {
                const GlyphCache::Glyph* g = cache->get(face, glyphs[i], bucket);
                if (!g) {
                    // The page is full. The glyphs and widths gathered so far cover only part of
                    // the text, so the result should not be drawn as it is.
                    out.complete = false;
                    return out;
                }
                if (g->w > 0) {
                    // Takes bucket pixels to logical units: size 15 at 2 device pixels per unit
                    // asks for 30, gets bucket 31, and is drawn at 15 / 31 of its bitmap size.
                    float k = scale / g->scale;
                    // yoff counts downwards and the layout upwards, hence the subtraction: an
                    // offset of -20 puts the top 20 * k above the baseline.
                    float x0 = x + g->xoff * k, yTop = baseline - g->yoff * k;
                    out.glyphs.push_back({x0, yTop - float(g->h) * k, x0 + float(g->w) * k, yTop, g->region});
                }
            }
            // Spaces and blank glyphs move the pen too, though they add no quad.
            x += adv(i);
        }
    }
    return out;
}

}  // namespace engine::gl
