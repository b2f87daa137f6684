/*
 * Makes a GL ES 2 context current on a surfaceless EGL display and gives it a texture-backed
 * framebuffer object to draw into. create() leaves both current and bound, so the caller can draw
 * at once.
 */
#ifndef __EMSCRIPTEN__
#include "engine/backend/gl/Offscreen.h"

#include "engine/backend/gl/Gl.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace engine::gl {

std::unique_ptr<OffscreenContext> OffscreenContext::create(int w, int h) {
    auto getDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getDisplay) return nullptr;
    EGLDisplay d = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) return nullptr;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext ctx = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
    // No surface is attached, so the default framebuffer can't be drawn to; the GL calls below
    // need this context current.
    if (ctx == EGL_NO_CONTEXT || !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
        if (ctx != EGL_NO_CONTEXT) eglDestroyContext(d, ctx);
        eglTerminate(d);
        return nullptr;
    }
    // From here the object owns the handles: the early return for an incomplete framebuffer cleans
    // up through the destructor.
    std::unique_ptr<OffscreenContext> c(new OffscreenContext());
    c->width_ = w;
    c->height_ = h;
    c->display_ = d;
    c->context_ = ctx;
    glGenTextures(1, &c->tex_);
    glBindTexture(GL_TEXTURE_2D, c->tex_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &c->fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, c->fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, c->tex_, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return nullptr;
    return c;
}

OffscreenContext::~OffscreenContext() {
    // GL names belong to the current context, so this one must still be current when the object is
    // destroyed.
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (tex_) glDeleteTextures(1, &tex_);
    auto d = static_cast<EGLDisplay>(display_);
    // Released first, since EGL puts off destroying a context while it is current.
    eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(d, static_cast<EGLContext>(context_));
}

}  // namespace engine::gl
#endif
