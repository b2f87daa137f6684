#include "engine/backend/gl/GlRenderer.h"

#include "engine/Services.h"
#include "engine/backend/gl/Gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace engine::gl {

namespace {

const char* kVertex = R"(
attribute vec2 a_pos;
attribute vec2 a_uv;
attribute vec4 a_col;
attribute float a_glyph;
uniform vec2 u_scale;
uniform vec2 u_shift;
varying vec2 v_uv;
varying vec4 v_col;
varying float v_glyph;
void main() {
    v_uv = a_uv;
    v_col = a_col;
    v_glyph = a_glyph;
    gl_Position = vec4(a_pos * u_scale + u_shift, 0.0, 1.0);
}
)";

const char* kFragment = R"(
precision mediump float;
uniform sampler2D u_sprites;
uniform sampler2D u_glyphs;
varying vec2 v_uv;
varying vec4 v_col;
varying float v_glyph;
void main() {
    vec4 s = texture2D(u_sprites, v_uv);
    float g = texture2D(u_glyphs, v_uv).a;
    gl_FragColor = mix(s, vec4(g), v_glyph) * v_col;
}
)";

GLuint compile(GLenum kind, const char* src) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char buf[1024] = {};
        glGetShaderInfoLog(s, sizeof buf - 1, nullptr, buf);
        throw std::runtime_error(std::string("shader: ") + buf);
    }
    return s;
}

}  // namespace

GlRenderer::GlRenderer(AssetLoader& assets, Log* log) : log_(log), fonts_(loadFonts(assets, log)) {
    GLuint vs = compile(GL_VERTEX_SHADER, kVertex), fs = compile(GL_FRAGMENT_SHADER, kFragment);
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) throw std::runtime_error("shader program does not link");
    uScale_ = glGetUniformLocation(program_, "u_scale");
    uShift_ = glGetUniformLocation(program_, "u_shift");
    uSprites_ = glGetUniformLocation(program_, "u_sprites");
    uGlyphs_ = glGetUniformLocation(program_, "u_glyphs");
    aPos_ = glGetAttribLocation(program_, "a_pos");
    aUv_ = glGetAttribLocation(program_, "a_uv");
    aCol_ = glGetAttribLocation(program_, "a_col");
    aGlyph_ = glGetAttribLocation(program_, "a_glyph");

    std::vector<uint16_t> idx(kIndexedQuads * 6);
    for (uint32_t q = 0; q < kIndexedQuads; ++q) {
        uint16_t b = uint16_t(q * 4);
        uint16_t* p = &idx[q * 6];
        p[0] = b, p[1] = uint16_t(b + 1), p[2] = uint16_t(b + 2);
        p[3] = uint16_t(b + 2), p[4] = uint16_t(b + 3), p[5] = b;
    }
    glGenBuffers(1, &ibo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(idx.size() * 2), idx.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &vbo_);
}

GlRenderer::~GlRenderer() {
    for (auto& t : pageTex_)
        if (t.id) glDeleteTextures(1, &t.id);
    if (glyphTex_.id) glDeleteTextures(1, &glyphTex_.id);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (ibo_) glDeleteBuffers(1, &ibo_);
    if (program_) glDeleteProgram(program_);
}

