#include "engine/backend/gl/App.h"

#include "engine/Prefs.h"
#include "engine/ThreadJobs.h"
#include "engine/backend/gl/Audio.h"
#include "engine/backend/gl/Gl.h"
#include "engine/backend/gl/FramePacer.h"
#include "engine/backend/gl/GlRenderer.h"
#include "engine/backend/gl/Services.h"
#include "engine/backend/gl/ShmPresent.h"
#include "engine/backend/gl/TestScene.h"
#include "engine/backend/headless/Headless.h"

#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string_view>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>
#else
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_EGL
#include <GLFW/glfw3native.h>
#endif

namespace engine::gl {

bool writePng(const std::string& path, const Pixels& px) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) return false;
    struct Sink {
        std::FILE* file;
        bool good = true;
    } sink{out};
    auto write = [](void* ctx, void* data, int size) {
        auto* k = static_cast<Sink*>(ctx);
        if (k->good && std::fwrite(data, 1, size_t(size), k->file) != size_t(size)) k->good = false;
    };
    int ok = stbi_write_png_to_func(write, &sink, px.width, px.height, 4, px.rgba.data(), px.width * 4);
    const bool closed = std::fclose(out) == 0;
    return ok && sink.good && closed;
}

namespace {

double monotonicNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Start-up stages for the benchmark: with the program's timing variable set
// (desktop) printed as "stage-monotonic-ns NAME NS"; in the browser
// performance marks named markPrefix + NAME.
struct Timing {
    bool on = false;
    std::string markPrefix;
};
Timing timing;

void startTiming(const AppIdentity& id) {
    timing.on = !id.timingVariable.empty() && std::getenv(id.timingVariable.c_str()) != nullptr;
    timing.markPrefix = id.markPrefix;
}

void mark(const char* stage) {
#ifndef __EMSCRIPTEN__
    if (!timing.on) return;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::printf("stage-monotonic-ns %s %lld\n", stage, (long long)ts.tv_sec * 1000000000LL + (long long)ts.tv_nsec);
    std::fflush(stdout);
#else
    EM_ASM({ if (self.performance && performance.mark) performance.mark(UTF8ToString($0) + UTF8ToString($1)); },
           timing.markPrefix.c_str(), stage);
#endif
}

#ifdef __EMSCRIPTEN__
// The browser hands a page one move event per animation frame; the samples
// the device reported in between ride on the pointermove as its coalesced
// events. The listener keeps those of the primary pointer's last move, in
// CSS pixels from the canvas corner; the touch and mouse callbacks that
// follow take them (pointermove comes first for the same move).
EM_JS(void, installCoalescedSamples, (const char* canvasSelector), {
    var canvas = document.querySelector(UTF8ToString(canvasSelector));
    var kept = Module.coalescedSamples = { type: "", xy: [] };
    window.addEventListener("pointermove", function (e) {
        if (!e.isPrimary) return;
        kept.xy.length = 0;
        kept.type = e.pointerType;
        if (!canvas || !e.getCoalescedEvents) return;
        var r = canvas.getBoundingClientRect(), list = e.getCoalescedEvents();
        for (var i = 0; i < list.length; i++) kept.xy.push(list[i].clientX - r.left, list[i].clientY - r.top);
    }, { capture: true, passive: true });
});

// Takes the kept samples of one pointer type (up to `max` x,y pairs); the
// count of pairs written.
EM_JS(int, takeCoalescedSamples, (const char* type, double* out, int max), {
    var kept = Module.coalescedSamples;
    if (!kept) return 0;
    var n = 0;
    if (kept.type === UTF8ToString(type))
        for (; n < max && 2 * n + 1 < kept.xy.length; n++) {
            HEAPF64[(out >> 3) + 2 * n] = kept.xy[2 * n];
            HEAPF64[(out >> 3) + 2 * n + 1] = kept.xy[2 * n + 1];
        }
    kept.xy.length = 0;
    return n;
});
#endif

class App {
public:
    explicit App(const AppConfig& cfg)
        : cfg_(cfg),
#ifdef __EMSCRIPTEN__
          assets_(cfg.assets.empty() ? "/assets" : cfg.assets),
#else
          assets_(cfg.assets.empty() ? "assets" : cfg.assets),
#endif
          random_(cfg.seed ? *cfg.seed : uint32_t(std::random_device{}())),
          urls_(&log_),
#ifdef __EMSCRIPTEN__
          // Opened after the first frame: the page shows sooner, and the
          // browser keeps sound off until the first touch anyway.
          audio_(&log_, true, true) {
#else
          audio_(&log_) {
#endif
        start_ = monotonicNow();
        assets_.log = &log_;
        mark("services");
    }

    ~App() {
        renderer_.reset();
        engine_.reset();
#ifndef __EMSCRIPTEN__
        shm_.reset();
        if (window_) glfwDestroyWindow(window_);
        glfwTerminate();
#endif
    }

    int init();
    void frame();
    void loop();
    bool readPixel(int x, int y, uint8_t out[4]);

    AppStatus status;
    Engine* engine() { return engine_.get(); }
    void key(Key k, std::function<void(bool)> done);
    bool finished = false;
    int exitCode = 0;

private:
    void updateSize();
    Vec2 toLogical(double x, double y) const;  // window coordinates
    void pointer(int kind, double x, double y);
#ifdef __EMSCRIPTEN__
    // A move to (x, y), after the samples the browser coalesced into it.
    void moveWithSamples(const char* type, double x, double y);
#endif
    void startEngine();

    AppConfig cfg_;
    ConsoleLog log_;
    FileAssetLoader assets_;
    std::unique_ptr<PreferenceStore> prefs_;
    headless::SeededRandom random_;
    VibrationHaptics haptics_;
    SystemUrlOpener urls_;
    SystemDevice device_;
    OpenAlAudio audio_;
    SystemClipboard clipboard_;
    // Outlives the engine: answers after it are dropped by their owners.
#ifdef __EMSCRIPTEN__
    WorkerJobs jobs_;
#else
    ThreadJobs jobs_;
#endif
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<GlRenderer> renderer_;
    Letterbox lb_;
    double start_ = 0, nextStats_ = 0;
    FramePacer pacer_;
    bool dirty_ = true, input_ = false, held_ = false;
    int winWidth_ = 1, winHeight_ = 1;  // window (desktop) or CSS (browser) size
#ifdef __EMSCRIPTEN__
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE gl_ = 0;
    long touchId_ = -1;
    bool audioResumed_ = false;
    bool resting_ = false;  // the main loop runs on a timer, not animation frames
    bool sizeStale_ = true;
    double nextSizeCheck_ = 0;
    // Back to animation frames at once (the pending timer is dropped).
    void wake() {
        if (!resting_) return;
        resting_ = false;
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        emscripten_resume_main_loop();
    }
public:
    // A background job's answer arrived: the next frame takes it.
    void jobAnswered() {
        if (engine_) engine_->wakeAt(engine_->time());
        wake();
    }
private:
#else
    GLFWwindow* window_ = nullptr;
    std::unique_ptr<ShmPresent> shm_;  // shows frames instead of swapping, when it can
    bool preserved_ = false;           // swaps keep the back buffer's picture
    void show();
#endif
    friend struct Callbacks;
};

App* theApp = nullptr;

struct Callbacks {
#ifdef __EMSCRIPTEN__
    static EM_BOOL touch(int type, const EmscriptenTouchEvent* e, void* p) {
        auto* a = static_cast<App*>(p);
        if (!a->audioResumed_) {
            OpenAlAudio::resumeAfterGesture();
            a->audioResumed_ = true;
        }
        for (int i = 0; i < e->numTouches; ++i) {
            const EmscriptenTouchPoint& t = e->touches[i];
            if (!t.isChanged) continue;
            if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
                // One finger drives the game; a second one is ignored.
                if (a->touchId_ != -1) continue;
                a->touchId_ = t.identifier;
                a->pointer(0, double(t.targetX), double(t.targetY));
            } else if (t.identifier == a->touchId_) {
                if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
                    a->moveWithSamples("touch", double(t.targetX), double(t.targetY));
                } else {
                    a->pointer(type == EMSCRIPTEN_EVENT_TOUCHEND ? 2 : 3, double(t.targetX), double(t.targetY));
                    a->touchId_ = -1;
                }
            }
        }
        return EM_TRUE;  // no emulated mouse events follow
    }
    static EM_BOOL mouse(int type, const EmscriptenMouseEvent* e, void* p) {
        auto* a = static_cast<App*>(p);
        if (a->touchId_ != -1) return EM_FALSE;
        // The canvas fills the page from its top-left corner.
        double x = double(e->clientX), y = double(e->clientY);
        switch (type) {
            case EMSCRIPTEN_EVENT_MOUSEDOWN:
                if (e->button != 0) return EM_FALSE;
                if (!a->audioResumed_) {
                    OpenAlAudio::resumeAfterGesture();
                    a->audioResumed_ = true;
                }
                a->pointer(0, x, y);
                return EM_TRUE;
            case EMSCRIPTEN_EVENT_MOUSEUP:
                if (e->button != 0 || !a->held_) return EM_FALSE;
                a->pointer(2, x, y);
                return EM_TRUE;
            case EMSCRIPTEN_EVENT_MOUSEMOVE:
                a->moveWithSamples("mouse", x, y);
                return EM_FALSE;
            case EMSCRIPTEN_EVENT_MOUSELEAVE:
                if (!a->held_) a->pointer(4, x, y);
                return EM_FALSE;
        }
        return EM_FALSE;
    }
    // The keys of the desktop window work in the page too. Escape is the
    // game's back only: a page does not close on it (the browser's back
    // leaves the page, see the page's history entry).
    static EM_BOOL key(int, const EmscriptenKeyboardEvent* e, void* p) {
        auto* a = static_cast<App*>(p);
        if (!a->audioResumed_) {
            OpenAlAudio::resumeAfterGesture();
            a->audioResumed_ = true;
        }
        std::string_view name = e->key;
        Key k;
        if (name == "Escape") k = Key::Back;
        else if (name == "Enter") k = Key::Enter;
        else if (name == "ArrowLeft") k = Key::Left;
        else if (name == "ArrowRight") k = Key::Right;
        else if (name == "ArrowUp") k = Key::Up;
        else if (name == "ArrowDown") k = Key::Down;
        else if ((name == "z" || name == "Z") && (e->ctrlKey || e->metaKey)) k = e->shiftKey ? Key::Redo : Key::Undo;
        else return EM_FALSE;
        if (!e->repeat || (k != Key::Back && k != Key::Enter)) a->key(k, {});
        return EM_TRUE;
    }
    static void frame(void* p) { static_cast<App*>(p)->frame(); }
    static EM_BOOL resize(int, const EmscriptenUiEvent*, void* p) {
        static_cast<App*>(p)->sizeStale_ = true;
        static_cast<App*>(p)->wake();
        return EM_FALSE;
    }
#else
    static App* of(GLFWwindow* w) { return static_cast<App*>(glfwGetWindowUserPointer(w)); }
    static void cursor(GLFWwindow* w, double x, double y) { of(w)->pointer(1, x, y); }
    static void button(GLFWwindow* w, int b, int action, int) {
        if (b != GLFW_MOUSE_BUTTON_LEFT) return;
        double x, y;
        glfwGetCursorPos(w, &x, &y);
        of(w)->pointer(action == GLFW_PRESS ? 0 : 2, x, y);
    }
    static void enter(GLFWwindow* w, int entered) {
        App* a = of(w);
        if (!entered && !a->held_) a->pointer(4, 0, 0);
    }
    // Escape is the back: when the game has nothing to go back to, the
    // window closes. Held arrows and Ctrl+Z repeat; Escape and Enter do not.
    static void key(GLFWwindow* w, int key, int, int action, int mods) {
        if (action == GLFW_RELEASE) return;
        App* a = of(w);
        bool press = action == GLFW_PRESS;
        switch (key) {
            case GLFW_KEY_ESCAPE:
                if (press)
                    a->key(Key::Back, [w](bool taken) {
                        if (!taken) glfwSetWindowShouldClose(w, GLFW_TRUE);
                    });
                break;
            case GLFW_KEY_ENTER:
            case GLFW_KEY_KP_ENTER:
                if (press) a->key(Key::Enter, {});
                break;
            case GLFW_KEY_LEFT: a->key(Key::Left, {}); break;
            case GLFW_KEY_RIGHT: a->key(Key::Right, {}); break;
            case GLFW_KEY_UP: a->key(Key::Up, {}); break;
            case GLFW_KEY_DOWN: a->key(Key::Down, {}); break;
            case GLFW_KEY_Z:
                if (mods & (GLFW_MOD_CONTROL | GLFW_MOD_SUPER))
                    a->key(mods & GLFW_MOD_SHIFT ? Key::Redo : Key::Undo, {});
                break;
            default: break;
        }
    }
    static void refresh(GLFWwindow* w) { of(w)->dirty_ = true; }
    static void resized(GLFWwindow* w, int, int) { of(w)->dirty_ = true; }
#endif
};

