/*
 * Keeps the object tree, its cached activity and its world transforms consistent. A parent owns
 * its children and a scene its roots and templates, so setParent moves ownership between those
 * lists. Activity is cached in activeInHierarchy_ and pushed downwards by refreshActive, while
 * world matrices, positions and scales are worked out on demand by walking up the parents. The
 * engine is told of renames, activity changes, moves and new components. Ref holds an address with
 * an id and asks the current engine whether the pair is still alive.
 */
#include "engine/Engine.h"

namespace engine {

Object::Object(Engine& e, std::string name, uint64_t id) : engine_(&e), name_(std::move(name)), id_(id) {}

Object::~Object() = default;

void Object::setName(std::string name) {
    if (name == name_) return;
    std::string old = std::move(name_);
    name_ = std::move(name);
    if (!template_) {
        // The index needs the old name as well as the new one, hence old is saved first; templates
        // stay out of the index.
        engine_->indexName(*this, old, false);
        engine_->indexName(*this, name_, true);
    }
}

void Object::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::refreshActive(bool parentActive) {
    bool now = activeSelf_ && parentActive && !template_;
    // Descendants depend on this flag besides their own, so if it has not changed the walk can
    // stop here.
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    if (now)
        engine_->activate(*this);
    else
        engine_->deactivate(*this);
    // By index, not iterator, so the loop survives children being added by what these calls run.
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->refreshActive(activeInHierarchy_);
}

Object& Object::requireChild(size_t i) const {
    if (i >= children_.size())
        throw Missing("object '" + name_ + "' has no child " + std::to_string(i) + " (it has " +
                      std::to_string(children_.size()) + ")");
    return *children_[i];
}

Object* Object::child(std::string_view name) const {
    for (auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

size_t Object::siblingIndex() const {
    if (parent_) {
        for (size_t i = 0; i < parent_->children_.size(); ++i)
            if (parent_->children_[i].get() == this) return i;
    } else if (scene_) {
        auto& roots = template_ ? scene_->templates_ : scene_->roots_;
        for (size_t i = 0; i < roots.size(); ++i)
            if (roots[i].get() == this) return i;
    }
    return 0;
}

void Object::setParent(Object* newParent, bool keepWorldPosition) {
    if (newParent == parent_) return;
    // The walk starts at newParent itself, so parenting an object to itself is refused too, before
    // anything has moved.
    for (Object* p = newParent; p; p = p->parent_)
        if (p == this) throw BadData("cannot parent '" + name_ + "' under its own descendant");
    // Read now: both are computed from the parent chain, which changes below.
    Vec3 world = position();
    Vec2 worldScale = lossyScale();
    // Take ownership out of the old place.
    std::unique_ptr<Object> self;
    auto takeFrom = [&](std::vector<std::unique_ptr<Object>>& v) {
        for (auto it = v.begin(); it != v.end(); ++it)
            if (it->get() == this) {
                // Moved out before the erase, which would otherwise destroy this object.
                self = std::move(*it);
                v.erase(it);
                return;
            }
    };
    if (parent_)
        takeFrom(parent_->children_);
    else if (scene_)
        takeFrom(template_ ? scene_->templates_ : scene_->roots_);
    if (!self) return;
    engine_->reshaped();
    parent_ = newParent;
    if (newParent) {
        newParent->children_.push_back(std::move(self));
        if (newParent->scene_ != scene_) {
            std::function<void(Object&)> setScene = [&](Object& o) {
                o.scene_ = newParent->scene_;
                for (auto& c : o.children_) setScene(*c);
            };
            setScene(*this);
        }
    } else {
        Scene* s = scene_ ? scene_ : engine_->activeScene();
        (template_ ? s->templates_ : s->roots_).push_back(std::move(self));
    }
    if (keepWorldPosition) {
        setPosition(world);
        Vec2 ps = parent_ ? parent_->lossyScale() : Vec2{1, 1};
        // World scale 6 under a parent of scale 2 gives a local 3; on an axis where the parent is
        // 0 the local scale stays.
        if (ps.x != 0) localScale.x = worldScale.x / ps.x;
        if (ps.y != 0) localScale.y = worldScale.y / ps.y;
    }
    refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

Mat2D Object::worldMatrix() const {
    Mat2D m = localMatrix();
    for (const Object* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

Vec3 Object::position() const {
    float z = localPosition.z;
    // Depth simply adds up, untouched by the scale and rotation of the parents: z 1 under z 2 is
    // 3.
    for (const Object* p = parent_; p; p = p->parent_) z += p->localPosition.z;
    Vec2 xy = parent_ ? parent_->worldMatrix().apply(localPosition.xy()) : localPosition.xy();
    return {xy.x, xy.y, z};
}

void Object::setPosition(Vec3 world) {
    if (!parent_) {
        localPosition = world;
        return;
    }
    Vec2 local = parent_->worldMatrix().inverse().apply(world.xy());
    localPosition = {local.x, local.y, world.z - parent_->position().z};
}

Vec2 Object::lossyScale() const {
    Vec2 s = localScale.xy();
    for (const Object* p = parent_; p; p = p->parent_) s = {s.x * p->localScale.x, s.y * p->localScale.y};
    return s;
}

void Object::attach(std::unique_ptr<Component> c) {
    c->owner_ = this;
    c->cid_ = engine_->nextId_++;
    // Taken before the move leaves c null; the engine hears of the component once it has its
    // owner, id and place in the list.
    Component& ref = *c;
    components_.push_back(std::move(c));
    engine_->componentAttached(*this, ref);
}

void Object::broadcast(std::string_view method) {
    // Tested again on each level, so an inactive child cuts off its whole branch.
    if (!activeInHierarchy_) return;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        engine_->guarded(method, [&] { c->receive(method); });
    }
    for (size_t i = 0; i < children_.size(); ++i) children_[i]->broadcast(method);
}

// Component conveniences.
Engine& Component::engine() const { return owner_->engine(); }
void Component::invoke(std::string_view method, float delay) { engine().invoke(*this, method, delay); }
void Component::cancelInvoke(std::string_view method) { engine().cancelInvoke(*this, method); }
void Component::startRoutine(Routine r) { engine().startRoutine(*this, std::move(r)); }
void Component::stopRoutines() { engine().stopRoutines(*this); }

Ref::Ref(Object* o) : ptr_(o), id_(o ? o->id() : 0) {}

Object* Ref::get() const {
    if (!ptr_) return nullptr;
    // ptr_ may dangle here, so it is not dereferenced; the id goes along to tell this object from
    // a later one at the same address.
    Engine* e = Engine::currentOrNull();
    return e && e->alive(ptr_, id_) ? ptr_ : nullptr;
}

Object& Ref::operator*() const {
    Object* o = get();
    if (!o) throw Missing("reference to an object that does not exist");
    return *o;
}

}  // namespace engine
