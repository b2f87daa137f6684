#pragma once
// Scene objects and the component base class.
#include "engine/Errors.h"
#include "engine/Math.h"
#include "engine/Routine.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class Engine;
class Object;
class Scene;
struct CloneMap;

// A component on a scene object. The engine calls the hooks below; derive
// game components from Behaviour<T> so that cloning a template copies them.
class Component {
public:
    Component() = default;
    // Copies the settings only; the copy belongs to no object yet.
    Component(const Component& o) : enabled(o.enabled) {}
    Component& operator=(const Component&) = delete;
    virtual ~Component() = default;

    virtual std::unique_ptr<Component> clone() const = 0;
    // After a template is cloned: point references into the template at the copies.
    virtual void remap(const CloneMap&) {}
    // Built-in drawables and controls take no part in the frame loop.
    virtual bool isBehaviour() const { return true; }
    // What a renderer makes of it (the built-in drawables and buttons say),
    // so that it need not try a cast per kind.
    enum class Drawn : uint8_t { Nothing, Sprite, Image, Text, Particles, Button };
    virtual Drawn drawn() const { return Drawn::Nothing; }

    // Hooks.
    virtual void created() {}
    virtual void shown() {}
    virtual void hidden() {}
    virtual void started() {}
    // Left as they are, frame and physicsStep note that the component has no
    // such hook, and the engine stops calling it.
    virtual void frame() { noFrameHook_ = true; }
    virtual void physicsStep() { noPhysicsHook_ = true; }
    virtual void destroyed() {}
    virtual void pressed() {}
    virtual void hovered() {}
    virtual void released() {}
    virtual void dragged() {}
    virtual void entered() {}
    virtual void exited() {}
    // The screen or the view changed size (Engine::setScreenSize): called on
    // every component of the loaded scenes, active or not, parents first.
    virtual void screenResized() {}

    // Named method, for messages and delayed calls. Returns false when this
    // component has no method of that name (an error for a delayed call, not
    // for a message).
    virtual bool receive(std::string_view /*method*/) { return false; }

    Object& object() const { return *owner_; }
    Engine& engine() const;
    uint64_t componentId() const { return cid_; }

    // Calls `method` on this component after `delay` seconds (dropped if the
    // component is destroyed first).
    void invoke(std::string_view method, float delay);
    void cancelInvoke(std::string_view method = {});
    // Starts a routine owned by this component; runs it up to its first wait.
    void startRoutine(Routine r);
    void stopRoutines();

    bool enabled = true;

private:
    friend class Object;
    friend class Engine;
    Object* owner_ = nullptr;
    uint64_t cid_ = 0;
    bool created_ = false;
    bool started_ = false;
    bool removed_ = false;  // taken off its object; freed at the end of the frame
    bool noFrameHook_ = false;  // frame() is the one above
    bool noPhysicsHook_ = false;  // physicsStep() is
};

// CRTP helper giving a component its clone().
template <class T, class Base = Component>
class Behaviour : public Base {
public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override { return std::make_unique<T>(static_cast<const T&>(*this)); }
};

// A weak reference to an object: empty once the object is gone.
class Ref {
public:
    Ref() = default;
    Ref(Object* o);                 // NOLINT(google-explicit-constructor)
    Ref(Object& o) : Ref(&o) {}     // NOLINT(google-explicit-constructor)
    Object* get() const;            // nullptr when unset or destroyed
    Object& operator*() const;      // throws Missing
    Object* operator->() const { return &**this; }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return id_ == o.id_; }
    uint64_t id() const { return id_; }

private:
    friend struct CloneMap;
    Object* ptr_ = nullptr;
    uint64_t id_ = 0;
};

// Template object → its clone, for Component::remap.
struct CloneMap {
    std::unordered_map<const Object*, Object*> map;
    Object* operator()(Object* o) const {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    }
    void fix(Ref& r) const {
        auto it = map.find(r.ptr_);
        if (r.ptr_ && it != map.end()) r = Ref(it->second);
    }
};

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    const std::string& name() const { return name_; }
    void setName(std::string name);
    uint64_t id() const { return id_; }
    std::string tag;

    // Activity.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);
    bool isDestroyed() const { return destroyed_; }
    bool isTemplate() const { return template_; }

    // Hierarchy.
    Object* parent() const { return parent_; }
    size_t childCount() const { return children_.size(); }
    Object* childAt(size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    // Child i, or throws Missing.
    Object& requireChild(size_t i) const;
    // Direct child by name (active or not); nullptr when none.
    Object* child(std::string_view name) const;
    size_t siblingIndex() const;
    void setParent(Object* newParent, bool keepWorldPosition = false);
    Scene* scene() const { return scene_; }
    Engine& engine() const { return *engine_; }

    // Transform: local values are plain fields.
    Vec3 localPosition{0, 0, 0};
    Vec3 localScale{1, 1, 1};
    float localRotation = 0;  // degrees about the view axis

    Mat2D localMatrix() const { return Mat2D::trs(localPosition.xy(), localRotation, localScale.xy()); }
    Mat2D worldMatrix() const;
    Vec3 position() const;
    void setPosition(Vec3 world);
    Vec2 lossyScale() const;

    // Components.
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    T& require() const {
        if (auto* t = get<T>()) return *t;
        throw Missing("object '" + name_ + "' has no " + typeid(T).name());
    }
    // First T on this object or a descendant, depth first.
    template <class T>
    T* findInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && !template_) return nullptr;
        if (auto* t = get<T>()) return t;
        for (auto& ch : children_)
            if (auto* t = ch->findInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void findAllInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_ && !template_) return;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : children_) ch->findAllInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    const std::vector<std::unique_ptr<Object>>& children() const { return children_; }

    // Sends a named message to every component of this object and its active
    // descendants; no receiver is required.
    void broadcast(std::string_view method);

private:
    friend class Engine;
    friend class Scene;
    Object(Engine& e, std::string name, uint64_t id);
    void attach(std::unique_ptr<Component> c);
    void refreshActive(bool parentActive);

    Engine* engine_;
    Scene* scene_ = nullptr;
    Object* parent_ = nullptr;
    std::string name_;
    uint64_t id_;
    uint64_t order_ = 0;  // creation sequence, for stable picking
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool template_ = false;
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