Vec2 App::toLogical(double x, double y) const {
    double sx = double(lb_.fbWidth) / double(std::max(winWidth_, 1));
    double sy = double(lb_.fbHeight) / double(std::max(winHeight_, 1));
    return lb_.toLogical(float(x * sx), float(y * sy));
}

// 0 down, 1 move, 2 up, 3 cancel, 4 leave.
void App::pointer(int kind, double x, double y) {
    if (!engine_) return;
    Vec2 p = toLogical(x, y);
    input_ = true;
#ifdef __EMSCRIPTEN__
    wake();
#endif
    switch (kind) {
        case 0:
            if (held_) return;
            held_ = true;
            engine_->pointerDown(p);
            break;
        case 1:
            engine_->pointerMove(p);
            break;
        case 2:
            if (!held_) return;
            held_ = false;
            engine_->pointerUp(p);
            break;
        case 3:
        case 4:
            held_ = false;
            engine_->pointerLeave();
            break;
    }
}

void App::key(Key k, std::function<void(bool)> done) {
    if (!engine_) {
        if (done) done(false);
        return;
    }
    input_ = true;
#ifdef __EMSCRIPTEN__
    wake();
#endif
    engine_->keyDown(k, std::move(done));
}

#ifdef __EMSCRIPTEN__
void App::moveWithSamples(const char* type, double x, double y) {
    constexpr int kMax = 64;
    double xy[2 * kMax];
    int n = takeCoalescedSamples(type, xy, kMax);
    for (int i = 0; i < n; ++i) pointer(1, xy[2 * i], xy[2 * i + 1]);
    // The event's own position is the last sample, unless none came with it.
    bool same = n > 0 && std::abs(xy[2 * n - 2] - x) < 0.01 && std::abs(xy[2 * n - 1] - y) < 0.01;
    if (!same) pointer(1, x, y);
}
#endif

