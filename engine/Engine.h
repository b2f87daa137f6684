#pragma once
// The engine: scenes, objects, the frame loop, input, messages, delayed
// calls, routines and tweens, and the per-run services. All of it runs on
// one thread.
#include "engine/Components.h"
#include "engine/Context.h"
#include "engine/IdTable.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Services.h"
#include "engine/Tween.h"

#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Scene {
public:
    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<Object>>& roots() const { return roots_; }
    bool isKeptScene() const { return kept_; }

private:
    friend class Engine;
    friend class Object;
    std::string name_;
    bool kept_ = false;
    std::vector<std::unique_ptr<Object>> roots_;
    std::vector<std::unique_ptr<Object>> templates_;
};

using SceneBuilder = std::function<void(Engine&)>;

enum class LoadMode { Replace, Additive };

struct AsyncLoad {
    std::string scene;
    LoadMode mode = LoadMode::Replace;
    bool isDone = false;
    std::vector<std::function<void()>> completed;
    unsigned long long requestedFrame = 0;
};

// Pointer state as the game sees it. One pointer drives the game; it is
// reported as touch 0 while down.
struct Pointer {
    enum class Phase { None, Began, Moved, Stationary, Ended };
    Vec2 screen{0, 0};
    bool present = false;  // over the screen (a mouse, or a finger that is down)
    bool down = false;
    Phase phase = Phase::None;
};

// Keys the platform reports. Back is the system's back: Escape, a phone's
// back gesture, the browser's back. Undo and Redo are a desktop's Ctrl+Z and
// Ctrl+Shift+Z. The others move over the buttons.
enum class Key { Back, Left, Right, Up, Down, Enter, Undo, Redo };
// "Back" (also "Escape"), "Left", "Right", "Up", "Down", "Enter", "Undo",
// "Redo"; false for any other name.
bool keyByName(std::string_view name, Key& out);
const char* keyName(Key k);

class Engine {
public:
    explicit Engine(Platform platform);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine of this thread (the last one constructed and alive).
    static Engine& current();
    static Engine* currentOrNull();
    // Unique per engine ever constructed in this process.
    uint64_t serial() const { return serial_; }

    // Per-run services (see Context.h): the engine's one T, made on first
    // use, destroyed with the engine after its scenes, newest first.
    template <class T>
    T& service() {
        return context_.get<T>();
    }
    // The engine's T, or nullptr when none was made.
    template <class T>
    T* findService() const {
        return context_.find<T>();
    }

    // Services.
    Platform& platform() { return platform_; }
    AssetLoader& assets() const;
    PreferenceStore& prefs() const;
    Random& random() const;
    Haptics& haptics() const;
    void log(std::string_view line) const;

    // Logical screen: 1080 wide, portrait; at least 1920 tall. Layouts fit
    // into it.
    static constexpr float kLogicalWidth = 1080;
    Vec2 screenSize() const { return screen_; }
    // The whole window in logical units, centred on the screen: the screen
    // itself, or wider when the window is wider than 9:16 (a landscape phone).
    // Whatever must cover the window (a background, a veil) sizes to it.
    Vec2 viewSize() const { return view_; }
    // A zero view is the screen. When either size changes, every component of
    // the loaded scenes gets `screenResized` (see ScreenLayout).
    void setScreenSize(Vec2 logical, Vec2 view = {0, 0});
    // Screen width "in pixels" as the game measures slides: logical units.
    float screenWidth() const { return screen_.x; }
    float screenHeight() const { return screen_.y; }

    // Time.
    double time() const { return time_; }
    float deltaTime() const { return dt_; }
    unsigned long long frameCount() const { return frame_; }
    float fixedDeltaTime = 1.0f / 60.0f;

