// Asset loading by path, confined to the asset folder.
#include "engine/Assets.h"
#include "engine/Services.h"
#include "engine/StandardSprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(Assets, TextSpritesAudioAndRefusedPaths) {
    // The process id keeps test runs at the same time apart; the folder is removed first in case
    // an earlier run left one behind.
    fs::path root = fs::temp_directory_path() / ("brellows-assets-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "brellows");
    fs::create_directories(root / "sound");
    std::ofstream(root / "brellows" / "0.txt") << "line0\nline1\n";
    // Lies beside brellows/, where a loader confined to that folder could reach it only through
    // "..".
    std::ofstream(root / "secret.txt") << "outside";
    // 16-bit mono WAV with four samples.
    {
        std::ofstream w(root / "sound" / "click.wav", std::ios::binary);
        // Writes the value's bytes as they lie in memory, which is the order WAV wants on a
        // little-endian host.
        auto le32 = [&](uint32_t v) { w.write(reinterpret_cast<const char*>(&v), 4); };
        auto le16 = [&](uint16_t v) { w.write(reinterpret_cast<const char*>(&v), 2); };
        w << "RIFF";
        // The RIFF size leaves out its own eight-byte chunk header: 36 bytes of headers follow,
        // then 8 bytes of samples.
        le32(36 + 8);
        w << "WAVEfmt ";
        le32(16);
        // The fields follow in WAV's fixed order: PCM, one channel, 4 frames a second, 4 * 2 = 8
        // bytes a second, 2 bytes a frame, 16 bits a sample. At this rate the four samples last
        // exactly one second.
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
    // The loader's own folder may contain ".."; only the paths asked of it are confined.
    engine::FileAssetLoader a((root / "brellows" / "..").string());
    EXPECT_EQ(a.text("brellows/0").value(), "line0\nline1\n");
    EXPECT_FALSE(a.text("brellows/9").has_value());
    auto clip = a.audio("sound/click");
    ASSERT_TRUE(clip);
    // The clip is named after the last part of its path.
    EXPECT_EQ(clip->name, "click");
    EXPECT_DOUBLE_EQ(clip->seconds(), 1.0);
    EXPECT_EQ(clip->samples[1], 1000);
    EXPECT_EQ(a.audio("sound/none"), nullptr);
    EXPECT_EQ(a.sprite("brellows/Decorations/Numbers/0"), nullptr);
    // For "../secret" the file does exist, so an empty result shows that the path was refused, not
    // just that nothing was found.
    engine::FileAssetLoader inner((root / "brellows").string());
    for (const char* bad : {"../secret", "/etc/passwd", "a/../../secret", "..", "a\\..\\b"})
        EXPECT_FALSE(inner.text(bad).has_value()) << bad;
    auto circle = a.sprite("builtin/circle");
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->size.x, 100);
    ASSERT_TRUE(circle->pixels);
    const auto& px = *circle->pixels;
    // Four bytes a pixel with alpha last: in a 128 × 128 picture the centre's alpha is at (64 *
    // 128 + 64) * 4 + 3 = 33027.
    EXPECT_EQ(px.rgba[(size_t(px.height / 2) * px.width + px.width / 2) * 4 + 3], 255);  // opaque centre
    EXPECT_EQ(px.rgba[3], 0);                                                      // clear corner
    EXPECT_FLOAT_EQ(engine::standardSprite("bar")->pivot.y, 0.5f);
    EXPECT_EQ(engine::standardSprite("nothing"), nullptr);
    fs::remove_all(root);
}