void App::updateSize() {
    int fbW = 0, fbH = 0;
#ifdef __EMSCRIPTEN__
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    double dpr = std::clamp(emscripten_get_device_pixel_ratio(), 1.0, 3.0);
    winWidth_ = std::max(1, int(std::lround(cssW)));
    winHeight_ = std::max(1, int(std::lround(cssH)));
    fbW = std::max(1, int(std::lround(cssW * dpr)));
    fbH = std::max(1, int(std::lround(cssH * dpr)));
    int curW = 0, curH = 0;
    emscripten_get_canvas_element_size("#canvas", &curW, &curH);
    if (curW != fbW || curH != fbH) emscripten_set_canvas_element_size("#canvas", fbW, fbH);
#else
    glfwGetWindowSize(window_, &winWidth_, &winHeight_);
    glfwGetFramebufferSize(window_, &fbW, &fbH);
#endif
    if (fbW == lb_.fbWidth && fbH == lb_.fbHeight && engine_ && engine_->screenSize() == lb_.logical &&
        engine_->viewSize() == lb_.view)
        return;
    lb_ = Letterbox::fit(fbW, fbH);
    status.fbWidth = lb_.fbWidth;
    status.fbHeight = lb_.fbHeight;
    // The scenes re-fit at once (their screenResized hooks), between frames.
    if (engine_) engine_->setScreenSize(lb_.logical, lb_.view);
    dirty_ = true;
}

