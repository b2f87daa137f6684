#pragma once
// An orthographic camera panned by dragging one finger, kept inside a map
// rectangle. It makes its object the main camera; the limits of its position
// follow from the map and the visible extent, computed once at start.
#include "engine/Engine.h"

enum class DragAxes { XY = 0, X = 1, y = 2 };

// An axis-aligned box by its centre and size.
struct Bounds {
    engine::Vec3 center{0, 0, 0};
    engine::Vec3 size{0, 0, 0};
    static Bounds fromCorners(engine::Vec3 lo, engine::Vec3 hi) {
        return {(lo + hi) * 0.5f, hi - lo};
    }
};

class CameraControls : public engine::Behaviour<CameraControls> {
public:
    float dragSpeed = 10;
    engine::Vec2 sizeX{-15, -10};  // lower-left corner of the map
    engine::Vec2 sizeY{15, 10};    // upper-right corner of the map
    DragAxes dragAxes = DragAxes::XY;
    Bounds bounds;                 // the map's size is read from it at start
    engine::Vec3 defaultPosition{0, 0, 0};  // (0, 0, 0): none

    engine::Vec3 touchPos{0, 0, 0};
    engine::Vec3 moveDir{0, 0, 0};
    float mapX = 0, mapY = 0;
    float vertExtent = 0, horzExtent = 0;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;

    void created() override;
    void started() override;
    void frame() override;
    // Moves the camera against the finger's movement since the last frame.
    void DragCam();

private:
    engine::Vec2 lastTouch_{0, 0};
};
