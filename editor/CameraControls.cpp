/*
 * Turns finger movement into camera movement, then limits where the camera may stand. The start
 * step derives the limits from the map's size, its corners and the view's half extents. Each frame
 * applies the drag first and clamps second, so the limits act on the dragged position.
 */
#include "editor/CameraControls.h"

using engine::Object;

namespace {

float clampTo(float v, float lo, float hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

}  // namespace

void CameraControls::created() { object().tag = "MainCamera"; }

void CameraControls::started() {
    Object& o = object();
    // 1.
    if (!(defaultPosition == engine::Vec3{0, 0, 0}))
        o.setPosition({defaultPosition.x, defaultPosition.y, o.position().z});
    // 2, 3.
    mapX = bounds.size.x;
    mapY = bounds.size.y;
    // Must follow the two reads above: it replaces the box, so the size comes from the old one and
    // the centre from the corners.
    bounds = Bounds::fromCorners({sizeX.x, sizeX.y, 0}, {sizeY.x, sizeY.y, 0});
    const float cx = bounds.center.x, cy = bounds.center.y;
    // 4.
    engine::Camera* main = engine().mainCamera();
    if (!main) throw engine::Missing("no main camera");
    vertExtent = main->orthographicSize;
    horzExtent = vertExtent * engine().screenWidth() / engine().screenHeight();
    // 5.
    minX = horzExtent - mapX / 2 + cx;
    // A map 30 wide centred on 0 with a half view of 8 gives x from -7 to 7.
    maxX = mapX / 2 + cx - horzExtent;
    minY = vertExtent - mapY / 2 + cy;
    maxY = mapY / 2 + cy - vertExtent;
    lastTouch_ = engine().pointer().screen;
}

void CameraControls::DragCam() {
    const engine::Pointer& p = engine().pointer();
    const engine::Vec2 last = lastTouch_;
    // Stored before the early return, so movement skipped there isn't added to a later drag.
    lastTouch_ = p.screen;
    if (engine().touchCount() == 0 || p.phase != engine::Pointer::Phase::Moved) return;
    const engine::Vec2 d = p.screen - last;
    touchPos = {d.x, d.y, 0};
    switch (dragAxes) {
        case DragAxes::XY: moveDir = {d.x, d.y, 0}; break;
        case DragAxes::X: moveDir = {d.x, 0, 0}; break;
        case DragAxes::y: moveDir = {0, d.y, 0}; break;
    }
    Object& o = object();
    o.setPosition(o.position() - moveDir * dragSpeed * engine().deltaTime());
}

void CameraControls::frame() {
    DragCam();
    Object& o = object();
    const engine::Vec3 at = o.position();
    o.setPosition({clampTo(at.x, minX, maxX), clampTo(at.y, minY, maxY), at.z});
}