int App::init() {
#ifdef __EMSCRIPTEN__
    EmscriptenWebGLContextAttributes attr;
    emscripten_webgl_init_context_attributes(&attr);
    attr.alpha = EM_FALSE;
    attr.depth = EM_FALSE;
    attr.stencil = EM_FALSE;
    attr.antialias = EM_FALSE;
    attr.premultipliedAlpha = EM_TRUE;
    attr.preserveDrawingBuffer = EM_FALSE;
    attr.majorVersion = 1;
    attr.minorVersion = 0;
    // The renderer needs WebGL 1 alone; enabling every extension costs
    // tens of milliseconds at start.
    attr.enableExtensionsByDefault = EM_FALSE;
    gl_ = emscripten_webgl_create_context("#canvas", &attr);
    if (gl_ <= 0) {
        EM_ASM({ if (Module['onNoWebGL']) Module['onNoWebGL'](); });
        log_.write("this browser cannot draw the game (no WebGL)");
        return 1;
    }
    emscripten_webgl_make_context_current(gl_);
    mark("window");
    prefs_ = std::make_unique<LocalStoragePrefs>(cfg_.identity.storagePrefix);
    const char* canvas = "#canvas";
    emscripten_set_touchstart_callback(canvas, this, EM_TRUE, Callbacks::touch);
    emscripten_set_touchmove_callback(canvas, this, EM_TRUE, Callbacks::touch);
    emscripten_set_touchend_callback(canvas, this, EM_TRUE, Callbacks::touch);
    emscripten_set_touchcancel_callback(canvas, this, EM_TRUE, Callbacks::touch);
    emscripten_set_mousedown_callback(canvas, this, EM_TRUE, Callbacks::mouse);
    emscripten_set_mouseleave_callback(canvas, this, EM_TRUE, Callbacks::mouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, Callbacks::mouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, Callbacks::mouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, Callbacks::key);
    installCoalescedSamples(canvas);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, Callbacks::resize);
