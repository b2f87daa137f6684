// Keys and the keyboard focus over the buttons.
#include "engine/Engine.h"

#include <cmath>
#include <limits>

namespace engine {

namespace {

struct KeyNames {
    const char* name;
    Key key;
};
// keyName returns the first match, so "Back" must stand before "Escape" to remain the name of
// Key::Back.
constexpr KeyNames kKeyNames[] = {{"Back", Key::Back},   {"Escape", Key::Back}, {"Left", Key::Left},
                                  {"Right", Key::Right}, {"Up", Key::Up},       {"Down", Key::Down},
                                  {"Enter", Key::Enter}, {"Undo", Key::Undo},    {"Redo", Key::Redo}};

// Up is positive y. Keys without a direction give a zero vector.
Vec2 directionOf(Key k) {
    switch (k) {
        case Key::Left: return {-1, 0};
        case Key::Right: return {1, 0};
        case Key::Up: return {0, 1};
        case Key::Down: return {0, -1};
        default: return {0, 0};
    }
}

// An object counts as within itself, and a null `o` is within nothing.
bool within(const Object* o, const Object* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

}  // namespace

bool keyByName(std::string_view name, Key& out) {
    for (const KeyNames& k : kKeyNames)
        if (name == k.name) {
            out = k.key;
            return true;
        }
    return false;
}

const char* keyName(Key k) {
    for (const KeyNames& n : kKeyNames)
        if (n.key == k) return n.name;
    return "?";
}

// Only queues the key; it takes effect, and `done` is called, in processKeys.
void Engine::keyDown(Key k, std::function<void(bool)> done) { keys_.push_back({k, std::move(done)}); }

namespace {
// Screen point of the centre of a button's collider.
Vec2 centreOnScreen(const Engine& e, const BoxCollider& c) {
    auto [lo, hi] = c.localBox();
    Vec2 world = c.object().worldMatrix().apply((lo + hi) * 0.5f);
    if (Camera* cam = e.mainCamera()) return cam->worldToScreen({world.x, world.y, 0}).xy();
    // Without a camera the world origin sits at the middle of the screen: on a screen 800 wide, x
    // = 10 lands at 410.
    return {world.x + e.screenWidth() * 0.5f, world.y + e.screenHeight() * 0.5f};
}

const BoxCollider* focusCollider(const Object& o) {
    auto* b = o.get<Button>();
    auto* c = o.get<BoxCollider>();
    if (!b || !c || !b->enabled || !b->interactable || !c->enabled) return nullptr;
    if (!o.activeInHierarchy() || o.isDestroyed()) return nullptr;
    return c;
}
}  // namespace

bool Engine::isFocusable(const Object& o) const {
    const BoxCollider* c = focusCollider(o);
    if (!c) return false;
    Vec2 p = centreOnScreen(*this, *c);
    // The view is centred on the screen.
    Vec2 margin = (view_ - screen_) * 0.5f;
    // The margin is how far the view reaches past the screen on each side. A view 1000 wide on a
    // screen 800 wide gives 100, so x may run from -100 to 900.
    if (p.x < -margin.x || p.x > screen_.x + margin.x || p.y < -margin.y || p.y > screen_.y + margin.y) return false;
    // What is picked at the centre must be the button or something under it in the tree, so a
    // button covered at its centre cannot take the focus.
    return within(pick(p), &o);
}

std::vector<Object*> Engine::focusable() const {
    std::vector<Object*> out;
    for (BoxCollider* c : colliders)
        if (isFocusable(c->object())) out.push_back(&c->object());
    return out;
}

Object* Engine::focused() const {
    Object* o = focus_.get();
    // Checked anew on each call and focus_ is left alone, so a button that was disabled for a
    // while has its focus back once enabled.
    return o && isFocusable(*o) ? o : nullptr;
}

// From no focus, the button nearest the middle of the screen; else the
// nearest one in the key's direction, the distance across the direction
// counting double, so a button in line wins over a nearer one off to the side.
bool Engine::moveFocus(Key k) {
    std::vector<Object*> all = focusable();
    Object* from = focused();
    Vec2 at = from ? centreOnScreen(*this, *from->get<BoxCollider>()) : screen_ * 0.5f;
    Vec2 dir = directionOf(k);
    Object* best = nullptr;
    float bestScore = std::numeric_limits<float>::infinity();
    for (Object* o : all) {
        if (o == from) continue;
        Vec2 d = centreOnScreen(*this, *o->get<BoxCollider>()) - at;
        float score = d.length();
        if (from) {
            float along = d.x * dir.x + d.y * dir.y;
            // Leaves out buttons behind or level with the current one.
            if (along < 0.5f) continue;
            // For Right, a button at offset (100, 0) scores 100, while one at (60, 30) scores 60 +
            // 2 * 30 = 120 and loses although it is nearer.
            score = along + 2 * std::fabs(d.x * dir.y - d.y * dir.x);
        }
        // On a tie the button that comes first in `colliders` wins.
        if (score < bestScore) {
            best = o;
            bestScore = score;
        }
    }
    if (!best) return false;
    focus_ = Ref(best);
    return true;
}

bool Engine::applyKey(Key k) {
    switch (k) {
        case Key::Back: {
            bool taken = false;
            // Calls a copy, so the handler may replace onBack while it runs.
            if (auto back = onBack) guarded("back", [&] { taken = back(); });
            return taken;
        }
        case Key::Undo:
        case Key::Redo: {
            bool taken = false;
            if (auto edit = onEdit) guarded(keyName(k), [&] { taken = edit(k); });
            return taken;
        }
        case Key::Enter: {
            Object* o = focused();
            if (!o) return false;
            // The Button is there because focused() returns only objects that passed
            // focusCollider.
            o->get<Button>()->click();
            return true;
        }
        default: return moveFocus(k);
    }
}

void Engine::processKeys() {
    if (keys_.empty()) return;
    // Takes the whole queue first, so a key queued by a callback waits for the next call and the
    // loop's vector does not change under it.
    auto keys = std::move(keys_);
    keys_.clear();
    for (KeyEvent& ev : keys) {
        bool taken = applyKey(ev.key);
        // The callback runs for refused keys too, with false.
        if (ev.done) guarded("key " + std::string(keyName(ev.key)), [&] { ev.done(taken); });
    }
}

}  // namespace engine