    // Runs one frame of dt seconds: starts, physics, input, frame hooks,
    // delayed calls, routines, tweens, particles, end of frame, destruction,
    // pending scene loads, the preference flush.
    void frame(float dt);
    bool inFrame() const { return inFrame_; }
    // The next frame has work: a tween past its delay, a routine waiting for
    // the next (or end of) frame, a due delayed call or wake, particles, a
    // body, a pending load, a held pointer or unread input. When not busy the
    // loop may sleep until nextWake().
    bool busy() const;
    // Engine time of the first timed step still waiting (a routine's wait, a
    // delayed call, a tween's delay, a wakeAt); infinity when none.
    double nextWake() const;
    // A component of an active object still waits for its `started` hook
    // (a scene loaded at the end of this frame): what it shows is not set up
    // yet, so the frame is not one to draw.
    bool startsPending() const;
    // Asks for a frame at engine time `t` (for work a frame hook polls, such as
    // a step that falls due at a time). Forgotten once that time is reached.
    void wakeAt(double t);
    // Counts frames that did something beyond the frame hooks: input, keys,
    // a timed step, a tween, particles, a load, objects made or destroyed, a
    // resize. A frame that leaves it unchanged drew nothing new unless a frame
    // hook changed what shows.
    unsigned long long activity() const { return activity_; }
    // Changes whenever the drawn hierarchy may have changed shape: objects
    // made or removed, drawables, buttons or rects added or removed (see
    // shapesDrawing), activity, parents, the order of roots or scenes. Values
    // are never reused, not even by another engine, so a cache keyed on one
    // is stale exactly when the number differs.
    uint64_t hierarchyVersion() const { return hierarchy_; }
    // Changes whenever a drawable, button or rect is added to or removed from
    // an object (a narrower hierarchyVersion: activity and parents leave it
    // as it is). Never reused, like hierarchyVersion.
    uint64_t drawablesVersion() const { return drawables_; }
    // Whether adding or removing the component can change what is drawn or
    // how a collider is sized: a drawable, a button or a rect. Others (sound
    // sources, behaviours) leave the version as it is.
    static bool shapesDrawing(const Component& c);

    // Objects. Roots go to the scene being built, else the active scene.
    Object& create(std::string name, Object* parent = nullptr);
    // A template lives outside the hierarchy: it gets no hooks and is never found.
    Object& createTemplate(std::string name);
    Object& instantiate(const Object& original, Object* parent = nullptr);
    // Destroyed at the end of the frame (at once when outside a frame).
    void destroy(Object& o);
    void destroy(Component& c);
    // First active object of that name across loaded scenes.
    Object* find(std::string_view name) const;
    Object& require(std::string_view name) const;  // throws Missing
    bool alive(const Object* o, uint64_t id) const;
    Component* component(uint64_t cid) const;
    size_t objectCount() const { return live_.size(); }
    // Depth-first walk of the active objects of every loaded scene.
    void forEachActive(const std::function<void(Object&)>& f) const;

