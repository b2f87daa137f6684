#include "engine/backend/gl/DrawList.h"

#include "engine/StandardSprites.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::gl {

View View::of(const Engine& e, float dppu) {
    View v;
    v.screen = e.screenSize();
    v.devicePixelsPerUnit = dppu;
    if (Camera* cam = e.mainCamera()) {
        float k = cam->unitsPerScreenUnit();
        if (!(k > 0)) k = 1;
        Vec3 c = cam->object().position();
        // screen = (world - c) / k + screen / 2
        v.worldToScreen = {1 / k, 0, 0, 1 / k, v.screen.x * 0.5f - c.x / k, v.screen.y * 0.5f - c.y / k};
    } else {
        v.worldToScreen = {1, 0, 0, 1, v.screen.x * 0.5f, v.screen.y * 0.5f};
    }
    return v;
}

void premultiplied(Color c, float brightness, uint8_t out[4]) {
    auto cl = [](float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); };
    float a = cl(c.a);
    float r = cl(c.r * brightness), g = cl(c.g * brightness), b = cl(c.b * brightness);
    // Half away from zero, as lround, for values in 0..255 (exact in double).
    auto round = [](float v) { return uint8_t(int(double(v) + 0.5)); };
    out[0] = round(r * a * 255);
    out[1] = round(g * a * 255);
    out[2] = round(b * a * 255);
    out[3] = round(a * 255);
}

void DrawList::quad(const Mat2D& m, float x0, float y0, float x1, float y1, const Region& r, const uint8_t col[4],
                    bool glyph) {
    if (!glyph && r.page != page_) {
        // A glyph quad fits any batch; a sprite quad needs its page bound.
        if (!batches.empty() && page_ == -1) {
            batches.back().spritePage = r.page;
        } else if (batches.empty() || batches.back().quadCount > 0) {
            batches.push_back({r.page, uint32_t(quadCount()), 0});
        } else {
            batches.back().spritePage = r.page;
        }
        page_ = r.page;
    }
    if (batches.empty()) batches.push_back({0, 0, 0});
    // Indices are 16-bit: at most 16384 quads per draw call.
    if (batches.back().quadCount >= 16384) batches.push_back({batches.back().spritePage, uint32_t(quadCount()), 0});
    float g = glyph ? 1.0f : 0.0f;
    const size_t at = vertices.size();
    vertices.resize(at + 4);
    Vertex* out = &vertices[at];
    auto v = [&](float x, float y, float u, float vv) {
        Vec2 p = m.apply({x, y});
        *out++ = {p.x, p.y, u, vv, col[0], col[1], col[2], col[3], g};
    };
    v(x0, y0, r.u0, r.v1);
    v(x0, y1, r.u0, r.v0);
    v(x1, y1, r.u1, r.v0);
    v(x1, y0, r.u1, r.v1);
    ++batches.back().quadCount;
}

void sliceAxis(float from, float length, float lowEdge, float highEdge, float spriteLength, float t0, float t1,
               float at[4], float tex[4]) {
    float a = std::clamp(lowEdge, 0.0f, spriteLength), b = std::clamp(highEdge, 0.0f, spriteLength);
    if (a + b > spriteLength) {
        float k = spriteLength / (a + b);
        a *= k;
        b *= k;
    }
    tex[0] = t0;
    tex[1] = t0 + (t1 - t0) * (a / spriteLength);
    tex[2] = t0 + (t1 - t0) * ((spriteLength - b) / spriteLength);
    tex[3] = t1;
    // Drawn smaller than its two edges, the edges shrink alike to fit.
    float len = std::fabs(length), da = a, db = b;
    if (da + db > len) {
        float k = da + db > 0 ? len / (da + db) : 0;
        da *= k;
        db *= k;
    }
    float dir = length < 0 ? -1.0f : 1.0f;
    at[0] = from;
    at[1] = from + dir * da;
    at[2] = from + length - dir * db;
    at[3] = from + length;
}

namespace {
// One axis of a snapped sprite, in logical units: [lo, hi] drawn with its
// ends on device pixels. With a gap, [lo - gap/2, hi + gap/2] is the cell:
// its ends snap, and the sprite keeps ceil(G/2) pixels from the low end and
// floor(G/2) from the high end, G the gap in whole pixels, so neighbouring
// cells leave exactly G pixels between them.
void snapAxis(float& lo, float& hi, float gap, float pixels) {
    bool flip = lo > hi;
    if (flip) std::swap(lo, hi);
    float a = std::round((lo - gap * 0.5f) * pixels), b = std::round((hi + gap * 0.5f) * pixels);
    if (gap > 0) {
        float g = std::max(1.0f, std::round(gap * pixels));
        a += std::ceil(g * 0.5f);
        b -= std::floor(g * 0.5f);
    }
    if (b <= a) b = a + 1;
    lo = a / pixels;
    hi = b / pixels;
    if (flip) std::swap(lo, hi);
}
}  // namespace