// The built-in shapes are painted a quarter at a time and mirrored: every
// byte stays what painting each pixel on its own gave (FNV-1a of the RGBA).
TEST(StandardSprites, PicturesKeepTheirBytes) {
    struct Case {
        const char* name;
        int width, height;
        uint64_t hash;
    } cases[] = {
        {"square", 8, 8, 0x3a3fe23216506883ull},        {"roundedSquare", 128, 128, 0xeea82c8b90e28893ull},
        {"circle", 128, 128, 0xa343be5513c6b8c3ull},   {"ring", 128, 128, 0x93140b0758d82c73ull},
        {"bar", 264, 64, 0xbabbe04475afac73ull},        {"shadow", 64, 64, 0x8480f707a8324e33ull},
        {"gradient", 4, 256, 0x0ec83530406f37a3ull},
    };
    for (const Case& c : cases) {
        auto s = engine::standardSprite(c.name);
        ASSERT_TRUE(s && s->picture()) << c.name;
        const engine::Pixels& px = *s->picture();
        EXPECT_EQ(px.width, c.width) << c.name;
        EXPECT_EQ(px.height, c.height) << c.name;
        // The start value and the order, xor before multiply, are part of the expected hashes:
        // changing either changes all of them. The product is meant to wrap at 64 bits.
        uint64_t h = 1469598103934665603ull;
        for (uint8_t b : px.rgba) h = (h ^ b) * 1099511628211ull;
        EXPECT_EQ(h, c.hash) << c.name;
    }
}