    // Scenes (names match without regard to case). A scene that is loaded,
    // or waiting to load, is not loaded again: such a request is dropped.
    void registerScene(std::string name, SceneBuilder builder);
    bool hasScene(std::string_view name) const;
    // Replace: every object not kept is destroyed. Inside a frame the load
    // happens at the end of the frame; outside it happens at once.
    void loadScene(std::string_view name, LoadMode mode = LoadMode::Replace);
    // Completes on a later frame.
    std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name, LoadMode mode = LoadMode::Replace);
    void keepAcrossLoads(Object& o);
    Scene* activeScene() const { return active_; }
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
    Scene* sceneByName(std::string_view name) const;

    // Messages and delayed calls.
    void invoke(Component& c, std::string_view method, float delay);
    void cancelInvoke(Component& c, std::string_view method);
    // Calls a named method now (also the way delayed calls run). A name the
    // component does not answer throws UnknownMethod with strict calls, else
    // it is logged. Returns whether the component has the method.
    bool call(Component& c, std::string_view method);
    // Strict calls are on when built with BRELLOWS_STRICT_CALLS (debug and
    // test builds). An UnknownMethod that a handler's guard catches is logged
    // as usual and then rethrown at the end of the next frame().
    bool strictCalls;
    void startRoutine(Component& c, Routine r);
    void stopRoutines(Component& c);
    size_t routineCount() const { return routines_.size(); }
    size_t pendingCalls() const { return calls_.size(); }

    Tweens& tweens() { return tweens_; }

    // Pointer input from the backend, in logical screen coordinates.
    void pointerDown(Vec2 screen);
    void pointerMove(Vec2 screen);
    void pointerUp(Vec2 screen);
    void pointerLeave();
    const Pointer& pointer() const { return pointer_; }
    int touchCount() const { return pointer_.down || pointer_.phase == Pointer::Phase::Ended ? 1 : 0; }
    // The collider object topmost under a screen point, or nullptr. While
    // the frame reads the pointer's samples it looks through an index of the
    // colliders' boxes, made at the second pick and again whenever objects
    // or colliders come or go; a collider that a hook moves between two
    // samples of one frame is found where it moved from the next frame on.
    Object* pick(Vec2 screen) const;
    // A screen point in the world, through the main camera.
    Vec2 screenToWorld(Vec2 screen) const;
    Object* pressedObject() const { return pressTarget_.get(); }
    Object* hoveredObject() const { return hoverTarget_.get(); }

    Camera* mainCamera() const;

    // Keys, read in the next frame after the pointer. `done` hears whether
    // the key was taken: a back that nothing took is the platform's (close
    // the window, leave the page); an arrow with nowhere to go, or Enter
    // with no focus, is not taken either.
    void keyDown(Key k, std::function<void(bool taken)> done = {});
    // The game's back: returns whether it took it. Unset, a back is not taken.
    std::function<bool()> onBack;
    // The game's Undo and Redo: returns whether it took the key. Unset, they
    // are not taken.
    std::function<bool(Key)> onEdit;
    // The keyboard focus: one of focusable(), or nullptr. Arrows move it to
    // the nearest button that way, Enter clicks it, a pointer press drops it.
    Object* focused() const;
    // What the arrows move over: the active, enabled, interactable buttons
    // whose collider's centre is in the view and picks the button (or a
    // child of it) there, so a veil over the screen leaves only the buttons
    // above it. In the order of the collider registry.
    std::vector<Object*> focusable() const;
    bool isFocusable(const Object& o) const;
    void setFocus(Object* o) { focus_ = Ref(o); }

    // Runs f, logging an engine failure instead of letting it escape.
    template <class F>
    void guarded(std::string_view what, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            failed(what, e);
        }
    }
    void reportFailure(std::string_view what, std::string_view message) const;

    // Registries the built-in components keep themselves in.
    std::vector<BoxCollider*> colliders;
    std::vector<Camera*> cameras;
    std::vector<ParticleSystem*> particleSystems;
    std::vector<Rigidbody2D*> bodies;