bool GlRenderer::prepare(const Engine& e, const Letterbox& lb, double tolerance) {
    lb_ = lb;
    // What was drawn last becomes the frame to compare with: the lists trade
    // storage instead of copying (the build starts its own afresh).
    if (drawnLatest_) {
        last_.swap(list_.vertices);
        lastBatches_.swap(list_.batches);
        drawnLatest_ = false;
    }
    View view = View::of(e, lb.scale);
    // The framebuffer, two pixels around it for filtering.
    const float ky = float(lb.fbHeight) / lb.logical.y, pad = 2 / std::min(lb.scale, ky);
    view.visible[0] = -lb.offsetX / lb.scale - pad, view.visible[2] = (float(lb.fbWidth) - lb.offsetX) / lb.scale + pad;
    view.visible[1] = -pad, view.visible[3] = float(lb.fbHeight) / ky + pad;
    if (!list_.build(e, atlas_, glyphs_, fonts_, view)) {
        // The glyph page is full of sizes no longer drawn: start it afresh.
        glyphs_.reset();
        list_.build(e, atlas_, glyphs_, fonts_, view);
    }
    bool sameSize = drawnOnce_ && lb.fbWidth == lastLb_.fbWidth && lb.fbHeight == lastLb_.fbHeight &&
                    lb.logical == lastLb_.logical && lb.view == lastLb_.view;
    movedOutOfView_ = false;
    shift_ = sameSize ? moved(lb) : -1;
    bool same = shift_ == 0 || (shift_ > 0 && shift_ < tolerance);
    partial_ = !same && sameSize && keepsPicture_ && changedArea(damage_);
    return !same;
}

double GlRenderer::moved(const Letterbox& lb) {
    const auto& now = list_.vertices;
    if (now.size() != last_.size() || list_.batches.size() != lastBatches_.size()) return -1;
    for (size_t i = 0; i < lastBatches_.size(); ++i) {
        const Batch &a = list_.batches[i], &b = lastBatches_[i];
        if (a.spritePage != b.spritePage || a.firstQuad != b.firstQuad || a.quadCount != b.quadCount) return -1;
    }
    if (now.empty() || std::memcmp(now.data(), last_.data(), now.size() * sizeof(Vertex)) == 0) return 0;
    // Texture coordinates, colours and kinds alike: only positions moved.
    // A quad out of the framebuffer before and after (two pixels around it
    // for filtering) changed nothing that shows.
    constexpr size_t kRest = sizeof(Vertex) - offsetof(Vertex, u);
    const float sx = lb.scale, sy = float(lb.fbHeight) / lb.logical.y;
    const float x0 = (-lb.offsetX - 2) / sx, x1 = (float(lb.fbWidth) - lb.offsetX + 2) / sx;
    const float y0 = -2 / sy, y1 = (float(lb.fbHeight) + 2) / sy;
    auto outside = [&](const Vertex* q) {
        float lx = q[0].x, hx = q[0].x, ly = q[0].y, hy = q[0].y;
        for (int k = 1; k < 4; ++k) {
            lx = std::min(lx, q[k].x), hx = std::max(hx, q[k].x);
            ly = std::min(ly, q[k].y), hy = std::max(hy, q[k].y);
        }
        return hx < x0 || lx > x1 || hy < y0 || ly > y1;
    };
    float most = 0;
    movedOutOfView_ = false;
    for (size_t q = 0; q < now.size(); q += 4) {
        const Vertex *a = &now[q], *b = &last_[q];
        if (std::memcmp(a, b, 4 * sizeof(Vertex)) == 0) continue;
        if (outside(a) && outside(b)) {
            movedOutOfView_ = true;  // whatever changed of it
            continue;
        }
        float quad = 0;
        for (int k = 0; k < 4; ++k) {
            if (std::memcmp(&a[k].u, &b[k].u, kRest) != 0) return -1;
            quad = std::max({quad, std::abs(a[k].x - b[k].x) * sx, std::abs(a[k].y - b[k].y) * sy});
        }
        if (!(quad > 0)) return -1;  // NaN positions count as changed
        most = std::max(most, quad);
    }
    return double(most);
}

