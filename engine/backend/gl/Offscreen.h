#pragma once
// Desktop only: a GL ES 2 context without a window (EGL, surfaceless) that
// draws into a framebuffer object, for tests and benchmarks.
#include <memory>

namespace engine::gl {

class OffscreenContext {
public:
    // nullptr when EGL has no surfaceless ES 2 context here.
    static std::unique_ptr<OffscreenContext> create(int width, int height);
    ~OffscreenContext();
    int width() const { return width_; }
    int height() const { return height_; }

private:
    OffscreenContext() = default;
    int width_ = 0, height_ = 0;
    void* display_ = nullptr;
    void* context_ = nullptr;
    unsigned fbo_ = 0, tex_ = 0;
};

}  // namespace engine::gl