#else
    // Nothing is typed into the window, so libX11's input method need not
    // parse the locale's compose table (some 20 ms of the start). The
    // variable is gone again before any child process could inherit it.
    bool composeSet = !std::getenv("XCOMPOSEFILE") && setenv("XCOMPOSEFILE", "/dev/null", 0) == 0;
    bool inited = glfwInit();
    if (composeSet) unsetenv("XCOMPOSEFILE");
    if (!inited) {
        const std::string& hint = cfg_.identity.noDisplayHint;
        std::fprintf(stderr, "%s: no display to open a window on.%s%s\n", cfg_.identity.name.c_str(),
                     hint.empty() ? "" : " ", hint.c_str());
        return 1;
    }
    mark("display");
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_ES_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 2);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
    glfwWindowHint(GLFW_DEPTH_BITS, 0);
    glfwWindowHint(GLFW_STENCIL_BITS, 0);
    int w = cfg_.width, h = cfg_.height;
    if (w <= 0 || h <= 0) {
        if (!cfg_.screenshot.empty()) {
            w = 1080, h = 1920;
        } else {
            // A portrait window that fits the screen's work area.
            int ax = 0, ay = 0, aw = 1280, ah = 800;
            if (GLFWmonitor* m = glfwGetPrimaryMonitor()) glfwGetMonitorWorkarea(m, &ax, &ay, &aw, &ah);
            h = std::max(480, int(float(ah) * 0.9f));
            w = h * 9 / 16;
        }
    }
    // EGL starts faster on Mesa; GLX is the fallback.
    glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_EGL_CONTEXT_API);
    const char* title = cfg_.identity.title.c_str();
    window_ = glfwCreateWindow(w, h, title, nullptr, nullptr);
    if (!window_) {
        glfwWindowHint(GLFW_CONTEXT_CREATION_API, GLFW_NATIVE_CONTEXT_API);
        window_ = glfwCreateWindow(w, h, title, nullptr, nullptr);
    }
    if (!window_) {
        std::fprintf(stderr, "%s: cannot open an OpenGL ES 2 window\n", cfg_.identity.name.c_str());
        return 1;
    }
    glfwMakeContextCurrent(window_);
    mark("window");
    glfwSwapInterval(cfg_.screenshot.empty() ? 1 : 0);
    glfwSetWindowUserPointer(window_, this);
    glfwSetCursorPosCallback(window_, Callbacks::cursor);
    glfwSetMouseButtonCallback(window_, Callbacks::button);
    glfwSetCursorEnterCallback(window_, Callbacks::enter);
    glfwSetKeyCallback(window_, Callbacks::key);
    glfwSetWindowRefreshCallback(window_, Callbacks::refresh);
    glfwSetFramebufferSizeCallback(window_, Callbacks::resized);
    clipboard_.window = window_;
    prefs_ = std::make_unique<FilePrefs>(cfg_.prefs.empty() ? FilePrefs::defaultPath(cfg_.identity.name) : cfg_.prefs, &log_);