bool DrawList::emitSnapped(const Item& it, const SpriteRenderer& sr, float x0, float y0, Vec2 size, const Region& r,
                           const uint8_t col[4]) {
    const Mat2D& m = it.m;
    if (m.b != 0 || m.c != 0 || !(devicePixels_ > 0)) return false;
    Vec2 p0 = m.apply({x0, y0}), p1 = m.apply({x0 + size.x, y0 + size.y});
    snapAxis(p0.x, p1.x, sr.pixelGap * std::fabs(m.a), devicePixels_);
    snapAxis(p0.y, p1.y, sr.pixelGap * std::fabs(m.d), devicePixels_);
    quad(Mat2D{}, p0.x, p0.y, p1.x, p1.y, r, col, false);
    return true;
}

bool DrawList::unseen(const Mat2D& m, float x0, float y0, float x1, float y1) const {
    Vec2 p[4] = {m.apply({x0, y0}), m.apply({x0, y1}), m.apply({x1, y1}), m.apply({x1, y0})};
    float lx = p[0].x, hx = p[0].x, ly = p[0].y, hy = p[0].y;
    for (int k = 1; k < 4; ++k) {
        lx = std::min(lx, p[k].x), hx = std::max(hx, p[k].x);
        ly = std::min(ly, p[k].y), hy = std::max(hy, p[k].y);
    }
    // NaN corners compare false: such a sprite counts as seen.
    return hx < visible_[0] || lx > visible_[2] || hy < visible_[1] || ly > visible_[3];
}

void DrawList::emitSprite(const Item& it, SpriteAtlas& atlas) {
    auto* sr = static_cast<const SpriteRenderer*>(it.c);
    Vec2 size = sr->drawSize();
    Vec2 pivot = sr->sprite ? sr->sprite->pivot : Vec2{0.5f, 0.5f};
    bool isImage = sr->drawn() == Component::Drawn::Image;
    if (isImage && sr->size.x == 0 && sr->size.y == 0) {
        // A UI picture fills its layout rectangle.
        if (const Rect* rc = it.rect) {
            size = rc->size;
            pivot = rc->pivot;
        }
    }
    if (size.x == 0 || size.y == 0) return;
    if (!sr->sprite && !isImage) return;
    float x0 = -pivot.x * size.x, y0 = -pivot.y * size.y;
    uint8_t col[4];
    Region r = atlas.white();
    if (sr->sprite && !atlas.placed(*sr->sprite, r)) {
        if (unseen(it.m, x0, y0, x0 + size.x, y0 + size.y)) {
            // Painted once it can show; till then a stand-in of its place
            // (no picture, and never on the screen) keeps its changes seen.
            premultiplied(sr->color, it.brightness, col);
            if (col[3] != 0) quad(it.m, x0, y0, x0 + size.x, y0 + size.y, Region{0, 0, 0, 0, 0}, col, true);
            return;
        }
        r = atlas.lookup(*sr->sprite);
    }
    premultiplied(sr->color, it.brightness, col);
    if (col[3] == 0) return;
    const Sprite* sp = sr->sprite.get();
    bool sliced = sp && sp->border.any() && sp->size.x > 0 && sp->size.y > 0;
    if (sr->pixelSnap && !sliced && emitSnapped(it, *sr, x0, y0, size, r, col)) return;
    if (!sliced) {
        quad(it.m, x0, y0, x0 + size.x, y0 + size.y, r, col, false);
        return;
    }
    float xs[4], us[4], ys[4], vs[4];
    sliceAxis(x0, size.x, sp->border.left, sp->border.right, sp->size.x, r.u0, r.u1, xs, us);
    sliceAxis(y0, size.y, sp->border.bottom, sp->border.top, sp->size.y, r.v1, r.v0, ys, vs);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1]) continue;
            Region piece{r.page, us[i], vs[j + 1], us[i + 1], vs[j]};
            quad(it.m, xs[i], ys[j], xs[i + 1], ys[j + 1], piece, col, false);
        }
}

