#pragma once
// Fitting the logical portrait screen (1080 wide, at least 1920 tall) into a
// framebuffer: a taller window gets a taller logical screen; a window wider
// than 9:16 shows the screen at full height in the middle, and the view (the
// whole window) reaches out left and right of it. What a scene draws there
// shows; elsewhere the sides keep the bar colour.
#include "engine/Math.h"

namespace engine::gl {

struct Letterbox {
    int fbWidth = 1080, fbHeight = 1920;  // framebuffer pixels
    Vec2 logical{1080, 1920};             // logical screen size
    Vec2 view{1080, 1920};                // the whole framebuffer in logical units
    float scale = 1;                      // framebuffer pixels per logical unit
    float offsetX = 0;                    // left bar width in framebuffer pixels
    int viewportX = 0, viewportWidth = 1080;

    static Letterbox fit(int fbWidth, int fbHeight);
    // Framebuffer pixel (origin top-left, as windows report pointers) to
    // logical screen units (origin bottom-left).
    Vec2 toLogical(float fbX, float fbY) const;
};

}  // namespace engine::gl
