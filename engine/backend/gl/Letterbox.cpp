/*
 * Derives scale, side bars and logical size from a framebuffer's size, and maps window pixels back
 * through the same scale and offset.
 */
#include "engine/backend/gl/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace engine::gl {

Letterbox Letterbox::fit(int w, int h) {
    Letterbox lb;
    // A zero or negative size counts as 1, so scale stays above zero for the divisions here and in
    // toLogical().
    w = std::max(w, 1);
    h = std::max(h, 1);
    lb.fbWidth = w;
    lb.fbHeight = h;
    constexpr float kW = 1080, kH = 1920;
    if (float(w) * kH > float(h) * kW) {
        // Wider than 9:16: full height, bars at the sides.
        lb.scale = float(h) / kH;
        lb.logical = {kW, kH};
        // At 1920x1080 the scale is 0.5625: 607.5 rounds to 608 and viewportX becomes 656.
        lb.viewportWidth = std::max(1, int(std::lround(kW * lb.scale)));
        lb.viewportX = (w - lb.viewportWidth) / 2;
    } else {
        lb.scale = float(w) / kW;
        lb.logical = {kW, std::max(kH, float(h) / lb.scale)};
        lb.viewportWidth = w;
        lb.viewportX = 0;
    }
    lb.offsetX = float(lb.viewportX);
    lb.view = {float(w) / lb.scale, lb.logical.y};
    return lb;
}

Vec2 Letterbox::toLogical(float x, float y) const {
    return {(x - offsetX) / scale, (float(fbHeight) - y) / scale};
}

}  // namespace engine::gl