private:
    friend class Object;
    friend class Component;
    // Logs a caught failure; with strict calls keeps an UnknownMethod for frame().
    void failed(std::string_view what, const std::exception& e);
    struct Call {
        uint64_t cid;
        std::string method;
        double due;
    };
    struct RoutineSlot {
        uint64_t cid;
        Routine::Handle h;
    };
    struct LoadRequest {
        std::string name;
        LoadMode mode;
        std::shared_ptr<AsyncLoad> async;
    };

    void registerObject(Object& o);
    void unregisterObject(Object& o);
    void indexName(Object& o, const std::string& oldName, bool add);
    void componentAttached(Object& o, Component& c);
    void activate(Object& o);    // created/shown for a subtree that became active
    void deactivate(Object& o);  // hidden, routines stopped
    void runCreated(Component& c);
    void runStarts();
    struct PointerEvent;
    void processInput();
    // A sample of the pointer's position; the pointer lifted or left; a
    // second finger going down.
    enum class EventResult { Sample, Lifted, Ignored };
    EventResult applyPointerEvent(const PointerEvent& ev);
    void pointerStep();                                // entered/exited, hovered, dragged
    void processKeys();
    bool applyKey(Key k);
    bool moveFocus(Key k);
    void hookAll(Object* o, void (Component::*h)(), const char* name);
    void processCalls();
    void resumeRoutines(bool endOfFrame);
    void resume(RoutineSlot& slot);
    void destroyPending();
    void destroyNow(Object& o);
    void finishDestroy(Object& o);
    void performLoads(bool asyncOnly);
    void flushPrefs();  // this frame's preference writes, in one step
    void doLoad(const std::string& name, LoadMode mode);
    void hook(Component& c, void (Component::*h)(), const char* name);
    void runBehaviours(void (Component::*h)(), const char* name);
    const SceneBuilder* builderFor(std::string_view name) const;
    bool loadedOrLoading(std::string_view name) const;

    Platform platform_;
    uint64_t serial_;
    Context context_;
    Vec2 screen_{kLogicalWidth, 1920};
    Vec2 view_{kLogicalWidth, 1920};
    double time_ = 0;
    float dt_ = 0;
    double physicsClock_ = 0;
    double wake_ = std::numeric_limits<double>::infinity();  // the earliest wakeAt not yet reached
    unsigned long long activity_ = 0;
    uint64_t hierarchy_ = 0;
    uint64_t drawables_ = 0;
    void reshaped();
    void drawablesChanged();
    unsigned long long frame_ = 0;
    bool inFrame_ = false;
    int building_ = 0;
    int holdDestroy_ = 0;
    Scene* buildScene_ = nullptr;
    std::vector<Component*> deferredCreated_;

    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    Scene* kept_ = nullptr;
    std::map<std::string, SceneBuilder, std::less<>> builders_;  // lower-case names
    std::vector<LoadRequest> loads_;

    uint64_t nextId_ = 1;
    uint64_t nextOrder_ = 1;
    IdTable<Object> live_;
    IdTable<Component> liveComponents_;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, std::vector<Object*>, NameHash, std::equal_to<>> names_;
    struct Slot {
        uint64_t cid;
        Component* c;
    };
    std::vector<Slot> behaviours_;
    std::vector<Slot> toStart_;
    bool startsWaiting_ = false;  // a component may start on the next frame
    size_t enabledWaits_ = 0;     // of those waiting at the last look, the ones waiting only to be enabled
    std::vector<Slot> startScratch_;
    bool sweepSlots_ = false;  // a component was removed since the last sweep
    std::vector<Object*> toDestroy_;
    std::vector<std::unique_ptr<Component>> detachedComponents_;

    std::vector<Call> calls_;
    std::vector<Call> dueScratch_;
    std::exception_ptr strictFailure_;  // the first UnknownMethod a guard caught
    std::vector<RoutineSlot> routines_;
    std::vector<RoutineSlot> routineScratch_, routineKeep_;
    Tweens tweens_;

    struct PointerEvent {
        enum Kind { Down, Move, Up, Leave } kind;
        Vec2 pos;
    };
    std::vector<PointerEvent> events_;
    std::vector<PointerEvent> eventScratch_;
    Pointer pointer_;
    bool inInput_ = false;  // processInput is running
    struct PickIndex {
        struct Box {
            float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            bool inGrid = false;
        };
        bool built = false;
        bool scanned = false;  // this input's first pick tested every collider
        unsigned long long activity = 0;
        size_t registry = 0;
        const BoxCollider* first = nullptr;
        const BoxCollider* last = nullptr;
        std::vector<Box> boxes;        // per registered collider
        std::vector<uint32_t> always;  // tried at every pick
        float x0 = 0, y0 = 0, cellW = 1, cellH = 1;
        int cols = 0, rows = 0;
        std::vector<uint32_t> start, fill;  // per bucket: its first entry in items
        std::vector<uint32_t> items;        // collider indices, bucket by bucket, ascending
        int column(float x) const;
        int row(float y) const;
    };
    mutable PickIndex pickIndex_;
    void buildPickIndex() const;
    bool pointerStale_ = false;  // resized since the pointer was last reported
    Ref pressTarget_;
    Ref hoverTarget_;

    struct KeyEvent {
        Key key;
        std::function<void(bool)> done;
    };
    std::vector<KeyEvent> keys_;
    Ref focus_;
};

// A weak reference to a component: empty once the component or its object
// is destroyed, and under any engine but the one it was made under.
template <class T>
class ComponentRef {
public:
    ComponentRef() = default;
    ComponentRef(T* c)  // NOLINT(google-explicit-constructor)
        : ptr_(c), cid_(c ? c->componentId() : 0), serial_(c ? c->engine().serial() : 0) {}
    ComponentRef(T& c) : ComponentRef(&c) {}  // NOLINT(google-explicit-constructor)

    // nullptr when unset, destroyed or of another engine.
    T* get() const {
        Engine* e = Engine::currentOrNull();
        if (!ptr_ || !e || e->serial() != serial_) return nullptr;
        Component* c = e->component(cid_);
        return c && !c->object().isDestroyed() ? ptr_ : nullptr;
    }
    T& operator*() const {
        T* t = get();
        if (!t) throw Missing("reference to a component that does not exist");
        return *t;
    }
    T* operator->() const { return &**this; }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const ComponentRef& o) const { return cid_ == o.cid_ && serial_ == o.serial_; }

private:
    T* ptr_ = nullptr;
    uint64_t cid_ = 0;
    uint64_t serial_ = 0;
};

}  // namespace engine