namespace {
// A file that cannot be opened gives an empty string, so a missing fixture shows up only when the
// caller decodes or measures it.
std::string readBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

// Files that arrive after the start (the browser's late bundle): a miss is
// remembered until forgetMissing, and what was found stays the same object.
TEST(Assets, MissesAreLookedForAgainAfterForgetMissing) {
    fs::path root = fs::temp_directory_path() / ("brellows-late-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sound");
    fs::create_directories(root / "pics");
    engine::FileAssetLoader a(root.string());
    // Asked for before the file exists, so that there is a miss to remember. "found" is
    // deliberately not asked for yet.
    auto early = a.sprite("pics/early");
    EXPECT_EQ(early, nullptr);
    EXPECT_EQ(a.audio("sound/tone"), nullptr);
    // A 1 x 1 PNG and an OGG arrive.
    static constexpr unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
        0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f, 0x0f, 0x00, 0x02, 0x87, 0x01, 0x80,
        0xeb, 0x47, 0xba, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    for (const char* name : {"early", "found"})
        std::ofstream(root / "pics" / (std::string(name) + ".png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(kPng), sizeof kPng);
    fs::copy_file(fs::path(BRELLOWS_TEST_DIR) / "fixtures" / "engine" / "tone.ogg", root / "sound" / "tone.ogg");
    // The file is on disk by now, so the null can come only from the remembered miss.
    EXPECT_EQ(a.sprite("pics/early"), nullptr) << "a miss is kept until told";
    // No earlier miss stands in the way of this name, so it loads without forgetMissing.
    auto found = a.sprite("pics/found");
    ASSERT_TRUE(found);
    a.forgetMissing();
    auto late = a.sprite("pics/early");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->size.x, 1);
    EXPECT_TRUE(a.audio("sound/tone"));
    // Compares pointers: forgetting the misses must not reload what was found, since others may
    // already hold that object.
    EXPECT_EQ(a.sprite("pics/found"), found);
    EXPECT_EQ(a.sprite("pics/none"), nullptr);
    fs::remove_all(root);
}

// tone.ogg: 0.3 s of a 440 Hz sine at half scale, stereo, 22050 Hz.
TEST(Assets, OggDecodesAndComesBeforeWav) {
    std::string ogg = readBytes(fs::path(BRELLOWS_TEST_DIR) / "fixtures" / "engine" / "tone.ogg");
    auto clip = engine::decodeOgg(ogg, "tone");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->sampleRate, 22050);
    // 0.3 s at 22050 Hz is 6615 frames, each with two samples.
    EXPECT_EQ(clip->samples.size(), 6615u * 2);
    int peak = 0, crossings = 0;
    // Steps by a whole frame to stay on the left channel. The bound leaves room for the next left
    // sample, which the crossing test reads.
    for (size_t i = 0; i + 2 < clip->samples.size(); i += 2) {
        peak = std::max(peak, std::abs(int(clip->samples[i])));
        // Adds one whenever the sign differs between two neighbouring left samples.
        crossings += (clip->samples[i] < 0) != (clip->samples[i + 2] < 0);
    }
    // Half of 32768 is 16384; the wide margin allows for lossy coding.
    EXPECT_NEAR(peak, 16384, 2500);
    // 440 cycles a second for 0.3 s is 132 cycles, so 264 crossings.
    EXPECT_NEAR(crossings, 264, 6);  // two a cycle: the left channel holds the tone
    // No bytes at all, the right magic followed by junk, and another container's magic.
    for (std::string bad : {std::string(), std::string("OggS") + std::string(200, 'x'), std::string("RIFF....WAVE")})
        EXPECT_FALSE(engine::decodeOgg(bad, "bad")) << bad.size();

    fs::path root = fs::temp_directory_path() / ("brellows-ogg-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::string wav = "RIFF";
    // Appends the n lowest bytes of v, lowest first, whatever the host's byte order.
    auto le = [&](uint32_t v, int n) { for (int i = 0; i < n; ++i) wav += char((v >> (8 * i)) & 255); };
    le(36 + 4, 4);
    wav += "WAVEfmt ";
    // PCM, mono, 8000 Hz, 8000 * 2 = 16000 bytes a second, 2 bytes a frame, 16 bits a sample.
    for (auto [v, n] : {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {16000u, 4}, {2u, 2}, {16u, 2}}) le(v, n);
    wav += "data";
    le(4, 4);
    // Two samples in one number: stored lowest byte first, the low half is sample 0 and the high
    // half, 0x03E8, is 1000.
    le(0x03E80000u, 4);
    struct Case {
        // The channel count tells which file was played, as the OGG is stereo and the WAV mono.
        const char* name;
        bool ogg, brokenOgg, wav;
        int channels;  // 0: no clip
    };
    const Case cases[] = {{"both", true, false, true, 2},    {"broken", false, true, true, 1},
                          {"oggOnly", true, false, false, 2}, {"wavOnly", false, false, true, 1},
                          {"brokenOnly", false, true, false, 0}};
    for (const Case& c : cases) {
        if (c.ogg) std::ofstream(root / (std::string(c.name) + ".ogg"), std::ios::binary) << ogg;
        // Sixty bytes keep the "OggS" magic but hold no sound, so the file is recognised and then
        // fails to decode.
        if (c.brokenOgg) std::ofstream(root / (std::string(c.name) + ".ogg"), std::ios::binary) << ogg.substr(0, 60);
        if (c.wav) std::ofstream(root / (std::string(c.name) + ".wav"), std::ios::binary) << wav;
    }
    engine::FileAssetLoader a(root.string());
    for (const Case& c : cases) {
        auto got = a.audio(c.name);
        if (c.channels == 0) {
            EXPECT_EQ(got, nullptr) << c.name;
            continue;
        }
        ASSERT_TRUE(got) << c.name;
        EXPECT_EQ(got->channels, c.channels) << c.name;
        EXPECT_EQ(got->name, c.name);
    }
    fs::remove_all(root);
}

// Whole-file reads are bounded, and with regularOnly a device, FIFO or folder
// is refused without being read or blocking.
TEST(Assets, BoundedReads) {
    using S = engine::FileRead::Status;
    fs::path root = fs::temp_directory_path() / ("brellows-reads-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "folder");
    std::ofstream(root / "small") << "12345";
    // Opening a FIFO to read normally waits for a writer, and none ever comes here: a reader that
    // opened it that way would hang the test.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        size_t limit;
        bool regularOnly;
        S status;
    };
    // The limit is inclusive: five bytes pass with 5 and fail with 4. Without regularOnly a folder
    // gets as far as the read and fails there, and /dev/zero, which has no end, is stopped by the
    // limit alone.
    const Case cases[] = {
        {(root / "small").string(), 5, true, S::Ok},
        {(root / "small").string(), 4, true, S::TooLarge},
        {(root / "missing").string(), 5, true, S::Missing},
        {(root / "fifo").string(), 5, true, S::NotRegular},
        {(root / "folder").string(), 5, true, S::NotRegular},
        {(root / "folder").string(), 5, false, S::Failed},
        {"/dev/zero", 5, true, S::NotRegular},
        {"/dev/zero", 1 << 20, false, S::TooLarge},
    };
    for (const Case& c : cases) {
        engine::FileRead r = engine::readFileBounded(c.path, c.limit, c.regularOnly);
        // Cast to int so that a failure prints readable numbers.
        EXPECT_EQ(int(r.status), int(c.status)) << c.path << " " << c.limit;
        // Every status but Ok comes with an error text.
        EXPECT_EQ(r.error.empty(), c.status == S::Ok) << c.path;
    }
    EXPECT_EQ(engine::readFileBounded((root / "small").string(), 5).bytes, "12345");
    fs::remove_all(root);
}

namespace {
// Keeps a copy of each line, as the view need not outlive the call.
struct Lines : engine::Log {
    std::vector<std::string> lines;
    void write(std::string_view line) override { lines.emplace_back(line); }
};
// The stream's pages with another serial number (and their checksums
// made anew), so that copies can be chained.
std::string withSerial(std::string s, uint32_t serial) {
    // Ogg's page checksum: a CRC-32 that takes the highest bit first, starts from 0 and has no
    // final xor. The CRC-32 used by zlib differs in these points and would not match.
    auto crc = [](const std::string& b, size_t at, size_t n) {
        uint32_t c = 0;
        for (size_t i = at; i < at + n; ++i) {
            c ^= uint32_t(uint8_t(b[i])) << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
        }
        return c;
    };
    // Walks page by page. The fixed header has 27 bytes, and a shorter rest ends the walk.
    for (size_t pos = 0; pos + 27 <= s.size();) {
        // Byte 26 holds the number of segments, and the table after the header holds their
        // lengths. Two segments of 255 and 10 bytes make a page of 27 + 2 + 265 = 294 bytes.
        size_t segs = uint8_t(s[pos + 26]), body = 0;
        for (size_t i = 0; i < segs; ++i) body += uint8_t(s[pos + 27 + i]);
        size_t len = 27 + segs + body;
        // The serial number goes in before the checksum is taken, since the checksum covers it.
        for (int i = 0; i < 4; ++i) s[pos + 14 + size_t(i)] = char((serial >> (8 * i)) & 255);
        // The checksum field counts as zero while the page is summed, so the old value must be
        // cleared first.
        for (int i = 0; i < 4; ++i) s[pos + 22 + size_t(i)] = 0;
        uint32_t c = crc(s, pos, len);
        for (int i = 0; i < 4; ++i) s[pos + 22 + size_t(i)] = char((c >> (8 * i)) & 255);
        pos += len;
    }
    return s;
}
// Where the stream's last page starts.
size_t lastPage(const std::string& s) {
    size_t last = 0;
    for (size_t pos = 0; pos + 27 <= s.size();) {
        last = pos;
        size_t segs = uint8_t(s[pos + 26]), body = 0;
        for (size_t i = 0; i < segs; ++i) body += uint8_t(s[pos + 27 + i]);
        pos += 27 + segs + body;
    }
    return last;
}
std::string shippedSound(const std::string& name) {
    return readBytes(fs::path(BRELLOWS_ASSET_DIR) / "sound" / (name + ".ogg"));
}
}  // namespace

// A stereo WAV whose data stops inside a frame keeps its whole frames.
TEST(Assets, WavCutInsideAFrameKeepsWholeFrames) {
    std::string wav = "RIFF";
    auto le = [&](uint32_t v, int n) { for (int i = 0; i < n; ++i) wav += char((v >> (8 * i)) & 255); };
    le(36 + 6, 4);
    wav += "WAVEfmt ";
    // Stereo this time: 4 bytes a frame, so 8000 * 4 = 32000 bytes a second.
    for (auto [v, n] : {std::pair{16u, 4}, {1u, 2}, {2u, 2}, {8000u, 4}, {32000u, 4}, {4u, 2}, {16u, 2}}) le(v, n);
    wav += "data";
    le(6, 4);
    // The length is given because the literal contains zero bytes, at the first of which the
    // string would otherwise end.
    wav += std::string("\x01\x00\x02\x00\x03\x00", 6);  // one frame and half of the next
    auto clip = engine::decodeWav(wav, "cut");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->channels, 2);
    // The lone third sample is dropped: samples must hold a multiple of the channel count, or a
    // player stepping by frames would read past the end.
    EXPECT_EQ(clip->samples, (std::vector<int16_t>{1, 2}));
}

// Every shipped OGG decodes to the length of the WAV made beside it.
TEST(Assets, ShippedSoundsDecode) {
    for (const char* name : {"bgmusic", "click", "d0", "d5", "link", "unlink", "win"}) {
        std::string why;
        auto ogg = engine::decodeOgg(shippedSound(name), name, &why);
        ASSERT_TRUE(ogg) << name << ": " << why;
        auto wav = engine::decodeWav(readBytes(fs::path(BRELLOWS_ASSET_DIR) / "sound" / (std::string(name) + ".wav")), name);
        ASSERT_TRUE(wav) << name;
        // The lengths need not match to the sample, only within 0.06 s.
        EXPECT_NEAR(ogg->seconds(), wav->seconds(), 0.06) << name;
        // The frame count reported here must agree with what decoding really yields, channels
        // included.
        auto info = engine::readOggInfo(shippedSound(name));
        ASSERT_TRUE(info) << name;
        EXPECT_EQ(info->channels, ogg->channels) << name;
        EXPECT_EQ(info->sampleRate, ogg->sampleRate) << name;
        EXPECT_EQ(size_t(info->frames) * size_t(ogg->channels), ogg->samples.size()) << name;
    }
}

// Damaged streams made from the shipped click: refused with a reason; the
// music cut at a page's end is a shorter clip of the same format.
TEST(Assets, DamagedOggIsRefusedOrShorter) {
    const std::string click = shippedSound("click");
    // The cases below cut at up to 375 bytes and subtract 200 from the size, which would wrap
    // around on a shorter file.
    ASSERT_GT(click.size(), 1000u);
    const std::string music = shippedSound("bgmusic");
    const auto whole = engine::decodeOgg(music, "bgmusic");
    ASSERT_TRUE(whole);
    struct Case {
        const char* what;
        // A function rather than the bytes, so each stream is built only when its case runs.
        std::function<std::string()> bytes;
        bool refused;
    };
    // The xor with a value other than zero always changes the byte, so the page no longer fits its
    // checksum.
    auto flipped = [&](size_t at) {
        std::string s = click;
        s[at] = char(s[at] ^ 0x5A);
        return s;
    };
    // Where a stream is cut decides the outcome: three quarters of the click is refused, while the
    // music without its last page still consists of whole pages and plays, only shorter.
    const Case cases[] = {
        {"cut to 375 bytes", [&] { return click.substr(0, 375); }, true},
        {"cut in the header", [&] { return click.substr(0, 40); }, true},
        {"a byte of the first page flipped", [&] { return flipped(40); }, true},
        {"a byte of the audio flipped", [&] { return flipped(click.size() / 2); }, true},
        {"the last byte flipped", [&] { return flipped(click.size() - 1); }, true},
        {"cut short in the audio", [&] { return click.substr(0, click.size() * 3 / 4); }, true},
        {"music ended at a page before its last", [&] { return music.substr(0, lastPage(music)); }, false},
        {"zeros after the header", [&] { return click.substr(0, 200) + std::string(click.size() - 200, '\0'); }, true},
        // Streams that stop stb_vorbis (a fault, an assertion) in a few hundred bytes.
        {"damaged_270.ogg", [] { return readBytes(fs::path(BRELLOWS_TEST_DIR) / "fixtures/engine/damaged_270.ogg"); }, true},
        {"damaged_230.ogg", [] { return readBytes(fs::path(BRELLOWS_TEST_DIR) / "fixtures/engine/damaged_230.ogg"); }, true},
        {"damaged_2027.ogg", [] { return readBytes(fs::path(BRELLOWS_TEST_DIR) / "fixtures/engine/damaged_2027.ogg"); }, true},
    };
    for (const Case& c : cases) {
        std::string why;
        auto clip = engine::decodeOgg(c.bytes(), "click", &why);
        if (c.refused) {
            EXPECT_FALSE(clip) << c.what;
            // A refusal must always say why, as the loader's log needs a reason.
            EXPECT_FALSE(why.empty()) << c.what;
            continue;
        }
        ASSERT_TRUE(clip) << c.what << ": " << why;
        EXPECT_EQ(clip->channels, whole->channels);
        EXPECT_LT(clip->samples.size(), whole->samples.size()) << c.what;
    }
}

// Chained streams: the same format plays on, up to kMaxClipSeconds; another
// format, or more sound than the bound, is refused before it is decoded.
TEST(Assets, ChainedOggKeepsOneFormatAndTheLengthBound) {
    const std::string music = shippedSound("bgmusic");
    const auto one = engine::decodeOgg(music, "bgmusic");
    ASSERT_TRUE(one);
    // Each stream in a chain needs its own serial number, so the copy gets another one.
    auto chained = engine::decodeOgg(music + withSerial(music, 99), "bgmusic");
    ASSERT_TRUE(chained);
    EXPECT_EQ(chained->samples.size(), 2 * one->samples.size());

    std::string why;
    std::string tone = readBytes(fs::path(BRELLOWS_TEST_DIR) / "fixtures" / "engine" / "tone.ogg");
    // Both parts decode by themselves, so it is joining them that is refused.
    EXPECT_FALSE(engine::decodeOgg(music + withSerial(tone, 99), "mixed", &why));
    EXPECT_NE(why.find("different formats"), std::string::npos) << why;

    std::string longer;
    // The division rounds down, and the two extra copies carry the total past the bound. A clip of
    // 70 s would give 300 / 70 = 4, so 6 copies and 420 s.
    const uint32_t copies = uint32_t(engine::kMaxClipSeconds / one->seconds()) + 2;
    for (uint32_t i = 0; i < copies; ++i) longer += withSerial(music, 1000 + i);
    EXPECT_FALSE(engine::decodeOgg(longer, "long", &why));
    EXPECT_NE(why.find("longer than 300 s"), std::string::npos) << why;
}

// A refused OGG is logged once, with what plays in its place.
TEST(Assets, ARefusedOggIsLoggedOnceAndTheWavPlays) {
    fs::path root = fs::temp_directory_path() / ("brellows-badogg-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "sound");
    const std::string click = shippedSound("click");
    std::string damaged = click;
    // One changed byte in the middle leaves the header intact, so the damage lies further into the
    // stream.
    damaged[click.size() / 2] = char(damaged[click.size() / 2] ^ 0x5A);
    std::ofstream(root / "sound" / "click.ogg", std::ios::binary) << damaged;
    std::ofstream(root / "sound" / "click.wav", std::ios::binary)
        << readBytes(fs::path(BRELLOWS_ASSET_DIR) / "sound" / "click.wav");
    // Has no WAV beside it, so this name ends up silent.
    std::ofstream(root / "sound" / "link.ogg", std::ios::binary) << damaged;
    engine::FileAssetLoader a(root.string());
    Lines log;
    a.log = &log;
    // Asking three times shows that later requests do not report the same damage again.
    for (int i = 0; i < 3; ++i) {
        auto clip = a.audio("sound/click");
        ASSERT_TRUE(clip);
        EXPECT_FALSE(clip->samples.empty());
        EXPECT_EQ(a.audio("sound/link"), nullptr);
    }
    // Stops the test on any other count, as the lines are read by index next.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "asset sound/click.ogg: damaged Ogg Vorbis stream, playing the WAV");
    EXPECT_EQ(log.lines[1], "asset sound/link.ogg: damaged Ogg Vorbis stream, silent");
    fs::remove_all(root);
}
