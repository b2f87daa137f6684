// Asset loading by path, confined to the asset folder.
#include "engine/Assets.h"
#include "engine/StandardSprites.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(Assets, TextSpritesAudioAndRefusedPaths) {
    fs::path root = fs::temp_directory_path() / ("brellows-assets-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "brellows");
    fs::create_directories(root / "sound");
    std::ofstream(root / "brellows" / "0.txt") << "line0\nline1\n";
    std::ofstream(root / "secret.txt") << "outside";
    // 16-bit mono WAV with four samples.
    {
        std::ofstream w(root / "sound" / "click.wav", std::ios::binary);
        auto le32 = [&](uint32_t v) { w.write(reinterpret_cast<const char*>(&v), 4); };
        auto le16 = [&](uint16_t v) { w.write(reinterpret_cast<const char*>(&v), 2); };
        w << "RIFF";
        le32(36 + 8);
        w << "WAVEfmt ";
        le32(16);
        le16(1);
        le16(1);
        le32(4);
        le32(8);
        le16(2);
        le16(16);
        w << "data";
        le32(8);
        for (int16_t s : {0, 1000, -1000, 0}) le16(uint16_t(s));
    }
    engine::FileAssetLoader a((root / "brellows" / "..").string());
    EXPECT_EQ(a.text("brellows/0").value(), "line0\nline1\n");
    EXPECT_FALSE(a.text("brellows/9").has_value());
    auto clip = a.audio("sound/click");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "click");
    EXPECT_DOUBLE_EQ(clip->seconds(), 1.0);
    EXPECT_EQ(clip->samples[1], 1000);
    EXPECT_EQ(a.audio("sound/none"), nullptr);
    EXPECT_EQ(a.sprite("brellows/Decorations/Numbers/0"), nullptr);
    engine::FileAssetLoader inner((root / "brellows").string());
    for (const char* bad : {"../secret", "/etc/passwd", "a/../../secret", "..", "a\\..\\b"})
        EXPECT_FALSE(inner.text(bad).has_value()) << bad;
    auto circle = a.sprite("builtin/circle");
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->size.x, 100);
    ASSERT_TRUE(circle->pixels);
    const auto& px = *circle->pixels;
    EXPECT_EQ(px.rgba[(size_t(px.height / 2) * px.width + px.width / 2) * 4 + 3], 255);  // opaque centre
    EXPECT_EQ(px.rgba[3], 0);                                                      // clear corner
    EXPECT_FLOAT_EQ(engine::standardSprite("bar")->pivot.y, 0.5f);
    EXPECT_EQ(engine::standardSprite("nothing"), nullptr);
    fs::remove_all(root);
}