bool DrawList::emitText(const Item& it, GlyphCache& glyphs, const FontSet& fonts, const View& view) {
    auto* t = static_cast<const Text*>(it.c);
    const FontFace* face = fonts.face(t->bold);
    if (!face || t->text.empty() || !(t->fontSize > 0)) return true;
    uint8_t col[4];
    premultiplied(t->color, it.brightness, col);
    if (col[3] == 0) return true;
    float sx = std::hypot(it.m.a, it.m.b), sy = std::hypot(it.m.c, it.m.d);
    TextStyle st;
    st.fontSize = t->fontSize;
    st.align = t->align;
    st.box = t->box;
    st.devicePixelsPerUnit = std::max(sx, sy) * view.devicePixelsPerUnit;
    if (!(st.devicePixelsPerUnit > 0)) return true;
    LaidText& kept = laid_[t];
    kept.usedIn = buildNo_;
    if (kept.face != face || kept.fontSize != st.fontSize || kept.devicePixels != st.devicePixelsPerUnit ||
        kept.align != st.align || kept.box.x != st.box.x || kept.box.y != st.box.y || kept.text != t->text) {
        kept.text = t->text;
        kept.face = face;
        kept.fontSize = st.fontSize;
        kept.devicePixels = st.devicePixelsPerUnit;
        kept.align = st.align;
        kept.box = st.box;
        kept.glyphPage = 0;
        kept.glyphs.clear();
        kept.measured = false;
    }
    Vec2 origin = it.m.apply({0, 0});
    bool originSeen = origin.x >= visible_[0] && origin.x <= visible_[2] && origin.y >= visible_[1] &&
                      origin.y <= visible_[3];
    if (kept.glyphPage != glyphs.generation() && !originSeen && !kept.measured) {
        // Where its glyphs can reach: the measured block, and two ems
        // around it for ink outside the advances and the line.
        TextLayout m = layoutText(t->text, *face, nullptr, st);
        float left = st.box.x > 0 ? (st.align == Align::Left    ? -st.box.x * 0.5f
                                     : st.align == Align::Right ? st.box.x * 0.5f - m.width
                                                                : -m.width * 0.5f)
                                  : (st.align == Align::Left    ? 0
                                     : st.align == Align::Right ? -m.width
                                                                : -m.width * 0.5f);
        float em = 2 * st.fontSize;
        kept.reach[0] = left - em, kept.reach[2] = left + m.width + em;
        kept.reach[1] = -m.height * 0.5f - em, kept.reach[3] = m.height * 0.5f + em;
        kept.measured = true;
    }
    if (kept.glyphPage != glyphs.generation()) {
        if (!originSeen && unseen(it.m, kept.reach[0], kept.reach[1], kept.reach[2], kept.reach[3])) {
            // Laid out (its glyphs drawn) once it can show; till then a
            // stand-in of its place, as for sprites.
            quad(it.m, kept.reach[0], kept.reach[1], kept.reach[2], kept.reach[3], Region{0, 0, 0, 0, 0}, col, true);
            return true;
        }
        TextLayout lay = layoutText(t->text, *face, &glyphs, st);
        if (!lay.complete) {
            kept.glyphPage = 0;
            return false;
        }
        kept.glyphPage = glyphs.generation();
        kept.glyphs = std::move(lay.glyphs);
    }
    for (auto& g : kept.glyphs) quad(it.m, g.x0, g.y0, g.x1, g.y1, g.region, col, true);
    return true;
}

void DrawList::emitParticles(const Item& it, SpriteAtlas& atlas) {
    auto* ps = static_cast<const ParticleSystem*>(it.c);
    static const SpritePtr dot = standardSprite("circle");
    Region round = atlas.lookup(*dot);
    Region flat = atlas.white();
    for (auto& p : ps->particles) {
        float t = p.life > 0 ? std::clamp(p.age / p.life, 0.0f, 1.0f) : 1.0f;
        // Plain particles fade over their life, confetti only at the end.
        float fade = ps->confetti ? std::clamp((1 - t) / 0.25f, 0.0f, 1.0f) : 1 - t;
        Color c = p.color;
        c.a = std::clamp(c.a, 0.0f, 1.0f) * fade;
        uint8_t col[4];
        premultiplied(c, 1, col);
        if (col[3] == 0) continue;
        Mat2D m = it.m * Mat2D::trs(p.pos, p.rotation, {1, 1});
        float h = p.size * 0.5f;
        if (ps->confetti)
            quad(m, -h, -h * 0.55f, h, h * 0.55f, flat, col, false);
        else
            quad(m, -h, -h, h, h, round, col, false);
    }
}

