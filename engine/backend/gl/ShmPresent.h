#pragma once
// Shows a software-rendered window's frames through X shared memory, only
// where they changed. With a software GL (llvmpipe under Xvfb, say) a swap
// sends the whole window over the X socket, and this EGL offers no partial
// swap: a pulsing label at 1080x1920 would send 8 MB a frame. Here the painted
// rectangle is read back from the (preserved) back buffer into a shared image
// and put on the window; nothing is swapped. Native X11 only.
#include <memory>

struct GLFWwindow;

namespace engine::gl {

class ShmPresent {
public:
    // Null when the window is not on X11, the GL renders in hardware, the X
    // server has no usable MIT-SHM, or the window's visual is not 24-bit
    // true colour: the caller swaps as usual. Needs the window's context current.
    static std::unique_ptr<ShmPresent> create(GLFWwindow* window);
    ~ShmPresent();
    ShmPresent(const ShmPresent&) = delete;
    ShmPresent& operator=(const ShmPresent&) = delete;

    // Puts the framebuffer's rectangle [x0, x1) x [y0, y1) (GL pixels, from
    // the bottom) of a `width` x `height` framebuffer on the window. False
    // when it could not (the caller swaps instead).
    bool present(int width, int height, int x0, int y0, int x1, int y1);

    struct State;

private:
    explicit ShmPresent(std::unique_ptr<State> s);
    std::unique_ptr<State> s_;
};

}  // namespace engine::gl
