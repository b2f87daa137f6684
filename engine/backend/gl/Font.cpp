#include "engine/backend/gl/Font.h"

#include "engine/Services.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

namespace engine::gl {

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

struct FontFace::Impl {
    std::string bytes;
    stbtt_fontinfo info{};
};

FontFace::~FontFace() = default;

std::unique_ptr<FontFace> FontFace::fromBytes(std::string bytes, std::string name) {
    if (bytes.size() < 12) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    auto* data = reinterpret_cast<const unsigned char*>(impl->bytes.data());
    int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, data, offset)) return nullptr;
    std::unique_ptr<FontFace> f(new FontFace());
    f->name_ = std::move(name);
    stbtt_GetFontVMetrics(&impl->info, &f->ascent_, &f->descent_, &f->lineGap_);
    float s = stbtt_ScaleForMappingEmToPixels(&impl->info, 1.0f);
    f->unitsPerEm_ = s > 0 ? 1.0f / s : 1000.0f;
    if (f->ascent_ - f->descent_ <= 0) return nullptr;
    f->impl_ = std::move(impl);
    return f;
}

int FontFace::glyphIndex(char32_t cp) const { return stbtt_FindGlyphIndex(&impl_->info, int(cp)); }

int FontFace::advance(int glyph) const {
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, glyph, &adv, &lsb);
    return adv;
}

int FontFace::kern(int g1, int g2) const { return stbtt_GetGlyphKernAdvance(&impl_->info, g1, g2); }

bool FontFace::rasterize(int glyph, float scale, Pixels& out, int& xoff, int& yoff) const {
    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&impl_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    out.width = std::max(0, x1 - x0);
    out.height = std::max(0, y1 - y0);
    xoff = x0;
    yoff = y0;
    out.rgba.assign(size_t(out.width) * size_t(out.height), 0);  // one byte per pixel
    if (out.width == 0 || out.height == 0) return true;
    stbtt_MakeGlyphBitmap(&impl_->info, out.rgba.data(), out.width, out.height, out.width, scale, scale, glyph);
    return true;
}

namespace {

std::optional<std::string> readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool hasSpanish(const FontFace& f) {
    for (char32_t c : U"ñáéíóú¿¡") 
        if (f.glyphIndex(c) == 0) return false;
    return true;
}

std::string lowerName(const std::filesystem::path& p) {
    std::string s = p.filename().string();
    for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

FontSet loadFonts(AssetLoader& assets, Log* log) {
    namespace fs = std::filesystem;
    FontSet set;
    // The asset folder's fonts: names holding "bold" are the bold face.
    std::vector<std::string> names;
    if (auto* files = dynamic_cast<FileAssetLoader*>(&assets)) {
        std::error_code ec;
        for (auto& e : fs::directory_iterator(fs::path(files->root()) / "fonts", ec)) {
            std::string n = e.path().filename().string();
            std::string l = lowerName(e.path());
            if (l.size() > 4 && (l.ends_with(".ttf") || l.ends_with(".otf"))) names.push_back(n);
        }
        std::sort(names.begin(), names.end());
    }
    for (const char* n : {"Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf"})
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    for (auto& n : names) {
        std::string l = lowerName(n);
        bool bold = l.find("bold") != std::string::npos;
        bool other = l.find("light") != std::string::npos || l.find("italic") != std::string::npos ||
                     l.find("oblique") != std::string::npos;
        if (other) continue;
        auto& slot = bold ? set.bold : set.regular;
        if (slot) continue;
        if (auto bytes = assets.bytes("fonts/" + n)) slot = FontFace::fromBytes(std::move(*bytes), n);
    }
    if (set.regular) return set;
    // No font among the assets: a system font with the Spanish letters.
    std::vector<fs::path> found;
    std::error_code ec;
    for (const char* root : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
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
        if (set.regular && set.bold) break;
    }
    if (set.regular && set.bold && set.bold->name().substr(0, 6) != set.regular->name().substr(0, 6)) set.bold.reset();
    if (!set.regular && set.bold) set.regular = std::move(set.bold);
    if (log) {
        if (set.regular)
            log->write("fonts: no font in the assets, using " + set.regular->name());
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
            if (b.empty() || r > b.back()) b.push_back(r);
            v *= 1.1;
        }
        return b;
    }();
    if (!(px > 0)) return buckets.front();
    auto it = std::lower_bound(buckets.begin(), buckets.end(), int(std::ceil(px - 0.01f)));
    return it == buckets.end() ? buckets.back() : *it;
}

GlyphCache::GlyphCache(int pageSize) : page_(pageSize, pageSize, 1), packer_(pageSize, pageSize) {}

void GlyphCache::reset() {
    glyphs_.clear();
    packer_.reset();
    page_.clear();
    full_ = false;
}

const GlyphCache::Glyph* GlyphCache::get(const FontFace& face, int glyph, int bucketPx) {
    auto fid = faceIds_.try_emplace(&face, uint32_t(faceIds_.size() + 1)).first->second;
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
        auto r = packer_.insert(g.w + 2, g.h + 2);
        if (!r) {
            full_ = true;
            return nullptr;
        }
        int x = r->x + 1, y = r->y + 1;
        for (int row = 0; row < g.h; ++row)
            std::copy_n(&bm.rgba[size_t(row) * size_t(g.w)], g.w,
                        &page_.rgba[size_t(y + row) * size_t(page_.width) + size_t(x)]);
        page_.markDirty(r->y, r->y + r->h);
        float pw = float(page_.width), ph = float(page_.height);
        g.region = {0, float(x) / pw, float(y) / ph, float(x + g.w) / pw, float(y + g.h) / ph};
    }
    return &glyphs_.emplace(key, g).first->second;
}