bool GlRenderer::changedArea(float out[4]) {
    // A texture page that was started afresh moves what its quads sample.
    // (Pages that only grew keep every region already drawn.)
    const auto& pages = atlas_.pages();
    for (size_t i = 0; i < pages.size(); ++i)
        if (i < pageTex_.size() && pageTex_[i].id && pageTex_[i].version != pages[i]->version) return false;
    if (glyphTex_.id && glyphTex_.version != glyphs_.page().version) return false;
    // The quads alike at the start and at the end of both frames, with their
    // pages, draw alike in the same order; the ones between cover what changed.
    const auto& now = list_.vertices;
    const size_t nNow = now.size() / 4, nLast = last_.size() / 4;
    auto page = [](const std::vector<Batch>& batches, size_t q) {
        for (const Batch& b : batches)
            if (q >= b.firstQuad && q < size_t(b.firstQuad) + b.quadCount) return b.spritePage;
        return -1;
    };
    auto same = [&](size_t a, size_t b) {
        return std::memcmp(&now[a * 4], &last_[b * 4], 4 * sizeof(Vertex)) == 0 &&
               page(list_.batches, a) == page(lastBatches_, b);
    };
    size_t head = 0;
    while (head < nNow && head < nLast && same(head, head)) ++head;
    size_t tail = 0;
    while (tail < nNow - head && tail < nLast - head && same(nNow - 1 - tail, nLast - 1 - tail)) ++tail;
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    auto cover = [&](const std::vector<Vertex>& v, size_t from, size_t to) {
        for (size_t i = from * 4; i < to * 4; ++i) {
            x0 = std::min(x0, v[i].x), y0 = std::min(y0, v[i].y);
            x1 = std::max(x1, v[i].x), y1 = std::max(y1, v[i].y);
        }
    };
    // Between them, quads alike in both frames in the same order (a quad
    // added, removed or changed in between shifts the rest) draw alike too:
    // only the others cover what changed. Matched greedily, a few quads
    // ahead; past a budget of comparisons the rest is covered whole.
    size_t i = head, j = head, budget = 4 * (nNow + nLast) + 64;
    const size_t iEnd = nNow - tail, jEnd = nLast - tail;
    auto alike = [&](size_t a, size_t b) {
        if (budget > 0) --budget;
        return same(a, b);
    };
    constexpr size_t kAhead = 8;
    while (i < iEnd && j < jEnd && budget > 0) {
        if (alike(i, j)) {
            ++i, ++j;
            continue;
        }
        size_t di = 1, dj = 1;  // neither found again: both changed
        for (size_t d = 1; d <= kAhead; ++d) {
            if (i + d < iEnd && alike(i + d, j)) {
                di = d, dj = 0;  // added in this frame
                break;
            }
            if (j + d < jEnd && alike(i, j + d)) {
                di = 0, dj = d;  // gone since the last
                break;
            }
            if (i + d < iEnd && j + d < jEnd && alike(i + d, j + d)) {
                di = dj = d;  // changed
                break;
            }
        }
        di = std::min(di, iEnd - i), dj = std::min(dj, jEnd - j);
        cover(now, i, i + di);
        cover(last_, j, j + dj);
        i += di, j += dj;
    }
    cover(now, i, iEnd);
    cover(last_, j, jEnd);
    if (x1 < x0) return false;
    out[0] = x0, out[1] = y0, out[2] = x1, out[3] = y1;
    return true;
}

void GlRenderer::upload(Page& p, Tex& t, bool alpha) {
    GLenum fmt = alpha ? GL_ALPHA : GL_RGBA;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!t.id) {
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glBindTexture(GL_TEXTURE_2D, t.id);
    }
    if (t.version != p.version) {
#ifdef __EMSCRIPTEN__
        // WebGL fills a texture made without pixels with zeros: send only the
        // rows the page stores, the rest of it reads as zeros anyway.
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(fmt), p.width, p.height, 0, fmt, GL_UNSIGNED_BYTE, nullptr);
        if (p.zeroedRows() > 0)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, p.width, p.zeroedRows(), fmt, GL_UNSIGNED_BYTE, p.rgba.data());
#else
        p.prepareAll();
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(fmt), p.width, p.height, 0, fmt, GL_UNSIGNED_BYTE, p.rgba.data());
#endif
        t.version = p.version;
    } else if (p.dirty()) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, p.dirtyY0, p.width, p.dirtyY1 - p.dirtyY0, fmt, GL_UNSIGNED_BYTE,
                        &p.rgba[size_t(p.dirtyY0) * size_t(p.width) * size_t(p.channels)]);
    }
    p.clearDirty();
}

