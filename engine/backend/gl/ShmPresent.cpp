/*
 * Copies a changed rectangle of a software-rendered GL framebuffer into an image shared with the X
 * server and has the server draw it on the window. create() checks renderer, display and visual
 * before it sets up the image; present() reads the pixels back, flips and reorders them into the
 * image and queues the put. State keeps the image from frame to frame, and putPending makes the
 * next frame wait until the server has finished with it.
 */
#ifndef __EMSCRIPTEN__
#include "engine/backend/gl/ShmPresent.h"

#include "engine/backend/gl/Gl.h"

#include <GLFW/glfw3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// From glfw3native.h, whose X11 part also wants the XRandR headers.
extern "C" Display* glfwGetX11Display(void);
extern "C" Window glfwGetX11Window(GLFWwindow* window);

#ifndef GL_BGRA_EXT
#define GL_BGRA_EXT 0x80E1
#endif

namespace engine::gl {

namespace {
// Xlib error handlers get no user pointer, so the result travels through this global; makeImage
// clears it just before the attach.
bool g_xFailed = false;
int noteXError(Display*, XErrorEvent*) {
    g_xFailed = true;
    return 0;
}

bool softwareGl() {
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r && (std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe") || std::strstr(r, "swrast"));
}

// Matches whole names in the space-separated list: a hit inside a longer name fails the neighbour
// test and the search goes on one character later.
bool hasExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name))
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}
}  // namespace

struct ShmPresent::State {
    Display* dpy = nullptr;
    Window win = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    int width = 0, height = 0;
    bool readsBgra = false;  // glReadPixels gives the window's byte order
    bool putPending = false;  // the server may still be reading the image
    std::vector<uint8_t> rows;

    // Ends the server's use before the memory goes: the XSync waits until the detach, and any put
    // queued ahead of it, is done, which is why putPending can be cleared.
    void dropImage() {
        if (!image) return;
        XShmDetach(dpy, &shm);
        XSync(dpy, False);
        XDestroyImage(image);  // leaves the shared data alone
        shmdt(shm.shmaddr);
        image = nullptr;
        putPending = false;
    }

    // Each failing path undoes its own steps and leaves image null, so create() can simply return.
    bool makeImage(int w, int h) {
        image = XShmCreateImage(dpy, visual, unsigned(depth), ZPixmap, nullptr, &shm, unsigned(w), unsigned(h));
        if (!image) return false;
        // Four bytes a pixel, blue first: what the copy below writes.
        if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        // Sized by the row length Xlib chose, not by w: at 1080x1920 that is 4320 * 1920 =
        // 8,294,400 bytes.
        shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(h), IPC_CREAT | 0600);
        if (shm.shmid < 0) {
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        shm.readOnly = False;
        bool ok = shm.shmaddr != reinterpret_cast<char*>(-1);
        if (ok) {
            // A server that cannot reach this memory (another host, another
            // namespace) refuses the attach: an X error, caught here.
            g_xFailed = false;
            // Xlib's default handler ends the process on an error. The attach is only queued, so
            // XSync must bring any error back before the old handler returns.
            XErrorHandler before = XSetErrorHandler(noteXError);
            ok = XShmAttach(dpy, &shm);
            XSync(dpy, False);
            XSetErrorHandler(before);
            ok = ok && !g_xFailed;
            if (!ok) shmdt(shm.shmaddr);
        }
        // Freed once both sides have let go of it.
        shmctl(shm.shmid, IPC_RMID, nullptr);
        if (!ok) {
            image->data = nullptr;
            XDestroyImage(image);
            image = nullptr;
            return false;
        }
        width = w, height = h;
        return true;
    }
};