void DrawList::emitRing(const Item& it, SpriteAtlas& atlas) {
    auto* c = static_cast<const BoxCollider*>(it.c);
    auto [lo, hi] = c->localBox();
    float sx = std::hypot(it.m.a, it.m.b), sy = std::hypot(it.m.c, it.m.d);
    if (!(sx > 0) || !(sy > 0)) return;
    // Gap and width in local units, the same on the screen at any scale.
    float gx = kFocusGap / sx, gy = kFocusGap / sy, wx = kFocusWidth / sx, wy = kFocusWidth / sy;
    float x0 = lo.x - gx - wx, x1 = hi.x + gx + wx, y0 = lo.y - gy - wy, y1 = hi.y + gy + wy;
    Region r = atlas.white();
    uint8_t col[4];
    premultiplied(kFocusColor, 1, col);
    quad(it.m, x0, y0, x1, y0 + wy, r, col, false);
    quad(it.m, x0, y1 - wy, x1, y1, r, col, false);
    quad(it.m, x0, y0 + wy, x0 + wx, y1 - wy, r, col, false);
    quad(it.m, x1 - wx, y0 + wy, x1, y1 - wy, r, col, false);
}

void DrawList::gather(const Object& o, uint32_t parent) {
    if (!o.activeInHierarchy() || o.isDestroyed()) return;
    const auto self = uint32_t(nodes_.size());
    Node n{&o, parent, 0, uint32_t(parts_.size()), 0, uint32_t(buttons_.size()), 0};
    for (auto& c : o.components()) {
        const Component* comp = c.get();
        switch (Component::Drawn k = comp->drawn()) {
            case Component::Drawn::Sprite:
            case Component::Drawn::Text:
            case Component::Drawn::Particles: parts_.push_back({comp, k, nullptr}); break;
            case Component::Drawn::Image: parts_.push_back({comp, k, o.get<Rect>()}); break;
            case Component::Drawn::Button: buttons_.push_back(static_cast<const Button*>(comp)); break;
            case Component::Drawn::Nothing: break;
        }
    }
    n.partEnd = uint32_t(parts_.size());
    n.buttonEnd = uint32_t(buttons_.size());
    nodes_.push_back(n);
    for (auto& ch : o.children()) gather(*ch, self);
    nodes_[self].end = uint32_t(nodes_.size());
}

void DrawList::retain(const Engine& e) {
    if (retained_ != 0 && retained_ == e.hierarchyVersion()) return;
    nodes_.clear();
    parts_.clear();
    buttons_.clear();
    for (auto& s : e.scenes())
        for (auto& r : s->roots()) gather(*r, kNoParent);
    retained_ = e.hierarchyVersion();
    worlds_.resize(nodes_.size());
    brightness_.resize(nodes_.size());
    // At most one item per drawable, and a focus ring.
    if (items_.size() < parts_.size() + 1) items_.resize(parts_.size() + 1);
}

namespace {
// `m`, scaled by `k` on screen about the point it puts its origin at.
Mat2D scaledAboutOrigin(const Mat2D& m, float k) {
    Vec2 p = m.apply({0, 0});
    return Mat2D::trs(p, 0, {k, k}) * Mat2D::trs(p * -1, 0, {1, 1}) * m;
}

// How far ahead the walks start loading what they will read.
constexpr size_t kAhead = 12;
// A drawable's fields, up to a sprite's size, span up to three cache lines.
void fetchComponent(const Component* c) {
    if (!c) return;
    // Addresses only (a smaller component ends before the last one).
    const auto p = reinterpret_cast<uintptr_t>(c);
    __builtin_prefetch(reinterpret_cast<const void*>(p));
    __builtin_prefetch(reinterpret_cast<const void*>(p + 48));
    __builtin_prefetch(reinterpret_cast<const void*>(p + sizeof(SpriteRenderer) - 1));
}
}  // namespace