#endif
    try {
        renderer_ = std::make_unique<GlRenderer>(assets_, &log_);
    } catch (const std::exception& e) {
        log_.write(std::string("cannot draw: ") + e.what());
        return 1;
    }
    mark("renderer");
#ifdef __EMSCRIPTEN__
    EM_ASM({ Module['onJobAnswer'] = function() { _engine_job_answered(); }; });
#endif
#ifndef __EMSCRIPTEN__
    // A back buffer that keeps its picture across swaps lets a frame repaint
    // only what changed (a pulsing label, not the whole menu).
    if (cfg_.screenshot.empty() && glfwGetWindowAttrib(window_, GLFW_CONTEXT_CREATION_API) == GLFW_EGL_CONTEXT_API) {
        EGLDisplay d = glfwGetEGLDisplay();
        EGLSurface surface = glfwGetEGLSurface(window_);
        EGLint behaviour = 0;
        if (d != EGL_NO_DISPLAY && surface != EGL_NO_SURFACE &&
            eglSurfaceAttrib(d, surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED) &&
            eglQuerySurface(d, surface, EGL_SWAP_BEHAVIOR, &behaviour) && behaviour == EGL_BUFFER_PRESERVED)
            preserved_ = true;
    }
    // With software GL, frames are put on the window where they changed, and
    // the back buffer, never swapped, keeps its picture.
    if (cfg_.screenshot.empty()) shm_ = ShmPresent::create(window_);
    renderer_->setKeepsPicture(preserved_ || shm_);
#endif
    startEngine();
    mark("scene");
    return finished ? exitCode : 0;
}