std::unique_ptr<ShmPresent> ShmPresent::create(GLFWwindow* window) {
    if (!softwareGl()) return nullptr;
    Display* dpy = glfwGetX11Display();
    Window win = glfwGetX11Window(window);
    if (!dpy || !win) return nullptr;
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!XShmQueryVersion(dpy, &major, &minor, &pixmaps)) return nullptr;
    XWindowAttributes wa{};
    if (!XGetWindowAttributes(dpy, win, &wa) || !wa.visual) return nullptr;
    // With these masks in a little-endian pixel the bytes run blue, green, red, which is the order
    // present() writes.
    if ((wa.depth != 24 && wa.depth != 32) || wa.visual->red_mask != 0xff0000 || wa.visual->green_mask != 0xff00 ||
        wa.visual->blue_mask != 0xff)
        return nullptr;
    int w = 0, h = 0;
    glfwGetFramebufferSize(window, &w, &h);
    if (w <= 0 || h <= 0) return nullptr;
    auto s = std::make_unique<State>();
    s->dpy = dpy;
    s->win = win;
    s->visual = wa.visual;
    s->depth = wa.depth;
    s->readsBgra = hasExtension("GL_EXT_read_format_bgra");
    if (!s->makeImage(w, h)) return nullptr;
    s->gc = XCreateGC(dpy, win, 0, nullptr);
    if (!s->gc) {
        // State has no destructor of its own, so the image must be dropped by hand here.
        s->dropImage();
        return nullptr;
    }
    return std::unique_ptr<ShmPresent>(new ShmPresent(std::move(s)));
}

ShmPresent::ShmPresent(std::unique_ptr<State> s) : s_(std::move(s)) {}

ShmPresent::~ShmPresent() {
    s_->dropImage();
    if (s_->gc) XFreeGC(s_->dpy, s_->gc);
}

bool ShmPresent::present(int width, int height, int x0, int y0, int x1, int y1) {
    State& s = *s_;
    if (width <= 0 || height <= 0) return false;
    if (width != s.width || height != s.height) {
        s.dropImage();
        if (!s.makeImage(width, height)) return false;
    }
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, width), y1 = std::min(y1, height);
    // Nothing to show counts as success, so the caller does not swap.
    if (x1 <= x0 || y1 <= y0) return true;
    const int w = x1 - x0, h = y1 - y0;
    s.rows.resize(size_t(w) * size_t(h) * 4);
    // With four-byte pixels an alignment of 4 adds no padding, so row r starts at r * w * 4 in
    // rows.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(x0, y0, w, h, s.readsBgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, s.rows.data());
    if (glGetError() != GL_NO_ERROR) {
        // A refused BGRA read is repeated as RGBA, and the flag stays off so that later frames ask
        // for RGBA at once.
        if (!s.readsBgra) return false;
        s.readsBgra = false;
        glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, s.rows.data());
        if (glGetError() != GL_NO_ERROR) return false;
    }
    // The last put must be done with the image before it is written again.
    if (s.putPending) XSync(s.dpy, False);
    // In a 32-bit visual the fourth byte is alpha and is forced to 0xff; at depth 24 it is unused,
    // so whole BGRA rows can be copied.
    const bool opaque = s.depth == 32;
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = &s.rows[size_t(r) * size_t(w) * 4];
        // GL rows count from the bottom, the window's from the top.
        auto* dst = reinterpret_cast<uint8_t*>(s.image->data) + size_t(height - 1 - (y0 + r)) * size_t(s.image->bytes_per_line) +
                    size_t(x0) * 4;
        if (s.readsBgra && !opaque) {
            std::memcpy(dst, src, size_t(w) * 4);
            continue;
        }
        for (int i = 0; i < w; ++i, src += 4, dst += 4) {
            dst[0] = s.readsBgra ? src[0] : src[2];
            dst[1] = src[1];
            dst[2] = s.readsBgra ? src[2] : src[0];
            dst[3] = 0xff;
        }
    }
    // Window row of the rectangle's top edge. For height 1920, y0 100 and y1 300 it is 1620, and
    // the loop above filled image rows 1819 up to 1620.
    const int top = height - y1;
    XShmPutImage(s.dpy, s.win, s.gc, s.image, x0, top, x0, top, unsigned(w), unsigned(h), False);
    XFlush(s.dpy);
    s.putPending = true;
    return true;
}

}  // namespace engine::gl
#endif