void DrawList::collect(const Object* focus, const View& view) {
    const size_t count = nodes_.size();
    // The focused object's ring comes after everything of its subtree.
    size_t ringAt = ~size_t(0), ringFrom = 0, ringNode = 0;
    auto ring = [&] {
        int top = std::numeric_limits<int>::min();
        for (size_t i = ringFrom; i < itemCount_; ++i) top = std::max(top, items_[i].order);
        if (ringFrom == itemCount_) top = 0;
        items_[itemCount_++] = {top, 3, nodes_[ringNode].o->get<BoxCollider>(), worlds_[ringNode], 1};
        ringAt = ~size_t(0);
    };
    // The objects and components are all over the heap, and cold by the
    // time a frame is drawn: their loads are started a few nodes ahead.
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) {
            const Node& ahead = nodes_[i + kAhead];
            __builtin_prefetch(&ahead.o->localPosition);
            __builtin_prefetch(&ahead.o->localRotation);
            for (uint32_t k = ahead.firstPart; k < ahead.partEnd; ++k) fetchComponent(parts_[k].c);
        }
        if (i == ringAt) ring();
        const Node& n = nodes_[i];
        const Object& o = *n.o;
        Mat2D m;
        float bright;
        if (n.parent == kNoParent) {
            m = view.worldToScreen * o.localMatrix();
            bright = 1;
        } else {
            m = worlds_[n.parent] * o.localMatrix();
            bright = brightness_[n.parent];
        }
        for (uint32_t k = n.firstButton; k < n.buttonEnd; ++k)
            if (const Button* b = buttons_[k]; b->isHeld && b->enabled && b->interactable) {
                // Shrink about the button's own origin, and darken its subtree.
                m = scaledAboutOrigin(m, kHeldScale);
                bright *= kHeldBrightness;
                break;
            }
        if (&o == focus) {
            m = scaledAboutOrigin(m, kFocusScale);
            ringAt = n.end, ringFrom = itemCount_, ringNode = i;
        }
        worlds_[i] = m;
        brightness_[i] = bright;
        for (uint32_t k = n.firstPart; k < n.partEnd; ++k) {
            const Part& part = parts_[k];
            const Component* comp = part.c;
            if (!comp->enabled) continue;
            switch (part.kind) {
                case Component::Drawn::Sprite:
                case Component::Drawn::Image:
                    items_[itemCount_++] = {static_cast<const SpriteRenderer*>(comp)->sortingOrder, 0, comp, m,
                                            bright, part.rect};
                    break;
                case Component::Drawn::Text:
                    items_[itemCount_++] = {static_cast<const Text*>(comp)->sortingOrder, 1, comp, m, bright};
                    break;
                case Component::Drawn::Particles:
                    if (auto* ps = static_cast<const ParticleSystem*>(comp); !ps->particles.empty())
                        items_[itemCount_++] = {ps->sortingOrder, 2, comp, view.worldToScreen, 1};
                    break;
                default: break;
            }
        }
    }
    if (ringAt == count) ring();
}

bool DrawList::build(const Engine& e, SpriteAtlas& atlas, GlyphCache& glyphs, const FontSet& fonts,
                     const View& view) {
    vertices.clear();
    batches.clear();
    itemCount_ = 0;
    ++buildNo_;
    page_ = -1;
    devicePixels_ = view.devicePixelsPerUnit;
    // Snapping moves a sprite's edges by a pixel or two.
    const float reach = devicePixels_ > 0 ? 4 / devicePixels_ : 0;
    visible_[0] = view.visible[0] - reach, visible_[1] = view.visible[1] - reach;
    visible_[2] = view.visible[2] + reach, visible_[3] = view.visible[3] + reach;
    retain(e);
    collect(e.focused(), view);
    // By sorting order, then hierarchy order. The same orders as last time
    // give the same permutation.
    const size_t items = itemCount_;
    bool sameOrders = orders_.size() == items;
    for (size_t i = 0; sameOrders && i < items; ++i) sameOrders = orders_[i] == items_[i].order;
    if (!sameOrders) {
        orders_.resize(items);
        sorted_.resize(items);
        for (size_t i = 0; i < items; ++i) {
            orders_[i] = items_[i].order;
            sorted_[i] = uint32_t(i);
        }
        // Indices are unique: a plain sort keeps the hierarchy order and needs no buffer.
        std::sort(sorted_.begin(), sorted_.end(), [&](uint32_t a, uint32_t b) {
            return orders_[a] != orders_[b] ? orders_[a] < orders_[b] : a < b;
        });
    }
    bool ok = true;
    for (size_t j = 0; j < sorted_.size(); ++j) {
        if (j + kAhead < sorted_.size()) fetchComponent(items_[sorted_[j + kAhead]].c);
        const Item& it = items_[sorted_[j]];
        if (it.kind == 0)
            emitSprite(it, atlas);
        else if (it.kind == 1)
            ok = emitText(it, glyphs, fonts, view) && ok;
        else if (it.kind == 2)
            emitParticles(it, atlas);
        else
            emitRing(it, atlas);
    }
    std::erase_if(batches, [](const Batch& b) { return b.quadCount == 0; });
    // Texts not drawn this time may be gone: their address can come back.
    std::erase_if(laid_, [&](const auto& kv) { return kv.second.usedIn != buildNo_; });
    return ok;
}

}  // namespace engine::gl