void GlRenderer::draw() {
    const Letterbox& lb = lb_;
    glViewport(0, 0, lb.fbWidth, lb.fbHeight);
    // The part of the framebuffer painted: all of it, or the changed area
    // widened by two pixels for filtering, in framebuffer pixels.
    int px0 = 0, py0 = 0, px1 = lb.fbWidth, py1 = lb.fbHeight;
    if (partial_) {
        const float sy = float(lb.fbHeight) / lb.logical.y;
        px0 = std::max(0, int(std::floor(lb.offsetX + damage_[0] * lb.scale)) - 2);
        px1 = std::min(lb.fbWidth, int(std::ceil(lb.offsetX + damage_[2] * lb.scale)) + 2);
        py0 = std::max(0, int(std::floor(damage_[1] * sy)) - 2);
        py1 = std::min(lb.fbHeight, int(std::ceil(damage_[3] * sy)) + 2);
        if (px1 <= px0 || py1 <= py0) px0 = py0 = px1 = py1 = 0;
    }
    painted_[0] = px0, painted_[1] = py0, painted_[2] = px1, painted_[3] = py1;
    glEnable(GL_SCISSOR_TEST);
    glScissor(px0, py0, px1 - px0, py1 - py0);
    glClearColor(kBars.r, kBars.g, kBars.b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const int vx0 = std::max(px0, lb.viewportX), vx1 = std::min(px1, lb.viewportX + lb.viewportWidth);
    if (vx1 > vx0) {
        glScissor(vx0, py0, vx1 - vx0, py1 - py0);
        glClearColor(kBackground.r, kBackground.g, kBackground.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glScissor(px0, py0, px1 - px0, py1 - py0);
    stats_.paintedShare = double(px1 - px0) * double(py1 - py0) / (double(lb.fbWidth) * double(lb.fbHeight));
    if (partial_) ++stats_.partialFrames;
    // The view spans the framebuffer; the logical screen starts offsetX
    // pixels from its left edge.

    auto& pages = atlas_.pages();
    if (pageTex_.size() < pages.size()) pageTex_.resize(pages.size());
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i]->dirty() || pageTex_[i].version != pages[i]->version) {
            glActiveTexture(GL_TEXTURE0);
            upload(*pages[i], pageTex_[i], false);
        }
    glActiveTexture(GL_TEXTURE1);
    upload(glyphs_.page(), glyphTex_, true);

    glUseProgram(program_);
    const float sx = 2.0f * lb.scale / float(lb.fbWidth), sy = 2.0f / lb.logical.y;
    glUniform2f(uScale_, sx, sy);
    glUniform2f(uShift_, lb.offsetX / lb.scale * sx - 1.0f, -1.0f);
    glUniform1i(uSprites_, 0);
    glUniform1i(uGlyphs_, 1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);

    // Quads wholly outside the painted area (all of the framebuffer, or the
    // part that changed) leave no pixel in it: only the rest is sent.
    const std::vector<Vertex>* drawn = &list_.vertices;
    const std::vector<Batch>* drawnBatches = &list_.batches;
    {
        const float ky = float(lb.fbHeight) / lb.logical.y, pad = 2 / std::min(lb.scale, ky);
        const float lx0 = (float(px0) - lb.offsetX) / lb.scale - pad, lx1 = (float(px1) - lb.offsetX) / lb.scale + pad;
        const float ly0 = float(py0) / ky - pad, ly1 = float(py1) / ky + pad;
        const auto& all = list_.vertices;
        const size_t n = all.size() / 4;
        reaches_.resize(n);
        size_t kept = 0;
        for (size_t q = 0; q < n; ++q) {
            const Vertex* p = &all[q * 4];
            float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
            for (int k = 1; k < 4; ++k) {
                x0 = std::min(x0, p[k].x), x1 = std::max(x1, p[k].x);
                y0 = std::min(y0, p[k].y), y1 = std::max(y1, p[k].y);
            }
            reaches_[q] = !(x1 < lx0 || x0 > lx1 || y1 < ly0 || y0 > ly1);
            kept += reaches_[q];
        }
        if (kept < n) {
            culled_.clear();
            culledBatches_.clear();
            for (const Batch& b : list_.batches) {
                Batch part{b.spritePage, uint32_t(culled_.size() / 4), 0};
                for (size_t q = b.firstQuad; q < size_t(b.firstQuad) + b.quadCount; ++q) {
                    if (!reaches_[q]) continue;
                    culled_.insert(culled_.end(), &all[q * 4], &all[q * 4] + 4);
                    ++part.quadCount;
                }
                if (part.quadCount) culledBatches_.push_back(part);
            }
            drawn = &culled_;
            drawnBatches = &culledBatches_;
        }
    }
    const auto& v = *drawn;
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = v.size() * sizeof(Vertex);
    if (bytes > vboBytes_) {
        vboBytes_ = std::max(bytes, size_t(64 * 1024));
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboBytes_), nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), v.data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glEnableVertexAttribArray(GLuint(aPos_));
    glEnableVertexAttribArray(GLuint(aUv_));
    glEnableVertexAttribArray(GLuint(aCol_));
    glEnableVertexAttribArray(GLuint(aGlyph_));
    drawBatches(*drawnBatches, v.size() / 4);
    glDisable(GL_SCISSOR_TEST);
    stats_.quads = list_.quadCount();
    stats_.sentQuads = drawn->size() / 4;
    ++stats_.frames;
    drawnLatest_ = true;  // list_ is now the last drawn frame
    lastLb_ = lb;
    drawnOnce_ = true;
    partial_ = false;
}

