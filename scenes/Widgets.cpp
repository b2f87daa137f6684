/*
 * Builds the menus' common pieces out of engine objects and components. Each builder creates a
 * child under the given parent, gives it a sprite or text, and returns it for the caller to place.
 * Buttons and cards add a helper child, "Shadow" or "Rim", which resize() later finds by name.
 * Overlays and screens also register a layout callback, so they adapt when the window changes, and
 * part() finds the built objects again by name.
 */
#include "scenes/Widgets.h"

#include "scenes/Scenes.h"
#include "services/TextLocalizer.h"

#include <algorithm>

using engine::Color;
using engine::Object;

namespace widgets {

namespace {
// An overlay reaches well past the edges of the whole window.
void fitOverlay(Object& o) {
    // Takes the larger of the logical screen and the visible view on each axis, then enlarges it.
    // A 1080 by 1920 screen in a view no larger gives 3240 by 3840.
    engine::Engine& e = o.engine();
    const engine::Vec2 view = e.viewSize();
    o.require<engine::SpriteRenderer>().size = {std::max(e.screenWidth(), view.x) * 3, std::max(e.screenHeight(), view.y) * 2};
}
}  // namespace

engine::SpriteRenderer& sprite(Object& o, engine::SpritePtr s, Color c, int order, engine::Vec2 size) {
    auto& r = o.add<engine::SpriteRenderer>();
    r.sprite = std::move(s);
    r.color = c;
    r.sortingOrder = order;
    r.size = size;
    return r;
}

engine::Text& label(Object& parent, const char* name, const std::string& text, float size, unsigned rgb, int order,
                    bool bold, engine::Vec2 box) {
    Object& o = parent.engine().create(name, &parent);
    auto& t = o.add<engine::Text>();
    t.text = text;
    t.fontSize = size;
    t.color = Color::hex(rgb);
    t.bold = bold;
    t.sortingOrder = order;
    t.box = box;
    return t;
}

engine::Text& localized(Object& parent, const char* name, const char* key, float size, unsigned rgb, int order,
                        bool bold, engine::Vec2 box) {
    // The key itself serves as the first text, until the localizer puts the translation in its
    // place.
    engine::Text& t = label(parent, name, key, size, rgb, order, bold, box);
    t.object().add<TextLocalizer>().key = key;
    return t;
}

// The collider and the listener sit on the button's own object, so labels and icons added as
// children need none. The shadow takes the order below, which the caller must leave above whatever
// lies behind.
Object& button(Object& parent, const char* name, engine::Vec2 size, unsigned fill, int order,
               std::function<void(Object&)> press) {
    engine::Engine& e = parent.engine();
    Object& b = e.create(name, &parent);
    sprite(b, e.assets().sprite("builtin/roundedSquare"), Color::hex(fill), order, size);
    b.add<engine::BoxCollider>();
    b.add<engine::Button>().addListener(std::move(press));
    Object& shadow = e.create("Shadow", &b);
    shadow.localPosition = {0, -8, 0};
    // The 28 added here is repeated in resize(); change both together.
    sprite(shadow, e.assets().sprite("builtin/shadow"), Color(0, 0, 0, 0.45f), order - 1, {size.x + 28, size.y + 28});
    return b;
}

Object& icon(Object& parent, art::Icon kind, float size, unsigned rgb, int order) {
    Object& o = parent.engine().create("Icon", &parent);
    sprite(o, art::icon(kind), Color::hex(rgb), order, {size, size});
    return o;
}

Object& overlay(Object& parent, const char* name, int order) {
    engine::Engine& e = parent.engine();
    Object& o = e.create(name, &parent);
    sprite(o, e.assets().sprite("builtin/square"), Color(0, 0, 0, 0.6f), order);
    // Sized at once, so that it is right before the first layout callback runs.
    fitOverlay(o);
    o.add<engine::BoxCollider>();
    // The callback holds a handle and checks it, so it does nothing once the object is gone.
    engine::Ref ref = o;
    o.add<engine::ScreenLayout>().apply = [ref](engine::Engine&) {
        if (Object* v = ref.get()) fitOverlay(*v);
    };
    return o;
}

Object& card(Object& parent, const char* name, engine::Vec2 size, int order) {
    engine::Engine& e = parent.engine();
    Object& c = e.create(name, &parent);
    sprite(c, e.assets().sprite("builtin/roundedSquare"), Color::hex(kCard), order, size);
    Object& rim = e.create("Rim", &c);
    // Four units larger than the card and one order behind, so 2 units show on each side.
    sprite(rim, e.assets().sprite("builtin/roundedSquare"), Color::hex(kGrid), order - 1, {size.x + 4, size.y + 4});
    return c;
}

void resize(Object& o, engine::Vec2 size) {
    // Only sprites change here; a button's collider and labels are not touched. Objects without a
    // rim or shadow simply skip those steps.
    o.require<engine::SpriteRenderer>().size = size;
    if (Object* rim = o.child("Rim")) rim->require<engine::SpriteRenderer>().size = {size.x + 4, size.y + 4};
    if (Object* shadow = o.child("Shadow")) shadow->require<engine::SpriteRenderer>().size = {size.x + 28, size.y + 28};
}

Object& screenRect(engine::Engine& e, const char* name, std::function<void(engine::Engine&, Object&)> layout) {
    Object& screen = e.create(name);
    auto& rect = screen.add<engine::Rect>();
    rect.fillScreen = true;
    rect.size = e.screenSize();
    engine::Ref ref = screen;
    // The layout function is moved into the component, which keeps it for later runs. It is not
    // called here, so the caller can still add the children it will look for.
    screen.add<engine::ScreenLayout>().apply = [ref, layout = std::move(layout)](engine::Engine& en) {
        if (Object* o = ref.get()) layout(en, *o);
    };
    return screen;
}

void backdrop(engine::Engine& e) {
    // An existing main camera is taken to mean that the background is there too, so neither is
    // built twice.
    if (e.mainCamera()) return;
    buildMainCamera(e);
    buildBackground(e);
}

namespace {
// Depth first, with the root itself tested before its children. Where names repeat, as "Label" and
// "Icon" do, the first match wins, so start from the nearest parent.
Object* findPart(Object& root, std::string_view name) {
    if (root.name() == name) return &root;
    for (auto& c : root.children())
        if (Object* found = findPart(*c, name)) return found;
    return nullptr;
}
}  // namespace

Object& part(Object& root, std::string_view name) {
    // Throws rather than returning null, so a misspelt or renamed part shows up at the first
    // layout.
    if (Object* found = findPart(root, name)) return *found;
    throw engine::Missing("'" + root.name() + "' has no part '" + std::string(name) + "'");
}

}  // namespace widgets
