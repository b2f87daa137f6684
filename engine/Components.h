#pragma once
// Built-in components: drawables, UI controls, colliders, camera, audio,
// particles and a simple 2D physics body.
#include "engine/Assets.h"
#include "engine/Object.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace engine {

template <class T, class Base = Component>
class BuiltIn : public Behaviour<T, Base> {
public:
    bool isBehaviour() const override { return false; }
};

// Anything drawn: a colour and a sorting order (higher draws on top).
class Renderer : public Component {
public:
    Color color = Color::white();
    int sortingOrder = 0;
};

// A sprite drawn at the object's transform. `size` 0 uses the sprite's own size.
class SpriteRenderer : public BuiltIn<SpriteRenderer, Renderer> {
public:
    Drawn drawn() const override { return Drawn::Sprite; }
    SpritePtr sprite;
    Vec2 size{0, 0};
    // Drawn with its edges on device pixels (when not rotated). A sprite
    // that is one cell of a grid, drawn `pixelGap` local units smaller than
    // its cell, snaps the cell's edges instead and keeps the gap a whole
    // number of pixels (at least one): the lines between cells come out
    // even at any scale.
    bool pixelSnap = false;
    float pixelGap = 0;
    // Drawn size in local units.
    Vec2 drawSize() const {
        if (size.x != 0 || size.y != 0) return size;
        return sprite ? sprite->size : Vec2{0, 0};
    }
    // Corners of the drawn rectangle in world space: min and max of the axis-aligned bounds.
    std::array<Vec2, 2> bounds() const;
};

// A UI picture: like a sprite, with its size given by the layout.
class Image : public BuiltIn<Image, SpriteRenderer> {
public:
    Drawn drawn() const override { return Drawn::Image; }
    bool raycastTarget = true;
};

enum class Align { Left, Center, Right };

class Text : public BuiltIn<Text, Renderer> {
public:
    Drawn drawn() const override { return Drawn::Text; }
    std::string text;
    float fontSize = 40;
    bool bold = false;
    Align align = Align::Center;
    Vec2 box{0, 0};  // wrapping box in local units; 0 = no wrapping
};

// A rectangle in local units with a pivot; `fillScreen` keeps it the size of
// the logical screen. Corners are reported like a UI layout rectangle.
class Rect : public BuiltIn<Rect> {
public:
    Vec2 size{0, 0};
    Vec2 pivot{0.5f, 0.5f};
    bool fillScreen = false;
    // Bottom-left, top-left, top-right, bottom-right, in local space.
    std::array<Vec3, 4> localCorners() const;
    std::array<Vec3, 4> worldCorners() const;
    void screenResized() override;
};

// Box for pointer picking, in local units. A zero size takes the size of the
// object's sprite, image or rect.
class BoxCollider : public BuiltIn<BoxCollider> {
public:
    Vec2 size{0, 0};
    Vec2 offset{0, 0};
    Vec2 effectiveSize() const;
    // The box in local units: lower-left and upper-right corners.
    std::array<Vec2, 2> localBox() const;
    bool contains(Vec2 world) const;
    // Same test for a point already in the parent's space.
    bool containsInParent(Vec2 parentPoint) const;
    void created() override;
    void destroyed() override;

private:
    // Where the box's origin lies in it, as a fraction of its size.
    Vec2 boxPivot() const;
    // The object's drawables that size the box, looked up again once any
    // object's drawables changed (a copy looks them up afresh).
    struct Sizing {
        uint64_t at = 0;  // Engine::drawablesVersion they were found at
        const SpriteRenderer* sprite = nullptr;
        const Rect* rect = nullptr;
        const Text* text = nullptr;
        Sizing() = default;
        Sizing(const Sizing&) {}
        Sizing& operator=(const Sizing&) = delete;
    };
    mutable Sizing sizing_;
    const Sizing& sizing() const;
};

class Button : public BuiltIn<Button> {
public:
    Drawn drawn() const override { return Drawn::Button; }
    bool interactable = true;
    std::vector<std::function<void(Object&)>> onClick;
    void addListener(std::function<void(Object&)> f) { onClick.push_back(std::move(f)); }
    // Runs the handlers with this button's object (the engine catches failures).
    void click();
    bool isHeld = false;  // the pointer went down on it and has not come up
};

