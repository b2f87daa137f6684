// The pictures the scenes draw by code.
#include "scenes/Art.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// FNV-1a of a sprite's RGBA, painted when first asked for.
uint64_t bytesHash(const engine::SpritePtr& s) {
    const engine::Pixels* px = s ? s->picture() : nullptr;
    if (!px) return 0;
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : px->rgba) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace

// The icons and marks are painted by one inlined loop that works out only
// each pixel's cover: every byte stays what the per-pixel colour gave.
TEST(Art, IconsAndMarksKeepTheirBytes) {
    const uint64_t icons[] = {0x322ebf974484d043ull, 0xd215ae52ee685288ull, 0xd6f95e77102894d3ull, 0xeb8d375c270dcb33ull,
                              0xb2161e72306d0433ull, 0x65272a661f812873ull, 0x29df4bf8aaed1bd3ull, 0xfbcc3b557fd3f5d3ull,
                              0x7815c62ffd4a67d8ull, 0xb38f253a33d1a665ull, 0x48870f35a1c9d36dull};
    const uint64_t marks[] = {0x0ae41e2219b6eef3ull, 0x8d794e98fdba8d63ull, 0xd504c531814a4583ull, 0x0a4b4ef8c811b11bull,
                              0xe78f23b1567b8123ull, 0xde36d823ff63d353ull};
    for (int k = 0; k <= int(art::Icon::Flame); ++k) {
        engine::SpritePtr s = art::icon(art::Icon(k));
        ASSERT_TRUE(s);
        EXPECT_EQ(s->picture()->width, 128);
        EXPECT_EQ(bytesHash(s), icons[k]) << "icon " << k;
    }
    for (int k = 0; k < 6; ++k) EXPECT_EQ(bytesHash(art::mark(k)), marks[k]) << "mark " << k;
}
