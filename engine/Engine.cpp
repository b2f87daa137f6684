/*
 * Runs one engine instance: its object tree, component hooks, scene loads, picking, routines,
 * delayed calls and the frame schedule that drives them. frame() advances the clock, then goes
 * through async loads, starts, physics, input, behaviours, calls, routines and tweens, and leaves
 * freeing and ordinary scene loads to the end. The counters building_ and holdDestroy_ and the
 * flag inFrame_ postpone freeing while a builder or a hook may still hold pointers. Components are
 * registered by id, and queued work such as routines and delayed calls looks the id up again
 * before using the component. Standard exceptions from hooks are logged, so one failing component
 * does not end the frame.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <typeinfo>
#include <utility>
#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace engine {

namespace {
// The engines alive on this thread, oldest first; the last is current.
thread_local std::vector<Engine*> g_engines;
// Kept apart from the list because teardown makes a dying engine current even when it is not the
// newest one.
thread_local Engine* g_current = nullptr;

// Used to compare scene names without regard to case. The cast to unsigned char is needed because
// std::tolower is undefined for negative char values.
std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& ch : out) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

// Gives a readable class name for messages. The demangled buffer comes from malloc, so it is
// released with std::free; when demangling fails, the raw type name is returned instead.
std::string typeName(const Component& c) {
    const char* raw = typeid(c).name();
#if __has_include(<cxxabi.h>)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    if (status == 0 && plain) {
        std::string name = plain.get();
        const std::string_view hidden = "(anonymous namespace)::";
        // Removes every occurrence, including those inside template arguments, so "(anonymous
        // namespace)::Door" reads "Door".
        for (size_t at; (at = name.find(hidden)) != std::string::npos;) name.erase(at, hidden.size());
        return name;
    }
#endif
    return raw;
}

#ifdef BRELLOWS_STRICT_CALLS
// Only the starting value: the constructor copies it into each engine's strictCalls.
constexpr bool kStrictCalls = true;
#else
constexpr bool kStrictCalls = false;
#endif
}  // namespace

namespace detail {
namespace {
// Freed coroutine frames by size; a few of each size are kept. Frames freed
// after the thread's pool is gone go straight back.
thread_local int g_framePoolState = 0;  // 0 not made yet, 1 alive, 2 gone
constexpr std::size_t kKeptFrames = 64;
struct FramePool {
    struct Size {
        std::size_t bytes;
        std::vector<void*> free;
    };
    std::vector<Size> sizes;
    FramePool() { g_framePoolState = 1; }
    ~FramePool() {
        g_framePoolState = 2;
        for (auto& s : sizes)
            for (void* p : s.free) ::operator delete(p);
    }
    std::vector<void*>& of(std::size_t n) {
        for (auto& s : sizes)
            if (s.bytes == n) return s.free;
        // Made when a frame of this size is first allocated, with room for
        // every frame it keeps: freeing one never allocates.
        sizes.push_back({n, {}});
        sizes.back().free.reserve(kKeptFrames);
        return sizes.back().free;
    }
};
thread_local FramePool g_frames;
}  // namespace

// State 0 is let through on purpose: the first touch of g_frames constructs the pool, which sets
// the state to 1. Once the pool is gone, frames come straight from operator new. A pooled frame is
// reused only for exactly the same size n, so it needs no size check.
void* routineFrame(std::size_t n) {
    if (g_framePoolState != 2) {
        auto& free = g_frames.of(n);
        if (!free.empty()) {
            void* p = free.back();
            free.pop_back();
            return p;
        }
    }
    return ::operator new(n);
}

// Takes the size the frame was allocated with, as that selects the free list. At most 64 frames of
// a size are kept, so a 65th goes back to the heap. Looking up an unknown size may allocate and
// throw; the catch lets such a frame fall through to operator delete, since nothing may leave a
// noexcept function.
void freeRoutineFrame(void* p, std::size_t n) noexcept {
    if (g_framePoolState == 1) {
        try {
            auto& free = g_frames.of(n);
            if (free.size() < kKeptFrames) {
                free.push_back(p);
                return;
            }
        } catch (...) {
        }
    }
    ::operator delete(p);
}

// Reads the clock of this thread's current engine, and 0 when there is none, so callers need no
// engine to ask.
double engineTime() { return g_current ? g_current->time() : 0.0; }
unsigned long long engineFrame() { return g_current ? g_current->frameCount() : 0; }
}  // namespace detail

// Begins with one empty active scene, so create() has a place for root objects before any scene is
// loaded. The new engine becomes current on this thread at once.
Engine::Engine(Platform platform) : strictCalls(kStrictCalls), platform_(platform) {
    static uint64_t serials = 0;
    serial_ = ++serials;
    auto s = std::make_unique<Scene>();
    s->name_ = "Untitled";
    active_ = s.get();
    scenes_.push_back(std::move(s));
    // Gives both version stamps a first value from the shared counter, so they differ from the
    // stamps of every other engine.
    drawablesChanged();
    g_engines.push_back(this);
    g_current = this;
    // Preference writes are batched: a frame's reach storage in one step.
    if (platform_.prefs) platform_.prefs->hold();
}

// Routine frames go first, since their locals may refer to components that are about to be freed.
// No hidden or destroyed hooks are sent from here; objects are simply released.
Engine::~Engine() {
    for (auto& r : routines_)
        if (r.h) r.h.destroy();
    routines_.clear();
    tweens_.clear();
    // Teardown runs as the current engine: objects first, then the services
    // (a component's destructor may still use them), newest first. The
    // registries are emptied in between, so references read as gone.
    g_current = this;
    // Empties the object lists but keeps the Scene records until all objects are gone, so scene_
    // pointers stay valid while destructors run.
    for (auto& s : scenes_) {
        s->roots_.clear();
        s->templates_.clear();
    }
    scenes_.clear();
    active_ = kept_ = buildScene_ = nullptr;
    live_.clear();
    liveComponents_.clear();
    names_.clear();
    behaviours_.clear();
    toStart_.clear();
    toDestroy_.clear();
    deferredCreated_.clear();
    detachedComponents_.clear();
    calls_.clear();
    pressTarget_ = Ref();
    hoverTarget_ = Ref();
    context_.clear();
    if (platform_.prefs) {
        // An exception leaving a destructor would end the process, so a failing release is only
        // logged.
        try {
            platform_.prefs->release();
        } catch (const std::exception& e) {
            reportFailure("flush preferences", e.what());
        }
    }
    // Engines need not die in reverse order: with A and B alive, destroying A leaves B current,
    // and destroying B hands the role back to A.
    std::erase(g_engines, this);
    g_current = g_engines.empty() ? nullptr : g_engines.back();
}

Engine& Engine::current() {
    if (!g_current) throw Missing("no engine");
    return *g_current;
}
Engine* Engine::currentOrNull() { return g_current; }

// Platform services are optional pointers. These accessors throw Missing for an absent one, so a
// caller gets a valid reference or an exception.
AssetLoader& Engine::assets() const {
    if (!platform_.assets) throw Missing("no asset loader");
    return *platform_.assets;
}
PreferenceStore& Engine::prefs() const {
    if (!platform_.prefs) throw Missing("no preference store");
    return *platform_.prefs;
}
Random& Engine::random() const {
    if (!platform_.random) throw Missing("no random source");
    return *platform_.random;
}
Haptics& Engine::haptics() const {
    if (!platform_.haptics) throw Missing("no haptics");
    return *platform_.haptics;
}
// Without a log in the platform the line is dropped, so code can log unconditionally.
void Engine::log(std::string_view line) const {
    if (platform_.log) platform_.log->write(line);
}

void Engine::reportFailure(std::string_view what, std::string_view message) const {
    std::string line = "error in ";
    line += what;
    line += ": ";
    line += message;
    log(line);
}

// Call it only from inside a catch block, because std::current_exception() is what gets stored.
// Only the first UnknownMethod is kept; frame() throws it once the frame's work is done.
void Engine::failed(std::string_view what, const std::exception& e) {
    reportFailure(what, e.what());
    if (strictCalls && !strictFailure_ && dynamic_cast<const UnknownMethod*>(&e))
        strictFailure_ = std::current_exception();
}

// The view is at least as large as the logical screen on each axis: logical 400x800 with view
// 500x700 becomes 500x800. A view with a zero, negative or NaN side is replaced by the logical
// size. If neither size changes, no hook runs.
void Engine::setScreenSize(Vec2 logical, Vec2 view) {
    if (!(view.x > 0 && view.y > 0)) view = logical;
    view = {std::max(view.x, logical.x), std::max(view.y, logical.y)};
    if (screen_ == logical && view_ == view) return;
    screen_ = logical;
    view_ = view;
    ++activity_;
    // A present pointer keeps its old screen position, which may now lie over something else;
    // pointerStep() holds on to the hover target until the next event clears this flag.
    pointerStale_ = pointer_.present;
    // Every object of the loaded scenes, parents first, gathered before any
    // hook runs: a hook may create or destroy objects.
    std::vector<std::pair<Object*, uint64_t>> all;
    std::function<void(Object&)> walk = [&](Object& o) {
        if (o.destroyed_) return;
        all.emplace_back(&o, o.id_);
        for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
    };
    for (auto& s : scenes_)
        for (size_t i = 0; i < s->roots_.size(); ++i) walk(*s->roots_[i]);
    for (auto [o, id] : all)
        for (size_t i = 0; i < o->components_.size() && alive(o, id) && !o->destroyed_; ++i)
            hook(*o->components_[i], &Component::screenResized, "screenResized");
}

// ---------------------------------------------------------------- objects

bool Engine::shapesDrawing(const Component& c) {
    // Tells whether adding or removing this component changes what is drawn. A Rect counts even if
    // it draws nothing itself.
    return c.drawn() != Component::Drawn::Nothing || dynamic_cast<const Rect*>(&c) != nullptr;
}

namespace {
// Shared by all engines so that no two stamps are equal. Relaxed order is enough, because only the
// uniqueness of the numbers matters and no other data is published through them.
std::atomic<uint64_t> g_versions{0};
}

void Engine::reshaped() { hierarchy_ = g_versions.fetch_add(1, std::memory_order_relaxed) + 1; }

// A change of drawables also counts as a change of hierarchy, so both stamps are renewed; the
// reverse does not hold.
void Engine::drawablesChanged() {
    reshaped();
    drawables_ = g_versions.fetch_add(1, std::memory_order_relaxed) + 1;
}

// order_ grows with each registration and later breaks ties in pick(). Templates stay out of the
// name index, so find() cannot return one.
void Engine::registerObject(Object& o) {
    live_.set(o.id_, &o);
    reshaped();
    ++activity_;
    o.order_ = nextOrder_++;
    if (!o.template_) indexName(o, o.name_, true);
}

// Removes the ids only; the object and its components still exist here. The slots they leave in
// behaviours_ and toStart_ are cleaned up by destroyPending(), which sweepSlots_ asks for.
void Engine::unregisterObject(Object& o) {
    live_.erase(o.id_);
    if (!o.template_) indexName(o, o.name_, false);
    for (auto& c : o.components_) liveComponents_.erase(c->cid_);
    if (!o.components_.empty()) sweepSlots_ = true;
}

// Several objects may share a name; they are kept in the order they were indexed, which decides
// which one find() returns. An entry that runs empty is erased, so names of vanished objects do
// not pile up.
void Engine::indexName(Object& o, const std::string& name, bool add) {
    if (add) {
        names_[name].push_back(&o);
        return;
    }
    auto it = names_.find(name);
    if (it == names_.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), &o), v.end());
    if (v.empty()) names_.erase(it);
}

// A child takes scene, template state and activity from its parent. A root goes to the scene under
// construction if there is one, otherwise to the active scene. The parent or the scene owns the
// object; the returned reference lasts until it is destroyed.
Object& Engine::create(std::string name, Object* parent) {
    auto obj = std::unique_ptr<Object>(new Object(*this, std::move(name), nextId_++));
    Object& o = *obj;
    if (parent) {
        o.parent_ = parent;
        o.scene_ = parent->scene_;
        o.template_ = parent->template_;
        o.activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(std::move(obj));
    } else {
        Scene* s = buildScene_ ? buildScene_ : active_;
        o.scene_ = s;
        o.activeInHierarchy_ = true;
        s->roots_.push_back(std::move(obj));
    }
    registerObject(o);
    return o;
}

// A template is stored apart from the roots and is inactive, so the active walks, the scene hooks
// and name lookup pass it by. Children created under it become templates too.
Object& Engine::createTemplate(std::string name) {
    auto obj = std::unique_ptr<Object>(new Object(*this, std::move(name), nextId_++));
    Object& o = *obj;
    Scene* s = buildScene_ ? buildScene_ : active_;
    o.scene_ = s;
    o.template_ = true;
    o.activeInHierarchy_ = false;
    s->templates_.push_back(std::move(obj));
    registerObject(o);
    return o;
}

// The id is registered before any hook can run, because runCreated() looks it up again. On a
// template the work stops after that. On an inactive object the created hook waits for activate();
// during a build it waits until the outermost build is finished.
void Engine::componentAttached(Object& o, Component& c) {
    liveComponents_.set(c.cid_, &c);
    ++activity_;
    if (shapesDrawing(c)) drawablesChanged();
    if (o.template_) return;
    if (c.isBehaviour()) behaviours_.push_back({c.cid_, &c});
    toStart_.push_back({c.cid_, &c});
    // Tells runStarts() to look through the list again, and makes busy() ask for a frame.
    startsWaiting_ = true;
    if (!o.activeInHierarchy_) return;
    if (building_ > 0)
        deferredCreated_.push_back(&c);
    else
        runCreated(c);
}

void Engine::runCreated(Component& c) {
    if (c.created_) return;
    // Set before the hook, so that deactivating and reactivating the object from inside created
    // does not run the hook twice.
    c.created_ = true;
    hook(c, &Component::created, "created");
    // A component that removed itself in created gets no further hooks.
    if (liveComponents_.contains(c.cid_) && c.object().activeInHierarchy_ && !c.object().destroyed_)
        hook(c, &Component::shown, "shown");
}

// Brings the components of this one object to life; children are not visited here. A component
// seen for the first time gets created and then shown, one that was created earlier only gets
// shown.
void Engine::activate(Object& o) {
    startsWaiting_ = startsWaiting_ || !o.components_.empty();
    ++activity_;
    reshaped();
    // Walks by index and reads the size afresh each time, because a hook may add components to the
    // same object.
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (!c.created_) {
            if (building_ > 0)
                deferredCreated_.push_back(&c);
            else
                runCreated(c);
        } else {
            hook(c, &Component::shown, "shown");
        }
    }
}

// Only components whose created hook has run are told they are hidden. Routines are stopped after
// that hook, so one started from within it does not survive.
void Engine::deactivate(Object& o) {
    ++activity_;
    reshaped();
    for (size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.created_) hook(c, &Component::hidden, "hidden");
        stopRoutines(c);
    }
}

// Calls one hook with the engine's protections around it. Disabled components still get created,
// destroyed and screenResized, because these mark lifetime or layout and would not be repeated
// later.
void Engine::hook(Component& c, void (Component::*h)(), const char* name) {
    if (!c.enabled && h != &Component::created && h != &Component::destroyed && h != &Component::screenResized) return;
    // While the count is above zero, destroy() only queues, so a component may destroy its own
    // object without being freed under its running method. The destructor restores the count on
    // exceptions too. Dropping to zero frees nothing by itself; the next destroyPending() does.
    struct Hold {
        int& n;
        explicit Hold(int& k) : n(k) { ++n; }
        ~Hold() { --n; }
    } hold(holdDestroy_);
    try {
        (c.*h)();
    } catch (const std::exception& e) {
        failed(std::string(name) + " of '" + c.object().name() + "'", e);
    }
}

// Copies a subtree in two passes: first every object and component is cloned, then each clone is
// remapped. A component on the first child may refer to the second child, whose copy does not
// exist until the first pass is over.
Object& Engine::instantiate(const Object& original, Object* parent) {
    CloneMap map;
    std::vector<Component*> made;
    // Holds back created hooks and frees until the copy is complete, so no hook sees half a tree
    // or a reference to the original.
    ++building_;
    std::function<Object&(const Object&, Object*)> copy = [&](const Object& src, Object* into) -> Object& {
        Object& o = create(src.name_, into);
        o.tag = src.tag;
        o.localPosition = src.localPosition;
        o.localScale = src.localScale;
        o.localRotation = src.localRotation;
        o.activeSelf_ = src.activeSelf_;
        // create() assumed the object itself is switched on; this corrects it from the source. It
        // must come before attach(), which reads the flag to decide whether the created hook is
        // due. A copied root has no parent and follows activeSelf_ alone, which is how an inactive
        // template yields an active copy.
        o.activeInHierarchy_ = src.activeSelf_ && (into ? into->activeInHierarchy_ : true);
        map.map[&src] = &o;
        for (auto& c : src.components_) {
            auto cl = c->clone();
            Component* raw = cl.get();
            o.attach(std::move(cl));
            made.push_back(raw);
        }
        for (auto& ch : src.children_) copy(*ch, &o);
        return o;
    };
    Object& root = copy(original, parent);
    for (Component* c : made) c->remap(map);
    --building_;
    // Only the outermost build runs the waiting hooks. A copy made inside a scene builder leaves
    // its components to the end of doLoad().
    if (building_ == 0) {
        // Taken out of the member first, because the hooks may themselves instantiate and fill
        // deferredCreated_ again. Components whose object is inactive by now are skipped and get
        // their hook from activate().
        auto pending = std::move(deferredCreated_);
        deferredCreated_.clear();
        for (Component* c : pending)
            if (liveComponents_.contains(c->cid_) && c->object().activeInHierarchy_) runCreated(*c);
        if (!inFrame_ && holdDestroy_ == 0) destroyPending();
    }
    return root;
}

// The whole subtree is marked at once, so lookups and picking ignore it from now on, while the
// memory stays valid until destroyPending(). Destroying an object that is already marked does
// nothing, so it is not queued twice.
void Engine::destroy(Object& o) {
    if (o.destroyed_) return;
    std::function<void(Object&)> mark = [&](Object& x) {
        x.destroyed_ = true;
        for (auto& ch : x.children_) mark(*ch);
    };
    mark(o);
    toDestroy_.push_back(&o);
    ++activity_;
    reshaped();
    // Frees immediately only when no frame, build or hook is in progress; otherwise the object
    // waits for a later destroyPending().
    if (!inFrame_ && building_ == 0 && holdDestroy_ == 0) destroyPending();
}

// Removes a single component from its object. The destroyed hook runs first, while the component
// is still attached and registered, and is sent only if created has run.
void Engine::destroy(Component& c) {
    Object& o = c.object();
    for (auto it = o.components_.begin(); it != o.components_.end(); ++it) {
        if (it->get() != &c) continue;
        if (c.created_) hook(c, &Component::destroyed, "destroyed");
        stopRoutines(c);
        ++activity_;
        liveComponents_.erase(c.cid_);
        sweepSlots_ = true;
        // Kept until the end of the frame so pointers held this frame stay valid.
        detachedComponents_.push_back(std::move(*it));
        // c is still usable here: detachedComponents_ owns it, although its place in the object's
        // list holds an empty pointer until the erase below.
        if (shapesDrawing(c)) drawablesChanged();
        o.components_.erase(it);
        break;
    }
    if (!inFrame_ && building_ == 0 && holdDestroy_ == 0) destroyPending();
}

// Repeats until the queue is empty, because destroyed hooks may destroy further objects, and those
// are queued while the hook runs.
void Engine::destroyPending() {
    while (!toDestroy_.empty()) {
        auto list = std::move(toDestroy_);
        toDestroy_.clear();
        for (Object* o : list)
            if (alive(o, o->id_)) destroyNow(*o);
    }
    // Only a removed component leaves a dead slot behind.
    if (sweepSlots_) {
        // Slots are judged by id alone, without touching their component pointer, which may
        // already be dangling.
        std::erase_if(behaviours_, [&](const Slot& s) { return !liveComponents_.contains(s.cid); });
        std::erase_if(toStart_, [&](const Slot& s) { return !liveComponents_.contains(s.cid); });
        sweepSlots_ = false;
    }
    // Must follow the sweep: until then behaviours_ may still hold pointers to these components.
    detachedComponents_.clear();
}

void Engine::destroyNow(Object& o) {
    // Hooks first (the whole subtree), then free.
    std::function<void(Object&)> hooks = [&](Object& x) {
        for (size_t i = 0; i < x.components_.size(); ++i) {
            Component& c = *x.components_[i];
            if (!c.created_) continue;
            // An active object's components are told they are hidden before they are told they are
            // destroyed, the same order as deactivating first. Parents come before their children.
            if (x.activeInHierarchy_) hook(c, &Component::hidden, "hidden");
            hook(c, &Component::destroyed, "destroyed");
        }
        for (size_t i = 0; i < x.children_.size(); ++i) hooks(*x.children_[i]);
    };
    hooks(o);
    // Unregisters the whole subtree before any memory goes, so alive() already answers false while
    // destructors run.
    finishDestroy(o);
    // Takes the object out of its owner's list before freeing it, so its destructor does not run
    // in the middle of that vector's erase.
    std::unique_ptr<Object> owned;
    auto takeFrom = [&](std::vector<std::unique_ptr<Object>>& v) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->get() == &o) {
                owned = std::move(*it);
                v.erase(it);
                return;
            }
    };
    if (o.parent_)
        takeFrom(o.parent_->children_);
    else if (o.scene_)
        takeFrom(o.template_ ? o.scene_->templates_ : o.scene_->roots_);
    reshaped();
    // `owned` frees the subtree here.
}

void Engine::finishDestroy(Object& o) {
    for (auto& ch : o.children_) finishDestroy(*ch);
    for (auto& c : o.components_) {
        // Destroy routine frames now; their locals may refer to the component.
        for (auto& r : routines_)
            if (r.cid == c->cid_ && r.h) {
                // The emptied slot stays in routines_, since this may run while the list is in
                // use; resumeRoutines() drops it on its next pass.
                r.h.destroy();
                r.h = {};
            }
    }
    unregisterObject(o);
    if (pressTarget_.get() == &o) pressTarget_ = Ref();
    if (hoverTarget_.get() == &o) hoverTarget_ = Ref();
}

// Compares both address and id. Ids count up and are not reused, so a new object that happens to
// get the address of a freed one is not mistaken for it.
bool Engine::alive(const Object* o, uint64_t id) const {
    return o && live_.find(id) == o;
}

Component* Engine::component(uint64_t cid) const {
    return liveComponents_.find(cid);
}

// Returns the first match in index order that is active and not marked destroyed. Inactive objects
// of the same name are passed over, and nullptr means that no usable one is left.
Object* Engine::find(std::string_view name) const {
    auto it = names_.find(name);
    if (it == names_.end()) return nullptr;
    for (Object* o : it->second)
        if (o->activeInHierarchy_ && !o->destroyed_) return o;
    return nullptr;
}

Object& Engine::require(std::string_view name) const {
    if (Object* o = find(name)) return *o;
    throw Missing("no active object named '" + std::string(name) + "'");
}

// Visits parents before children and skips everything below an inactive object. The lists are
// walked by index because f may append to them. An object that is marked destroyed but not yet
// freed is still visited.
void Engine::forEachActive(const std::function<void(Object&)>& f) const {
    std::function<void(Object&)> walk = [&](Object& o) {
        if (!o.activeInHierarchy_) return;
        f(o);
        for (size_t i = 0; i < o.children_.size(); ++i) walk(*o.children_[i]);
    };
    for (auto& s : scenes_)
        for (size_t i = 0; i < s->roots_.size(); ++i) walk(*s->roots_[i]);
}

// ---------------------------------------------------------------- scenes

void Engine::registerScene(std::string name, SceneBuilder builder) { builders_[lower(name)] = std::move(builder); }

bool Engine::hasScene(std::string_view name) const { return builderFor(name) != nullptr; }

// Scene names are stored in lower case, so "Menu" and "menu" are the same scene. The pointer
// refers into the registry, which is why doLoad() copies the builder before running it.
const SceneBuilder* Engine::builderFor(std::string_view name) const {
    auto it = builders_.find(lower(name));
    return it == builders_.end() ? nullptr : &it->second;
}

Scene* Engine::sceneByName(std::string_view name) const {
    std::string l = lower(name);
    for (auto& s : scenes_)
        if (lower(s->name_) == l) return s.get();
    return nullptr;
}

// A scene loaded or waiting to load is not loaded a second time.
bool Engine::loadedOrLoading(std::string_view name) const {
    // Queued loads count as well, so asking twice in one frame for the same scene loads it once.
    if (sceneByName(name)) return true;
    std::string l = lower(name);
    for (auto& r : loads_)
        if (lower(r.name) == l) return true;
    return false;
}

// An unknown name throws right away, even if the load itself would be postponed. The scene is
// built during this call only when no frame, build or hook is running; otherwise it is queued for
// the end of a frame.
void Engine::loadScene(std::string_view name, LoadMode mode) {
    if (!builderFor(name)) throw Missing("no scene named '" + std::string(name) + "'");
    if (loadedOrLoading(name)) return;
    if (inFrame_ || building_ > 0 || holdDestroy_ > 0) {
        loads_.push_back({std::string(name), mode, nullptr});
        return;
    }
    doLoad(std::string(name), mode);
}

std::shared_ptr<AsyncLoad> Engine::loadSceneAsync(std::string_view name, LoadMode mode) {
    if (!builderFor(name)) throw Missing("no scene named '" + std::string(name) + "'");
    auto op = std::make_shared<AsyncLoad>();
    op->scene = std::string(name);
    op->mode = mode;
    // The request becomes due only in a later frame, so the caller always has time to use the
    // handle before the load starts.
    op->requestedFrame = frame_;
    if (loadedOrLoading(name)) {
        // A second request for a scene that is still queued shares the handle of the first, so
        // both callers see the same completion.
        for (auto& r : loads_)
            if (r.async && lower(r.name) == lower(name)) return r.async;
        op->isDone = true;  // the one load already asked for serves
        return op;
    }
    loads_.push_back({std::string(name), mode, op});
    return op;
}

// Moves the whole tree that contains o, because only roots belong to a scene's list: keeping a
// grandchild also keeps its parents and siblings. The scene that holds kept objects is made on
// first use, and doLoad() leaves it alone. A second call for the same tree changes nothing.
void Engine::keepAcrossLoads(Object& o) {
    Object* root = &o;
    while (root->parent_) root = root->parent_;
    if (!kept_) {
        auto s = std::make_unique<Scene>();
        s->name_ = "DontDestroyOnLoad";
        s->kept_ = true;
        kept_ = s.get();
        scenes_.push_back(std::move(s));
    }
    if (root->scene_ == kept_) return;
    reshaped();
    Scene* from = root->scene_;
    for (auto it = from->roots_.begin(); it != from->roots_.end(); ++it)
        if (it->get() == root) {
            kept_->roots_.push_back(std::move(*it));
            from->roots_.erase(it);
            break;
        }
    std::function<void(Object&)> setScene = [&](Object& x) {
        x.scene_ = kept_;
        for (auto& c : x.children_) setScene(*c);
    };
    // Every descendant needs the new scene, since create() copies scene_ from the parent.
    setScene(*root);
}

void Engine::performLoads(bool asyncOnly) {
    if (loads_.empty()) return;
    std::vector<LoadRequest> run, keep;
    for (auto& r : loads_) {
        // Async requests run in the pass at the start of a frame, and only in a frame after the
        // one they were made in: one asked for in frame 7 runs in frame 8 at the earliest. The
        // others run in the pass at the end.
        bool due = r.async ? frame_ > r.async->requestedFrame && asyncOnly : !asyncOnly;
        (due ? run : keep).push_back(std::move(r));
    }
    // Settled before anything is loaded, so requests made by a builder or a callback are added to
    // the new list and wait for a later pass.
    loads_ = std::move(keep);
    for (auto& r : run) {
        guarded("loading scene " + r.name, [&] { doLoad(r.name, r.mode); });
        if (r.async) {
            // Set even if the builder failed, so whoever waits for the handle does not wait
            // forever.
            r.async->isDone = true;
            for (auto& f : r.async->completed) guarded("scene load callback", f);
        }
    }
}

// Builds a scene by running its builder with buildScene_ pointing at the new scene, so root
// objects it creates land there. Replace first destroys the roots of all scenes except the kept
// one; any other mode leaves the existing scenes and the active one in place.
void Engine::doLoad(const std::string& name, LoadMode mode) {
    const SceneBuilder* b = builderFor(name);
    if (!b) throw Missing("no scene named '" + name + "'");
    SceneBuilder builder = *b;  // the registry may change while building
    ++activity_;
    if (mode == LoadMode::Replace) {
        // Collected first, because destroying an object edits the root lists being read.
        std::vector<Object*> doomed;
        for (auto& s : scenes_)
            if (!s->kept_)
                for (auto& r : s->roots_) doomed.push_back(r.get());
        // With the count raised, destroy() only marks and queues. All old objects are therefore
        // marked before the first destroyed hook runs, and a single destroyPending() then frees
        // them together.
        ++holdDestroy_;
        for (Object* o : doomed) destroy(*o);
        --holdDestroy_;
        destroyPending();
        std::erase_if(scenes_, [](const std::unique_ptr<Scene>& s) { return !s->kept_; });
        reshaped();
        active_ = nullptr;
    }
    auto s = std::make_unique<Scene>();
    s->name_ = name;
    Scene* scene = s.get();
    scenes_.push_back(std::move(s));
    reshaped();
    // After a replace the new scene becomes active. An added scene becomes active only if there
    // was none.
    if (!active_ || mode == LoadMode::Replace) active_ = scene;
    Scene* prevBuild = buildScene_;
    buildScene_ = scene;
    ++building_;
    try {
        builder(*this);
    } catch (...) {
        // Both values must be restored on a throw as well; a leftover building_ would hold back
        // created hooks and immediate frees from then on.
        --building_;
        buildScene_ = prevBuild;
        throw;
    }
    --building_;
    buildScene_ = prevBuild;
    if (building_ == 0) {
        auto pending = std::move(deferredCreated_);
        deferredCreated_.clear();
        for (Component* c : pending)
            if (liveComponents_.contains(c->cid_) && c->object().activeInHierarchy_) runCreated(*c);
        if (!inFrame_ && holdDestroy_ == 0) destroyPending();
    }
}

// ---------------------------------------------------------------- calls and routines

void Engine::invoke(Component& c, std::string_view method, float delay) {
    // The due time is absolute, and a negative delay counts as zero. At time 2.0 a delay of 0.5
    // falls due at 2.5. Even with no delay the call waits for processCalls() and does not run
    // here.
    calls_.push_back({c.cid_, std::string(method), time_ + double(std::max(0.0f, delay))});
}

// An empty method name cancels all waiting calls of the component.
void Engine::cancelInvoke(Component& c, std::string_view method) {
    std::erase_if(calls_, [&](const Call& k) { return k.cid == c.cid_ && (method.empty() || k.method == method); });
}

// Returns true if the component has the method, including when its handler throws. An unknown
// method throws UnknownMethod in strict mode; otherwise it is logged and the result is false.
bool Engine::call(Component& c, std::string_view method) {
    bool answered = false;
    bool threw = true;  // a handler that fails still has the method
    guarded(std::string(method) + " of '" + c.object().name() + "'", [&] {
        answered = c.receive(method);
        threw = false;
    });
    if (answered || threw) return true;
    std::string what = "no method '" + std::string(method) + "' on " + typeName(c) + " of '" + c.object().name() + "'";
    if (strictCalls) throw UnknownMethod(what);
    log(what);
    return false;
}

void Engine::processCalls() {
    if (calls_.empty()) return;
    std::vector<Call>& due = dueScratch_;  // reused: no allocation per frame
    due.clear();
    // Due calls leave the list before any of them runs, so a handler may use invoke() freely; what
    // it adds waits for the next frame. The small tolerance makes up for rounding in the summed
    // clock.
    std::erase_if(calls_, [&](Call& k) {
        if (k.due > time_ + 1e-9) return false;
        due.push_back(std::move(k));
        return true;
    });
    if (!due.empty()) ++activity_;
    // In the order they fall due, ties in the order they were made (an
    // insertion sort: few at a time, and stable_sort would allocate).
    for (size_t i = 1; i < due.size(); ++i)
        for (size_t j = i; j > 0 && due[j].due < due[j - 1].due; --j) std::swap(due[j], due[j - 1]);
    // The component is looked up by id at the last moment, as an earlier call may have removed it;
    // its call is then dropped silently.
    for (auto& k : due)
        if (Component* c = component(k.cid)) guarded("delayed call", [&] { call(*c, k.method); });
}

// Takes over the coroutine handle and runs it at once up to its first wait. A routine that ends
// without waiting is already destroyed by resume() and never enters the list.
void Engine::startRoutine(Component& c, Routine r) {
    RoutineSlot slot{c.cid_, r.release()};
    if (!slot.h) return;
    resume(slot);
    if (slot.h) routines_.push_back(slot);
}

// Empties the slots and leaves them in place, so the list keeps its size for anyone walking it.
void Engine::stopRoutines(Component& c) {
    for (auto& r : routines_)
        if (r.cid == c.cid_ && r.h) {
            r.h.destroy();
            r.h = {};
        }
}

// Runs one routine until it next waits or ends. On return, slot.h is empty if the routine has
// finished, and callers rely on that to decide whether to keep it.
void Engine::resume(RoutineSlot& slot) {
    slot.h.promise().wait = Routine::promise_type::Wait::None;
    ++activity_;
    slot.h.resume();
    // The stored error has to be taken out before the handle is destroyed below, because the
    // promise lives inside the coroutine frame.
    auto& p = slot.h.promise();
    if (p.error) {
        std::exception_ptr e = p.error;
        p.error = nullptr;
        // The routine may have removed its own component while it ran, in which case the message
        // names "?".
        Component* c = component(slot.cid);
        std::string what = "routine of '" + (c ? c->object().name() : std::string("?")) + "'";
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& ex) {
            failed(what, ex);
        } catch (...) {
            reportFailure(what, "unknown error");
        }
    }
    if (slot.h.done()) {
        slot.h.destroy();
        slot.h = {};
    }
}

// Runs twice per frame: the first pass serves waits for the next frame and for seconds, the second
// only waits for the end of the frame.
void Engine::resumeRoutines(bool endOfFrame) {
    if (routines_.empty()) return;
    using W = Routine::promise_type::Wait;
    // Both lists are kept between frames: no allocation per frame.
    std::vector<RoutineSlot>& list = routineScratch_;
    list.clear();
    // Leaves routines_ empty during the pass, so routines started meanwhile collect there and are
    // not resumed a second time by this loop.
    list.swap(routines_);
    std::vector<RoutineSlot>& keep = routineKeep_;
    keep.clear();
    for (auto& slot : list) {
        if (!slot.h) continue;
        Component* c = component(slot.cid);
        // A routine does not outlive the activity of its owner: if the component is gone or its
        // object is inactive or destroyed, the frame is destroyed and not resumed.
        if (!c || !c->object().activeInHierarchy_ || c->object().isDestroyed()) {
            slot.h.destroy();
            continue;
        }
        // p.frame is compared with the current frame so that no such wait ends in the frame it
        // began: a next-frame wait from frame 10 resumes in frame 11, and a wait of zero seconds
        // does as well.
        auto& p = slot.h.promise();
        bool due = false;
        if (endOfFrame)
            due = p.wait == W::EndOfFrame;
        else if (p.wait == W::NextFrame)
            due = frame_ > p.frame;
        else if (p.wait == W::Seconds || p.wait == W::SecondsQuietly)
            due = frame_ > p.frame && time_ + 1e-9 >= p.until;
        if (due) resume(slot);
        if (slot.h) keep.push_back(slot);
    }
    // Routines started while resuming were appended to routines_.
    for (auto& r : routines_) keep.push_back(r);
    // Swapping rather than copying lets both vectors keep their storage.
    routines_.swap(keep);
}

// ---------------------------------------------------------------- input

void Engine::pointerDown(Vec2 s) { events_.push_back({PointerEvent::Down, s}); }
void Engine::pointerMove(Vec2 s) { events_.push_back({PointerEvent::Move, s}); }
void Engine::pointerUp(Vec2 s) { events_.push_back({PointerEvent::Up, s}); }
// Carries no position, and applyPointerEvent() then leaves the last known one untouched.
void Engine::pointerLeave() { events_.push_back({PointerEvent::Leave, {}}); }

// The first registered camera that is tagged, active and not destroyed. Callers must handle
// nullptr, as screenToWorld() does.
Camera* Engine::mainCamera() const {
    for (Camera* c : cameras)
        if (c->object().tag == "MainCamera" && c->object().activeInHierarchy() && !c->object().isDestroyed())
            return c;
    return nullptr;
}

namespace {
// An object without a renderer sorts as 0, level with renderers that use that order.
int sortingOf(const Object& o) {
    if (auto* r = o.get<Renderer>()) return r->sortingOrder;
    return 0;
}
}  // namespace

// Without a camera, the middle of the logical screen is the world origin: on an 800x600 screen the
// point (500, 300) becomes (100, 0).
Vec2 Engine::screenToWorld(Vec2 screen) const {
    Camera* cam = mainCamera();
    return cam ? cam->screenToWorld({screen.x, screen.y, 0}).xy()
               : Vec2{screen.x - screen_.x * 0.5f, screen.y - screen_.y * 0.5f};
}

// The index holds every registered collider, active or not (activity is
// looked at when picking), by the box it covers in the world as it stood
// when the index was built: in a grid of buckets over all the boxes, or in
// a list tried at every pick for boxes too large for a bucket or that no
// box describes (a collapsed parent maps every point onto its origin).
void Engine::buildPickIndex() const {
    // Built from the const pick(), as a cache. boxes runs parallel to colliders, so one index i
    // names the same collider in boxes, items and always.
    PickIndex& ix = pickIndex_;
    const size_t n = colliders.size();
    ix.boxes.resize(n);
    ix.always.clear();
    float bx0 = std::numeric_limits<float>::infinity(), by0 = bx0, bx1 = -bx0, by1 = -bx0;
    const Object* lastParent = nullptr;
    bool haveParent = false;
    Mat2D parentWorld;
    for (size_t i = 0; i < n; ++i) {
        const BoxCollider* c = colliders[i];
        const Object& o = c->object();
        // The parent's matrix is reused while neighbouring colliders share a parent. The separate
        // flag is needed because a null parent is a valid value, namely that of a root object.
        if (!haveParent || o.parent_ != lastParent) {
            lastParent = o.parent_;
            haveParent = true;
            parentWorld = lastParent ? lastParent->worldMatrix() : Mat2D{};
        }
        PickIndex::Box& b = ix.boxes[i];
        b.inGrid = false;
        Mat2D local = o.localMatrix();
        if (parentWorld.determinant() == 0 || local.determinant() == 0) {
            // A collapsed box: no point is in it, or (rotated, or under a
            // collapsed parent) the engine's test may find any point in it.
            if (o.localRotation != 0 || parentWorld.determinant() == 0) ix.always.push_back(uint32_t(i));
            // An unrotated collapsed box under a sound parent ends up in neither list, so it is
            // not offered to the pick at all.
            continue;
        }
        Mat2D m = parentWorld * local;
        auto [lo, hi] = c->localBox();
        float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
        // All four corners are needed: once the box is rotated, its extremes may come from any of
        // them.
        for (Vec2 corner : {lo, hi, Vec2{lo.x, hi.y}, Vec2{hi.x, lo.y}}) {
            Vec2 w = m.apply(corner);
            x0 = std::min(x0, w.x), x1 = std::max(x1, w.x);
            y0 = std::min(y0, w.y), y1 = std::max(y1, w.y);
        }
        if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) {
            ix.always.push_back(uint32_t(i));
            continue;
        }
        // Widened a little: the test maps the point the other way, with its
        // own rounding, and a point on the edge is in.
        float pad = 1e-3f + 1e-4f * std::max({std::fabs(x0), std::fabs(x1), std::fabs(y0), std::fabs(y1)});
        // For coordinates up to 10 the padding is 0.001 + 0.0001 * 10 = 0.002 on each side. It
        // only lets in extra candidates; containsInParent() still decides.
        b = {x0 - pad, y0 - pad, x1 + pad, y1 + pad, true};
        bx0 = std::min(bx0, b.x0), by0 = std::min(by0, b.y0);
        bx1 = std::max(bx1, b.x1), by1 = std::max(by1, b.y1);
    }
    size_t inGrid = 0;
    for (const auto& b : ix.boxes) inGrid += b.inGrid;
    // Aims at about one box per bucket: 100 boxes give a 10 by 10 grid, and 10000 would give 100
    // but are held to 64. With no boxes there is no grid, and pick() checks cols before using it.
    ix.cols = ix.rows = inGrid ? std::clamp(int(std::ceil(std::sqrt(double(inGrid)))), 1, 64) : 0;
    // One entry more than there are buckets, so start[b + 1] ends bucket b even for the last one.
    ix.start.assign(size_t(ix.cols) * size_t(ix.rows) + 1, 0);
    ix.items.clear();
    if (inGrid) {
        ix.x0 = bx0, ix.y0 = by0;
        // The lower limit keeps column() from dividing by zero when the boxes have almost no
        // extent.
        ix.cellW = std::max((bx1 - bx0) / float(ix.cols), 1e-6f);
        ix.cellH = std::max((by1 - by0) / float(ix.rows), 1e-6f);
        // Boxes over more than a quarter of the buckets are tried at every pick.
        const int big = std::max(4, ix.cols * ix.rows / 4);
        auto span = [&](const PickIndex::Box& b, int& cx0, int& cy0, int& cx1, int& cy1) {
            cx0 = ix.column(b.x0), cx1 = ix.column(b.x1);
            cy0 = ix.row(b.y0), cy1 = ix.row(b.y1);
        };
        for (size_t i = 0; i < n; ++i) {
            PickIndex::Box& b = ix.boxes[i];
            if (!b.inGrid) continue;
            int cx0, cy0, cx1, cy1;
            span(b, cx0, cy0, cx1, cy1);
            // In a 10 by 10 grid the limit is 25 buckets: a box over 5 by 5 stays, one over 6 by 5
            // moves to the always list. Clearing inGrid makes the second pass skip it, so the
            // counts and the filled entries agree.
            if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > big) {
                b.inGrid = false;
                ix.always.push_back(uint32_t(i));
                continue;
            }
            for (int y = cy0; y <= cy1; ++y)
                for (int x = cx0; x <= cx1; ++x) ++ix.start[size_t(y * ix.cols + x) + 1];
        }
        // Turns counts into offsets. Counts of 2, 0 and 3 were stored one place up as 0, 2, 0, 3
        // and become 0, 2, 2, 5, so the third bucket holds items 2 to 4.
        for (size_t k = 1; k < ix.start.size(); ++k) ix.start[k] += ix.start[k - 1];
        ix.items.resize(ix.start.back());
        // A second copy serves as write positions that move on as buckets fill, while start stays
        // as it is for the reads in pick().
        ix.fill.assign(ix.start.begin(), ix.start.end() - 1);
        // Colliders are entered in ascending order, so each bucket is sorted, which the merge in
        // pick() depends on.
        for (size_t i = 0; i < n; ++i) {
            const PickIndex::Box& b = ix.boxes[i];
            if (!b.inGrid) continue;
            int cx0, cy0, cx1, cy1;
            span(b, cx0, cy0, cx1, cy1);
            for (int y = cy0; y <= cy1; ++y)
                for (int x = cx0; x <= cx1; ++x) ix.items[ix.fill[size_t(y * ix.cols + x)]++] = uint32_t(i);
        }
    }
    // Oversized boxes were appended after the collapsed ones, so the list has to be put back in
    // registry order for the same merge.
    std::sort(ix.always.begin(), ix.always.end());
    ix.built = true;
    // These four values let pick() notice that the index is out of date without comparing every
    // collider.
    ix.activity = activity_;
    ix.registry = colliders.size();
    ix.first = colliders.empty() ? nullptr : colliders.front();
    ix.last = colliders.empty() ? nullptr : colliders.back();
}

// Clamped because a point on the far edge falls one past the end: with x0 at 0, cells of 10 and 4
// columns, x = 40 gives 4 and is brought back to 3.
int Engine::PickIndex::column(float x) const { return std::clamp(int(std::floor((x - x0) / cellW)), 0, cols - 1); }
int Engine::PickIndex::row(float y) const { return std::clamp(int(std::floor((y - y0) / cellH)), 0, rows - 1); }

// Finds the topmost object under a screen point: the highest sorting order wins, and among equals
// the object registered later. Returns nullptr if nothing is hit. A full scan and the index lead
// to the same test, so they differ only in how many colliders reach it.
Object* Engine::pick(Vec2 screen) const {
    Vec2 world = screenToWorld(screen);
    Object* best = nullptr;
    int bestSort = 0;
    uint64_t bestOrder = 0;
    // Colliders mostly share a parent (the board's cells): map the point into
    // each parent's space once.
    const Object* lastParent = nullptr;
    bool haveParentPoint = false;
    Vec2 parentPoint = world;
    auto consider = [&](BoxCollider* c) {
        Object& o = c->object();
        if (!o.activeInHierarchy_ || o.destroyed_ || !c->enabled) return;
        if (!haveParentPoint || o.parent_ != lastParent) {
            lastParent = o.parent_;
            haveParentPoint = true;
            parentPoint = lastParent ? lastParent->worldMatrix().inverse().apply(world) : world;
        }
        if (!c->containsInParent(parentPoint)) return;
        int s = sortingOf(o);
        if (!best || s > bestSort || (s == bestSort && o.order_ > bestOrder)) {
            best = &o;
            bestSort = s;
            bestOrder = o.order_;
        }
    };
    PickIndex& ix = pickIndex_;
    // Outside the input phase objects may move between two picks, so each one tests every collider
    // and drops the index.
    if (!inInput_) {
        ix.built = ix.scanned = false;
        for (BoxCollider* c : colliders) consider(c);
        return best;
    }
    // While the input is read, through the index: made at the second pick
    // (a frame with one sample tests every collider once, as cheap as making
    // it), again when objects or colliders came or went since.
    if (!ix.built && !ix.scanned) {
        ix.scanned = true;
        for (BoxCollider* c : colliders) consider(c);
        return best;
    }
    if (!ix.built || ix.activity != activity_ || ix.registry != colliders.size() ||
        (!colliders.empty() && (ix.first != colliders.front() || ix.last != colliders.back())))
        buildPickIndex();
    // The bucket's colliders and the ones tried everywhere, in registry order
    // (the order of the full test, for ties).
    const uint32_t* a = ix.always.data();
    const uint32_t* aEnd = a + ix.always.size();
    const uint32_t* g = nullptr;
    const uint32_t* gEnd = nullptr;
    // A point outside the grid can be in none of its boxes, so only the always list is tried.
    // Without this check the clamping in column() and row() would read an edge bucket for nothing.
    if (ix.cols > 0 && world.x >= ix.x0 && world.y >= ix.y0 && world.x <= ix.x0 + ix.cellW * float(ix.cols) &&
        world.y <= ix.y0 + ix.cellH * float(ix.rows)) {
        size_t bucket = size_t(ix.row(world.y) * ix.cols + ix.column(world.x));
        g = ix.items.data() + ix.start[bucket];
        gEnd = ix.items.data() + ix.start[bucket + 1];
    }
    // Merges two ascending lists. With 1 and 7 in always and 3 and 4 in the bucket, the order is
    // 1, 3, 4, 7. No index is in both, since a collider in always has inGrid cleared.
    while (a != aEnd || g != gEnd) {
        uint32_t i;
        if (g == gEnd || (a != aEnd && *a < *g))
            i = *a++;
        else
            i = *g++;
        const PickIndex::Box& b = ix.boxes[i];
        // A cheap rejection before the exact test. Entries from always have no usable box and go
        // straight to consider().
        if (b.inGrid && (world.x < b.x0 || world.x > b.x1 || world.y < b.y0 || world.y > b.y1)) continue;
        consider(colliders[i]);
    }
    return best;
}

// Every pointer sample the platform reported since the last frame is its own
// step, in order: the event itself (press, release, click), then the hooks of
// the pointer at that position (entered/exited, hovered, dragged). A frame
// without samples, or whose last event lifted the pointer, looks once at the
// pointer where it rests.
void Engine::processInput() {
    using P = Pointer::Phase;
    // A phase such as Began lasts for a single frame, so last frame's value is aged before new
    // events are applied.
    if (pointer_.phase == P::Began || pointer_.phase == P::Moved) pointer_.phase = P::Stationary;
    if (pointer_.phase == P::Ended) pointer_.phase = P::None;
    std::vector<PointerEvent>& events = eventScratch_;  // reused: no allocation per frame
    events.clear();
    // Events that hooks queue while this batch is handled land in events_ and wait for the next
    // frame.
    events.swap(events_);
    if (!events.empty()) {
        pointerStale_ = false;
        ++activity_;
    }
    bool lastWasSample = false;
    for (const PointerEvent& ev : events) {
        switch (applyPointerEvent(ev)) {
            case EventResult::Sample:
                pointerStep();
                lastWasSample = true;
                break;
            case EventResult::Lifted: lastWasSample = false; break;
            case EventResult::Ignored: break;
        }
    }
    // For Down, Move, Up there is one step after Down, one after Move and this one after Up, so
    // the hover state is also settled once the pointer is lifted.
    if (!lastWasSample) pointerStep();
    // The queue keeps its storage for the next frame.
    events.clear();
    // Hands the storage back only if nothing was queued meanwhile; otherwise the swap would
    // discard those events.
    if (events_.empty()) events_.swap(events);
}

// Sends one hook to all components of an object and accepts null, so callers can pass an empty
// target.
void Engine::hookAll(Object* o, void (Component::*h)(), const char* name) {
    if (!o) return;
    for (size_t i = 0; i < o->components_.size() && alive(o, o->id_); ++i) hook(*o->components_[i], h, name);
}

// Applies one event and tells processInput() what to do next: a Sample gets its own pointer step,
// Lifted leaves that to the closing step, and Ignored changes nothing.
Engine::EventResult Engine::applyPointerEvent(const PointerEvent& ev) {
    using P = Pointer::Phase;
    switch (ev.kind) {
        case PointerEvent::Down: {
            if (pointer_.down) return EventResult::Ignored;  // one pointer drives the game
            pointer_.screen = ev.pos;
            pointer_.present = true;
            pointer_.down = true;
            pointer_.phase = P::Began;
            Object* t = pick(ev.pos);
            // Remembered until the release, because dragged and released go to the object that was
            // pressed, wherever the pointer is by then.
            pressTarget_ = Ref(t);
            focus_ = Ref();  // the pointer takes over from the keys
            if (t)
                if (auto* b = t->get<Button>()) b->isHeld = true;
            hookAll(t, &Component::pressed, "pressed");
            return EventResult::Sample;
        }
        case PointerEvent::Move:
            pointer_.screen = ev.pos;
            pointer_.present = true;
            // A move in the same frame as the press leaves Began in place, so code that looks once
            // per frame still sees the press.
            if (pointer_.down && pointer_.phase != P::Began) pointer_.phase = P::Moved;
            return EventResult::Sample;
        case PointerEvent::Up:
        case PointerEvent::Leave: {
            if (ev.kind == PointerEvent::Up) pointer_.screen = ev.pos;
            if (pointer_.down) {
                pointer_.down = false;
                pointer_.phase = P::Ended;
                Object* t = pressTarget_.get();
                // Cleared before the released hooks run, so they already find the press finished.
                pressTarget_ = Ref();
                if (t) {
                    if (auto* b = t->get<Button>()) b->isHeld = false;
                    hookAll(t, &Component::released, "released");
                    // A click needs the release over the object that was pressed. Leaving the
                    // screen also releases it but never clicks, and a released hook that destroyed
                    // the object prevents the click.
                    bool over = ev.kind == PointerEvent::Up && alive(t, t->id_) && pick(ev.pos) == t;
                    if (over && t->activeInHierarchy_) {
                        if (auto* b = t->get<Button>(); b && b->interactable && b->enabled) b->click();
                        if (auto* tg = t->get<Toggle>(); tg && tg->interactable && tg->enabled) tg->set(!tg->isOn);
                    }
                }
            }
            if (ev.kind == PointerEvent::Leave) pointer_.present = false;
            return EventResult::Lifted;
        }
    }
    return EventResult::Ignored;
}

// Brings the hover target up to date and sends the hooks for it. The old object gets exited before
// the new one gets entered, and hoverTarget_ changes in between.
void Engine::pointerStep() {
    // After a resize the last position is stale until the platform reports
    // the pointer again: it stays over what it was over.
    Object* cur = !pointer_.present ? nullptr : pointerStale_ ? hoverTarget_.get() : pick(pointer_.screen);
    Object* old = hoverTarget_.get();
    if (cur != old) {
        hookAll(old, &Component::exited, "exited");
        hoverTarget_ = Ref(cur);
        hookAll(cur, &Component::entered, "entered");
    }
    // Checked again, because an exited or entered hook may have got rid of the object.
    if (cur && alive(cur, cur->id_)) hookAll(cur, &Component::hovered, "hovered");
    if (pointer_.down) hookAll(pressTarget_.get(), &Component::dragged, "dragged");
}

// ---------------------------------------------------------------- frame

void Engine::runStarts() {
    // What waits for its object to be shown or its created hook starts only
    // after the engine did either (which sets startsWaiting_); what waits only
    // to be enabled (a plain field) is looked at every frame.
    const bool look = startsWaiting_ || enabledWaits_ > 0;
    // Cleared before the hooks run, so a component attached by a started hook sets it again for
    // the next frame.
    startsWaiting_ = false;
    if (toStart_.empty() || !look) return;
    enabledWaits_ = 0;
    size_t n = toStart_.size();
    std::vector<Slot>& waiting = startScratch_;  // reused: no allocation per frame
    waiting.clear();
    for (size_t i = 0; i < n; ++i) {
        Slot slot = toStart_[i];
        // The id is checked before the pointer is used, since the slot of a removed component may
        // still be here.
        if (!liveComponents_.contains(slot.cid)) continue;
        Component* c = slot.c;
        if (c->started_) continue;
        Object& o = c->object();
        if (!o.activeInHierarchy_ || !c->created_ || !c->enabled) {
            // Counts only components held back by their enabled field, because nobody reports a
            // change of that field; while there are some, the list is searched every frame.
            if (o.activeInHierarchy_ && c->created_) ++enabledWaits_;
            waiting.push_back(slot);
            continue;
        }
        // Set before the hook and never cleared here, so started runs at most once for each
        // component.
        c->started_ = true;
        hook(*c, &Component::started, "started");
    }
    // Components added by started hooks wait for the next frame.
    for (size_t i = n; i < toStart_.size(); ++i) waiting.push_back(toStart_[i]);
    toStart_.swap(waiting);
}

void Engine::runBehaviours(void (Component::*h)(), const char* name) {
    // Components added by these hooks wait for the next frame.
    size_t n = behaviours_.size();
    for (size_t i = 0; i < n; ++i) {
        // Entries stay allocated until the end of the frame; removed ones are flagged.
        Component* c = behaviours_[i].c;
        if ((h == &Component::frame && c->noFrameHook_) || (h == &Component::physicsStep && c->noPhysicsHook_))
            continue;
        // Nothing is sent before started has run. As runStarts() comes earlier in the frame, a
        // component can get started and its first frame hook in the same frame.
        if (!c->removed_ && c->started_ && c->object().activeInHierarchy_ && !c->object().destroyed_)
            hook(*c, h, name);
    }
}

// Advances the game by dt seconds. The order of the steps is part of the behaviour: starts precede
// physics, input precedes the frame hooks, and objects destroyed on the way are freed only after
// the last step that could use them.
void Engine::frame(float dt) {
    inFrame_ = true;
    ++frame_;
    dt_ = dt;
    time_ += double(dt);
    // A wake request is used up once its time is reached; otherwise nextWake() would keep
    // reporting a moment in the past.
    if (time_ + 1e-9 >= wake_) wake_ = std::numeric_limits<double>::infinity();
    if (!keys_.empty() || !bodies.empty()) ++activity_;
    // Comes before runStarts(), so components of a scene loaded here can start in this same frame.
    performLoads(true);
    runStarts();
    if (platform_.jobs) guarded("background job", [this] { platform_.jobs->poll(); });

    physicsClock_ += double(dt);
    // Physics runs in fixed steps and carries the rest over. With a step of 0.02, a frame of 0.05
    // from an empty clock runs two steps and leaves 0.01 for the next frame.
    while (physicsClock_ + 1e-9 >= double(fixedDeltaTime)) {
        physicsClock_ -= double(fixedDeltaTime);
        for (size_t i = 0; i < bodies.size(); ++i) {
            Rigidbody2D* b = bodies[i];
            if (b->object().activeInHierarchy() && b->enabled) b->step(fixedDeltaTime);
        }
        runBehaviours(&Component::physicsStep, "physicsStep");
    }

    inInput_ = true;
    processInput();
    inInput_ = false;
    // The frame hooks that follow may move objects, so the index is not carried beyond the input
    // phase.
    pickIndex_.built = pickIndex_.scanned = false;
    processKeys();
    runBehaviours(&Component::frame, "frame");

    processCalls();
    resumeRoutines(false);
    if (tweens_.update(dt)) ++activity_;
    for (size_t i = 0; i < particleSystems.size(); ++i) {
        ParticleSystem* p = particleSystems[i];
        if (!p->particles.empty()) {
            p->simulate(dt);
            ++activity_;
        }
    }
    if (platform_.audio) platform_.audio->update(dt);
    // Comes after tweens, particles and audio, so a routine waiting for the end of the frame sees
    // their results.
    resumeRoutines(true);
    inFrame_ = false;
    // Runs before the queued loads, so objects destroyed during the frame are gone before a new
    // scene is built.
    destroyPending();
    performLoads(false);
    flushPrefs();
    // Thrown last, when the frame is complete and its flags are reset. The exchange clears it, so
    // the next frame does not throw the same error again.
    if (strictFailure_) std::rethrow_exception(std::exchange(strictFailure_, nullptr));
}

// Writes out what the frame's preference changes held back. A storage error is logged and the game
// goes on.
void Engine::flushPrefs() {
    if (!platform_.prefs) return;
    try {
        platform_.prefs->flush();
    } catch (const std::exception& e) {
        reportFailure("flush preferences", e.what());
    }
}

namespace {
constexpr double kJobPoll = 0.02;  // seconds between looks at running background jobs
}

// Tells whether another frame is needed now. Routines that wait for a time do not count; an
// ordinary one enters through nextWake() when its time has come.
bool Engine::busy() const {
    if (tweens_.moving() || !loads_.empty() || pointer_.down || !events_.empty() || !keys_.empty() || !bodies.empty() ||
        startsWaiting_)
        return true;
    using W = Routine::promise_type::Wait;
    for (const RoutineSlot& r : routines_)
        if (r.h && r.h.promise().wait != W::Seconds && r.h.promise().wait != W::SecondsQuietly) return true;
    for (auto* p : particleSystems)
        if (!p->particles.empty()) return true;
    return nextWake() <= time_ + 1e-9;
}

// The earliest time at which something is due, taken from wake requests, tweens, routines, delayed
// calls and job polling. Routines in a SecondsQuietly wait are left out, so such a wait does not
// ask for a frame by itself.
double Engine::nextWake() const {
    double soonest = std::min(wake_, time_ + tweens_.nextStart());
    using W = Routine::promise_type::Wait;
    for (const RoutineSlot& r : routines_)
        if (r.h && r.h.promise().wait == W::Seconds) soonest = std::min(soonest, r.h.promise().until);
    for (const Call& c : calls_) soonest = std::min(soonest, c.due);
    // A background job's answer is taken by polling: look again soon while one runs.
    if (platform_.jobs && platform_.jobs->pending() > 0 && !platform_.jobs->wakesTheLoop())
        soonest = std::min(soonest, time_ + kJobPoll);
    return soonest;
}

// Asks, without running anything, whether runStarts() would find a component ready to start; the
// conditions must stay in step with the ones there.
bool Engine::startsPending() const {
    if (!startsWaiting_) return false;
    for (const Slot& slot : toStart_) {
        const Component* c = liveComponents_.find(slot.cid);
        if (!c) continue;
        if (!c->started_ && c->created_ && c->enabled && c->object().activeInHierarchy_ && !c->object().isDestroyed())
            return true;
    }
    return false;
}

// Keeps only the earliest request: asking for 5 and then 3 gives 3, and a later 4 changes nothing.
// frame() resets it when that time is reached.
void Engine::wakeAt(double t) { wake_ = std::min(wake_, t); }

}  // namespace engine