class Toggle : public BuiltIn<Toggle> {
public:
    bool isOn = false;
    bool interactable = true;
    std::vector<std::function<void(bool)>> onValueChanged;
    void addListener(std::function<void(bool)> f) { onValueChanged.push_back(std::move(f)); }
    // Sets the value; runs the handlers when it changed and notify is set.
    void set(bool on, bool notify = true);
};

class InputField : public BuiltIn<InputField> {
public:
    std::string text;
    bool interactable = true;
    std::vector<std::function<void(const std::string&)>> onChanged;
    void setText(std::string t, bool notify = true);
};

// Orthographic camera. Screen coordinates are logical units with the origin
// at the lower-left corner of the screen.
class Camera : public BuiltIn<Camera> {
public:
    float orthographicSize = 960;  // half the visible height in world units
    // Keeps orthographicSize at half the screen height, one world unit per
    // logical unit, through every resize.
    bool followScreen = false;
    Vec3 screenToWorld(Vec3 screen) const;
    Vec3 worldToScreen(Vec3 world) const;
    // World units per logical screen unit.
    float unitsPerScreenUnit() const;
    void created() override;
    void destroyed() override;
    void screenResized() override;
};

// A scene's layout: `apply` places the objects for the current screen and
// view sizes. It runs when the component is created (for scene objects,
// after the builder) and again after every resize, so a scene laid out in one
// function follows a rotated phone or a resized window without a rebuild.
class ScreenLayout : public BuiltIn<ScreenLayout> {
public:
    std::function<void(Engine&)> apply;
    void run();
    void created() override { run(); }
    void screenResized() override { run(); }
};

class AudioSource : public BuiltIn<AudioSource> {
public:
    AudioClipPtr clip;
    bool loop = false;
    float volume = 1;
    float minDistance = 1, maxDistance = 500;
    enum class Rolloff { Logarithmic, Linear, Custom } rolloff = Rolloff::Logarithmic;
    bool playOnAwake = false;

    void play();
    void stop();
    bool isPlaying() const;
    void setVolume(float v);
    void created() override;
    void destroyed() override;

private:
    uint64_t voice_ = 0;
};

// Burst particles simulated in world space.
class ParticleSystem : public BuiltIn<ParticleSystem> {
public:
    Drawn drawn() const override { return Drawn::Particles; }
    struct Particle {
        Vec2 pos, vel;
        float age = 0, life = 1, size = 10, rotation = 0, spin = 0;
        Color color;
    };
    Color startColor = Color::white();
    int burstCount = 24;
    float startSpeed = 400;       // world units per second
    float speedJitter = 0.5f;     // 0..1 fraction of random speed variation
    float lifetime = 0.8f;
    float startSize = 14;
    float gravity = 0;            // world units per second², downwards
    float direction = 90;         // degrees; 90 = up
    float spread = 360;           // cone width in degrees
    bool confetti = false;        // rectangles in random palette colours, spinning
    std::vector<Color> palette;   // colours for confetti
    int sortingOrder = 50;

    // Plays this system and, with `withChildren`, every particle system below it.
    void play(bool withChildren = true);
    void stop();
    bool isPlaying() const { return !particles.empty(); }
    void simulate(float dt);
    void created() override;
    void destroyed() override;

    std::vector<Particle> particles;
    int playCount = 0;
};

// A 2D body integrated on every physics step.
class Rigidbody2D : public BuiltIn<Rigidbody2D> {
public:
    Vec2 velocity{0, 0};
    float mass = 1;
    float drag = 0;
    float gravityScale = 0;
    enum class ForceMode { Force, Impulse };
    void addForce(Vec2 f, ForceMode mode = ForceMode::Force);
    // Integrates accumulated forces over dt and moves the object.
    void step(float dt);
    Vec2 pendingForce() const { return force_; }
    void created() override;
    void destroyed() override;

private:
    Vec2 force_{0, 0};
};

}  // namespace engine
