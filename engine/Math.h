/*
 * Plain value arithmetic with no shared state: the operators and helpers return new values and
 * leave their operands alone. Mat2D::trs turns position, rotation and scale into a matrix,
 * operator* chains such matrices down a hierarchy, apply maps points through the result, and
 * inverse maps them back.
 */
#pragma once
// Small value types: vectors, colours and a 2D affine matrix.
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr bool operator==(const Vec2&) const = default;
    float length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
    // t is not clamped: going from 0 to 10, 0.25 gives 2.5 and 1.5 runs on to 15.
    static constexpr Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};

// RGBA colour with float components. Alpha above 1 is allowed (and drawn opaque).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    static constexpr Color lerp(Color x, Color y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // From 0xRRGGBB.
    static constexpr Color hex(unsigned rgb, float alpha = 1) {
        // The masks drop bits above the low 24: 0xFF8000 gives r 1, g 128/255 (about 0.502) and b
        // 0.
        return {float((rgb >> 16) & 0xff) / 255.0f, float((rgb >> 8) & 0xff) / 255.0f, float(rgb & 0xff) / 255.0f, alpha};
    }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
};

// Column-major 2D affine transform: [a c tx; b d ty].
struct Mat2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Mat2D trs(Vec2 t, float degrees, Vec2 s) {
        // Unrotated (most objects): cos and sin of +0 are 1 and +0 exactly.
        float cs = 1, sn = 0;
        // -0 compares equal to 0, so signbit sends it the long way, where sin keeps the sign and
        // gives -0.
        if (degrees != 0 || std::signbit(degrees)) {
            float rad = degrees * 3.14159265358979f / 180.0f;
            cs = std::cos(rad), sn = std::sin(rad);
        }
        return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
    }
    // The right operand acts first: (p * m).apply(v) is p.apply(m.apply(v)) up to rounding, so a
    // parent stands left of its child.
    Mat2D operator*(const Mat2D& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 applyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    float determinant() const { return a * d - b * c; }
    // Inverse; a singular matrix (zero scale) gives all zeros.
    Mat2D inverse() const {
        float det = determinant();
        if (det == 0) return {0, 0, 0, 0, 0, 0};
        float id = 1.0f / det;
        // The translation is undone through the inverted linear part. Scale 2 with tx 10 takes x 2
        // to 14; here det is 4, a becomes 0.5 and tx -5, which takes 14 back to 2.
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
};

}  // namespace engine