void GlRenderer::drawBatches(const std::vector<Batch>& batches, size_t quads) {
    stats_.drawCalls = 0;
    // Indices are 16-bit, one run of them for the first kIndexedQuads quads.
    // A frame within it points the attributes at its vertices once, and each
    // batch draws from its place in the indices; a larger one points them
    // at each batch's vertices and draws from the first index.
    const bool once = quads <= kIndexedQuads;
    auto point = [&](size_t firstQuad) {
        size_t base = firstQuad * 4 * sizeof(Vertex);
        auto at = [&](size_t off) { return reinterpret_cast<const void*>(base + off); };
        glVertexAttribPointer(GLuint(aPos_), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, x)));
        glVertexAttribPointer(GLuint(aUv_), 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, u)));
        glVertexAttribPointer(GLuint(aCol_), 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(offsetof(Vertex, r)));
        glVertexAttribPointer(GLuint(aGlyph_), 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, glyph)));
    };
    if (once) point(0);
    glActiveTexture(GL_TEXTURE0);
    uint32_t bound = ~0u;
    for (auto& b : batches) {
        uint32_t tex = size_t(b.spritePage) < pageTex_.size() ? pageTex_[size_t(b.spritePage)].id : 0;
        if (tex != bound) glBindTexture(GL_TEXTURE_2D, tex);
        bound = tex;
        size_t first = 0;
        if (once)
            first = size_t(b.firstQuad) * 6 * sizeof(uint16_t);
        else
            point(b.firstQuad);
        glDrawElements(GL_TRIANGLES, GLsizei(b.quadCount * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const void*>(first));
        ++stats_.drawCalls;
    }
}

Pixels GlRenderer::readPixels() const {
    Pixels px;
    px.width = lb_.fbWidth;
    px.height = lb_.fbHeight;
    px.rgba.resize(size_t(px.width) * size_t(px.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, px.width, px.height, GL_RGBA, GL_UNSIGNED_BYTE, px.rgba.data());
    // GL rows start at the bottom.
    size_t row = size_t(px.width) * 4;
    std::vector<uint8_t> tmp(row);
    for (int y = 0; y < px.height / 2; ++y) {
        uint8_t* a = &px.rgba[size_t(y) * row];
        uint8_t* b = &px.rgba[size_t(px.height - 1 - y) * row];
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return px;
}

}  // namespace engine::gl