void App::startEngine() {
    Platform p;
    p.assets = &assets_;
    p.prefs = prefs_.get();
    p.random = &random_;
    p.log = &log_;
    p.haptics = &haptics_;
    p.urls = &urls_;
    p.device = &device_;
    p.audio = &audio_;
    p.clipboard = &clipboard_;
    p.jobs = &jobs_;
    p.ads = cfg_.ads;
    p.analytics = cfg_.analytics;
    engine_ = std::make_unique<Engine>(p);
    updateSize();
    engine_->setScreenSize(lb_.logical, lb_.view);
    if (cfg_.registerScenes) cfg_.registerScenes(*engine_);
    registerTestScene(*engine_, cfg_.identity.title);
    std::string scene = cfg_.scene;
    if (scene.empty() && cfg_.firstScene) scene = cfg_.firstScene();
    if (scene.empty()) scene = kTestSceneName;
    if (!engine_->hasScene(scene)) {
        log_.write("no scene named '" + scene + "'");
        finished = true;
        exitCode = 2;
        return;
    }
    engine_->loadScene(scene);
    pacer_.start(device_.realtime());
}

void App::frame() {
    if (finished || !engine_) return;
    // A sound device put off until the first frame was shown (browser).
    if (status.drawn > 0) audio_.openDevice();
#ifndef __EMSCRIPTEN__
    glfwPollEvents();
    if (glfwWindowShouldClose(window_)) {
        finished = true;
        return;
    }
#endif
    double now = device_.realtime();
#ifdef __EMSCRIPTEN__
    // The page's sizes are read when it was resized, and once a second in
    // case its layout changed without a resize.
    if (sizeStale_ || now >= nextSizeCheck_) {
        sizeStale_ = false;
        nextSizeCheck_ = now + 1.0;
        updateSize();
    }
#else
    updateSize();
#endif
    bool shot = !cfg_.screenshot.empty();
    // Nothing moves and nobody touches: the engine runs at its next timed step.
    const bool forced = shot || dirty_ || input_;
    if (!pacer_.due(*engine_, now, forced)) return;
    float dt = pacer_.step(*engine_, now, forced);
    if (shot && dt > 0) dt = 1.0f / 60.0f;
    unsigned long long activity = engine_->activity();
    engine_->frame(dt);
    ++status.frames;
    if (pacer_.look(*engine_, now, forced, activity)) {
        if (dirty_) renderer_->repaintAll();
        bool changed = renderer_->prepare(*engine_, lb_, pacer_.tolerance(*engine_, forced));
        pacer_.looked(now, changed || dirty_ || shot, renderer_->shift(), renderer_->movedOutOfView());
        if (status.firstFrameSeconds < 0) mark("prepare");
        if (changed || dirty_ || shot) {
            renderer_->draw();
            if (status.firstFrameSeconds < 0) mark("draw");
            ++status.drawn;
            status.drawCalls = renderer_->stats().drawCalls;
            status.quads = renderer_->stats().quads;
            // The picture is read before the swap and written after it.
            bool last = shot && status.frames >= (unsigned long long)cfg_.frames;
            Pixels px;
            if (last) px = renderer_->readPixels();
#ifdef __EMSCRIPTEN__
            if (status.firstFrameSeconds < 0) {
                status.firstFrameSeconds = monotonicNow() - start_;
                mark("frame");
                EM_ASM({
                    var key = UTF8ToString($0);
                    if (key) Module[key] = performance.now();
                    if (Module['onFirstFrame']) Module['onFirstFrame']();
                }, cfg_.identity.firstFrameKey.c_str());
            }
#else
            show();
            if (status.firstFrameSeconds < 0) {
                status.firstFrameSeconds = monotonicNow() - start_;
                if (timing.on) {
                    timespec ts{};
                    clock_gettime(CLOCK_MONOTONIC, &ts);
                    std::printf("first-frame-monotonic-ns %lld\n",
                                (long long)ts.tv_sec * 1000000000LL + (long long)ts.tv_nsec);
                    std::fflush(stdout);
                }
            }
#endif
            if (last) {
                if (!writePng(cfg_.screenshot, px)) {
                    std::fprintf(stderr, "%s: cannot write %s\n", cfg_.identity.name.c_str(), cfg_.screenshot.c_str());
                    exitCode = 1;
                }
                finished = true;
            }
        }
    }
    dirty_ = false;
    input_ = false;
#ifdef __EMSCRIPTEN__
    // A resting engine needs no animation frames: the page's loop sleeps on a
    // timer until the next timed step (or a gliding picture's next frame), and
    // input or a resize wakes it at once.
    double wait = shot ? 0 : pacer_.nextFrame(*engine_) - device_.realtime();
    if (wait > (engine_->busy() ? 0.02 : 0.05)) {
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, std::max(1, int(wait * 1000)));
        resting_ = true;
    } else if (resting_) {
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        resting_ = false;
    }