// ---------------------------------------------------------------- layout

TextLayout layoutText(std::string_view utf8, const FontFace& face, GlyphCache* cache, const TextStyle& st) {
    TextLayout out;
    std::u32string cps = decodeUtf8(utf8);
    for (auto& c : cps)
        if (c == U'\t') c = U' ';
    std::erase(cps, U'\r');
    size_t n = cps.size();
    std::vector<int> glyphs(n);
    for (size_t i = 0; i < n; ++i) glyphs[i] = cps[i] == U'\n' ? 0 : face.glyphIndex(cps[i]);
    float scale = st.fontSize / face.unitsPerEm();
    auto adv = [&](size_t i) {
        float a = float(face.advance(glyphs[i]));
        if (i + 1 < n && cps[i + 1] != U'\n') a += float(face.kern(glyphs[i], glyphs[i + 1]));
        return a * scale;
    };
    // Width of [a, b) without trailing spaces.
    auto width = [&](size_t a, size_t b) {
        while (b > a && cps[b - 1] == U' ') --b;
        float w = 0;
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
        if (c != U' ' && i > start && run + float(face.advance(glyphs[i])) * scale > maxW + 0.01f) {
            size_t cut = lastBreak > start ? lastBreak : i;
            lines.push_back({start, cut});
            start = lastBreak = cut;
            run = 0;
            for (size_t k = start; k < i; ++k) run += adv(k);
            continue;
        }
        run += adv(i);
        if (c == U' ') lastBreak = i + 1;
        ++i;
    }
    lines.push_back({start, n});

    float lineH = float(face.ascent() - face.descent() + face.lineGap()) * scale;
    float contentH = float(lines.size() - 1) * lineH + float(face.ascent() - face.descent()) * scale;
    out.height = contentH;
    float top = contentH * 0.5f;
    int bucket = glyphBucket(st.fontSize * st.devicePixelsPerUnit);
    for (size_t li = 0; li < lines.size(); ++li) {
        auto [a, b] = lines[li];
        float w = width(a, b);
        out.lineWidths.push_back(w);
        out.width = std::max(out.width, w);
        float x = 0;
        if (st.box.x > 0) {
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
                    out.complete = false;
                    return out;
                }
                if (g->w > 0) {
                    float k = scale / g->scale;
                    float x0 = x + g->xoff * k, yTop = baseline - g->yoff * k;
                    out.glyphs.push_back({x0, yTop - float(g->h) * k, x0 + float(g->w) * k, yTop, g->region});
                }
            }
            x += adv(i);
        }
    }
    return out;
}

}  // namespace engine::gl