#else
    // With timing on, the loop's counts once a second (the bench reads them).
    if (timing.on && now >= nextStats_) {
        nextStats_ = now + 1.0;
        std::printf("loop-stats frames %llu drawn %llu partial %llu\n", status.frames, status.drawn,
                    renderer_->stats().partialFrames);
        std::fflush(stdout);
    }
#endif
}

#ifndef __EMSCRIPTEN__
void App::show() {
    if (shm_) {
        const int* r = renderer_->paintedRect();
        if (shm_->present(lb_.fbWidth, lb_.fbHeight, r[0], r[1], r[2], r[3])) return;
        // Swapped from now on: the next frame is drawn whole.
        shm_.reset();
        renderer_->setKeepsPicture(preserved_);
        renderer_->repaintAll();
    }
    glfwSwapBuffers(window_);
}
#endif

void App::loop() {
#ifndef __EMSCRIPTEN__
    bool shot = !cfg_.screenshot.empty();
    while (!finished) {
        double start = device_.realtime();
        frame();
        if (shot) continue;
        // Sleep out the rest of the frame, or until the engine's next timed
        // step when it rests, waking for input.
        double next = start + 1.0 / std::max(1, device_.targetFrameRate());
        if (!dirty_ && !input_) next = std::max(next, pacer_.nextFrame(*engine_));
        for (double now = device_.realtime(); now < next && !finished; now = device_.realtime())
            glfwWaitEventsTimeout(next - now);
    }
#endif
}

bool App::readPixel(int x, int y, uint8_t out[4]) {
    if (!renderer_ || x < 0 || y < 0 || x >= lb_.fbWidth || y >= lb_.fbHeight) return false;
    // The drawing buffer may be gone once a frame is shown: draw it again.
    renderer_->prepare(*engine_, lb_);
    renderer_->draw();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, lb_.fbHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return true;
}

}  // namespace

#ifdef __EMSCRIPTEN__
extern "C" EMSCRIPTEN_KEEPALIVE void engine_job_answered() {
    if (theApp) theApp->jobAnswered();
}
#endif

const AppStatus* appStatus() { return theApp ? &theApp->status : nullptr; }
Engine* appEngine() { return theApp ? theApp->engine() : nullptr; }
bool appReadPixel(int x, int y, uint8_t rgba[4]) { return theApp && theApp->readPixel(x, y, rgba); }

void appKey(Key k, std::function<void(bool)> done) {
    if (theApp) theApp->key(k, std::move(done));
    else if (done) done(false);
}

int runApp(const AppConfig& cfg) {
#ifdef __EMSCRIPTEN__
    // Lives as long as the page.
    startTiming(cfg.identity);
    mark("main");
    theApp = new App(cfg);
    int rc = theApp->init();
    if (rc != 0 || theApp->finished) return rc ? rc : theApp->exitCode;
    emscripten_set_main_loop_arg(Callbacks::frame, theApp, 0, 1);
    return 0;
#else
    startTiming(cfg.identity);
    mark("main");
    App app(cfg);
    theApp = &app;
    int rc = app.init();
    if (rc == 0 && !app.finished) app.loop();
    int code = rc ? rc : app.exitCode;
    theApp = nullptr;
    return code;
#endif
}

}  // namespace engine::gl
