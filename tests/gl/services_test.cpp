// Platform services of the window backend.
#include "engine/backend/gl/Audio.h"
#include "engine/backend/gl/Services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

using namespace engine;
using namespace engine::gl;

// The game's kinds: 4 a step of a stroke, 0 a pair linked, 2 a path cut,
// 6 a board won. A link is a reward: a rhythm at least as strong as a step;
// the win is the strongest of all.
TEST(Haptics, LinkIsARewardAndTheWinIsStrongest) {
    // A pattern alternates on and off times starting with on, so the even indices sum to the time
    // the motor runs: {10, 50, 30} gives 40. An empty pattern gives 0.
    auto total = [](int k) {
        auto p = hapticPattern(k);
        int on = 0;
        for (size_t i = 0; i < p.size(); i += 2) on += p[i];
        return on;
    };
    EXPECT_GE(total(0), total(4));
    EXPECT_GE(hapticPattern(0).size(), 3u);  // on, off, on
    EXPECT_GT(hapticPattern(0).back(), hapticPattern(0).front());  // rising
    // Kinds 0 to 8 must each vibrate for some time; 6 is left out of the comparison because it
    // can't be less than itself.
    for (int k = 0; k <= 8; ++k) {
        EXPECT_GT(total(k), 0) << k;
        if (k != 6) {
            EXPECT_LT(total(k), total(6)) << k;
        }
    }
    EXPECT_LT(total(4), total(5));  // light < medium < heavy
    // A kind outside the known range yields an empty pattern rather than reading past a table or
    // borrowing another kind's rhythm.
    EXPECT_TRUE(hapticPattern(-1).empty());
    EXPECT_TRUE(hapticPattern(99).empty());
}

TEST(UrlOpener, OnlyWebAddressesAndNeverThroughAShell) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.org/app?id=1&x=2", true}, {"HTTP://example.org", true},
        {"javascript:alert(1)", false},              {"file:///etc/passwd", false},
        {"https://", false},                         {"https://a b", false},
        {"https://a\nb", false},                     {"-https://x", false},
        {"", false},
    };
    for (auto& c : cases) EXPECT_EQ(isWebAddress(c.url), c.ok) << c.url;

    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("brellows-url-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::path opener = dir / "opener", out = dir / "args";
    {
        // The inner scope closes the stream before the script is run: its text has to be flushed,
        // and Linux refuses to execute a file that is still open for writing.
        std::ofstream s(opener);
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out.string() << "'\n";
    }
    fs::permissions(opener, fs::perms::owner_all);
    struct Lines : Log {
        std::vector<std::string> lines;
        void write(std::string_view l) override { lines.emplace_back(l); }
    } log;
    SystemUrlOpener o(&log);
    o.program = opener.string();
    // A shell would run the $(touch ...) part, with ${IFS} serving as the space the address can't
    // contain, and would cut the text at ';' and '&'. The file "pwned" would then exist.
    std::string tricky = "https://example.org/?q=$(touch${IFS}" + (dir / "pwned").string() + ");echo'x'&y=`id`";
    o.open(tricky);
    // The refused address goes through the same opener, so if it were launched it could overwrite
    // the recorded arguments as well as miss its log line.
    o.open("javascript:alert(1)");
    // The opener runs as a separate process, so its output is polled for, up to 200 x 10 ms = 2 s.
    for (int i = 0; i < 200 && !fs::exists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The script's redirection creates the file before the loop prints into it, so existence alone
    // doesn't mean the argument is there yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream got(out);
    std::string line, all;
    while (std::getline(got, line)) all += line + "|";
    EXPECT_EQ(all, tricky + "|");  // one argument, exactly as given
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    // The single line belongs to the refused address; the accepted one logs nothing.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("only http"), std::string::npos);
    fs::remove_all(dir);
}

TEST(Device, LanguageFromLocale) {
    struct Case {
        const char* locale;
        const char* name;
    } cases[] = {{"es_ES.UTF-8", "spanish"}, {"es-419", "spanish"}, {"en-GB", "english"}, {"pt_BR", "portuguese"},
                 {"", "english"},            {"xx", "english"},     {"DE", "german"}};
    // Case, separator, region and encoding don't affect the match; an empty or unknown locale
    // falls back to english.
    for (auto& c : cases) EXPECT_EQ(languageName(c.locale), c.name) << c.locale;
}

namespace {
// A sawtooth between -8000 and 7600 that repeats every 40 samples. The length counts samples of
// all channels: half a second is 4000 in mono, 12000 with three channels.
AudioClipPtr tone(double seconds, int channels = 1) {
    auto c = std::make_shared<AudioClip>();
    c->name = "tone";
    c->sampleRate = 8000;
    c->channels = channels;
    c->samples.resize(size_t(seconds * 8000) * size_t(channels));
    for (size_t i = 0; i < c->samples.size(); ++i) c->samples[i] = int16_t((i % 40) * 400 - 8000);
    return c;
}
}  // namespace

TEST(Audio, SilentDeviceKeepsTimeAndKeepsMusicWhenVoicesRunOut) {
    OpenAlAudio a(nullptr, false);
    ASSERT_FALSE(a.hasDevice());
    uint64_t music = a.play({tone(0.5), true, 0.25f});
    uint64_t fx = a.play({tone(0.2), false, 1});
    EXPECT_TRUE(a.isPlaying(fx));
    // With no device, time moves only through update: 0.3 s outlasts the 0.2 s effect, while the
    // looping music stays.
    a.update(0.3);
    EXPECT_FALSE(a.isPlaying(fx));
    EXPECT_TRUE(a.isPlaying(music));
    EXPECT_EQ(a.play({nullptr, false, 1}), 0u);
    EXPECT_EQ(a.play({tone(0.1, 3), false, 1}), 0u);  // three channels: not playable
    // No update runs in this loop, so none of the one-second tones ends by itself and the limit
    // must be kept by giving up voices. The music is the oldest voice, so dropping purely by age
    // would lose it.
    for (size_t i = 0; i < OpenAlAudio::kMaxVoices + 5; ++i) a.play({tone(1), false, 1});
    EXPECT_EQ(a.voiceCount(), OpenAlAudio::kMaxVoices);
    EXPECT_TRUE(a.isPlaying(music));
    a.stop(music);
    EXPECT_FALSE(a.isPlaying(music));
}

TEST(Audio, PlaysThroughOpenAl) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    OpenAlAudio a(nullptr);
    if (!a.hasDevice()) GTEST_SKIP() << "OpenAL has no null device here";
    auto clip = tone(0.05);
    uint64_t h = a.play({clip, false, 2.0f});
    EXPECT_TRUE(a.isPlaying(h));
    uint64_t loop = a.play({clip, true, 1});
    // The device plays in real time, so the loop really sleeps as well as calling update; it gives
    // up after about 1 s for a 0.05 s tone.
    for (int i = 0; i < 100 && a.isPlaying(h); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        a.update(0.01);
    }
    EXPECT_FALSE(a.isPlaying(h));
    EXPECT_TRUE(a.isPlaying(loop));
    a.stop(loop);
    EXPECT_FALSE(a.isPlaying(loop));
    EXPECT_EQ(a.voiceCount(), 0u);
}

TEST(Audio, DeviceOpenedLaterCarriesOnVoicesStartedBefore) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    // These arguments leave the device closed until openDevice, so the voices below start on
    // simulated time.
    OpenAlAudio a(nullptr, true, true);
    EXPECT_FALSE(a.hasDevice());
    uint64_t music = a.play({tone(0.5), true, 0.5f});
    uint64_t fx = a.play({tone(0.3), false, 1});
    uint64_t done = a.play({tone(0.05), false, 1});
    // After 0.1 s the 0.05 s tone is over, the 0.3 s effect has 0.2 s left and the music loops on.
    a.update(0.1);
    EXPECT_FALSE(a.isPlaying(done));
    a.openDevice();
    if (!a.hasDevice()) GTEST_SKIP() << "OpenAL has no null device here";
    EXPECT_FALSE(a.mixerPaused());
    EXPECT_TRUE(a.isPlaying(music));
    EXPECT_TRUE(a.isPlaying(fx));
    for (int i = 0; i < 100 && a.isPlaying(fx); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        a.update(0.01);
    }
    EXPECT_FALSE(a.isPlaying(fx));
    EXPECT_TRUE(a.isPlaying(music));
    EXPECT_EQ(a.voiceCount(), 1u);
}

TEST(Audio, DeviceSleepsWhileNothingPlays) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    OpenAlAudio a(nullptr);
    if (!a.hasDevice()) GTEST_SKIP() << "OpenAL has no null device here";
    EXPECT_TRUE(a.mixerPaused());
    auto clip = tone(0.05);
    // Each round wakes the device, so the voice really ends, then sleeps again.
    for (int round = 0; round < 2; ++round) {
        uint64_t h = a.play({clip, false, 1});
        EXPECT_FALSE(a.mixerPaused()) << round;
        for (int i = 0; i < 100 && a.isPlaying(h); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            a.update(0.01);
        }
        EXPECT_FALSE(a.isPlaying(h)) << round;
        // Idle time is fed in through update: half the limit must not pause the mixer yet, and the
        // further full limit takes it past.
        a.update(OpenAlAudio::kPauseAfter / 2);
        EXPECT_FALSE(a.mixerPaused()) << "paused at once, cutting the tail; round " << round;
        a.update(OpenAlAudio::kPauseAfter);
        EXPECT_TRUE(a.mixerPaused()) << round;
    }
    uint64_t music = a.play({clip, true, 1});
    // A looping voice counts as playing however long it runs, so four times the idle limit must
    // not pause the device.
    a.update(OpenAlAudio::kPauseAfter * 4);
    EXPECT_FALSE(a.mixerPaused());
    a.stop(music);
}

// The browser's storage comes over in one piece: whole pairs, or nothing.
TEST(StoredItems, UnpackTakesWholePairsOrNothing) {
    using Items = std::vector<std::pair<std::string_view, std::string_view>>;
    // The explicit length keeps the embedded NUL and the 'z' after it; built from the bare
    // literal, the string would end at "abc".
    const std::string withNul("3:2:abc\0z", 9);
    struct Case {
        std::string packed;
        bool ok;
        Items items;
    } cases[] = {
        {"", true, {}},
        {"1:3:ai:5", true, {{"a", "i:5"}}},
        {"2:0:ab3:4:k:ls:x:", true, {{"ab", ""}, {"k:l", "s:x:"}}},  // ':' inside a text is its own
        {withNul, true, {{"abc", std::string_view("\0z", 2)}}},
        {"4:7:sunks:\xc3\xa9t\xc3\xa9", true, {{"sunk", "s:\xc3\xa9t\xc3\xa9"}}},  // lengths in bytes
        {"1:3:ai:", false, {}},           // value cut short
        {"1:3:ai:51:", false, {}},        // a second pair cut after its first length
        {"1:3ai:5", false, {}},           // no ':' after the second length
        {":3:ai:5", false, {}},           // empty length
        {"1:-3:ai:5", false, {}},         // not digits
        {"1:99999999999:a", false, {}},   // a length past any buffer
        {"0:18446744073709551615:", false, {}},
    };
    // Each pair is key length, value length, then both texts unseparated: "1:3:ai:5" reads 1 and
    // 3, then "a" and "i:5". In the last case the length is the largest 64-bit value, which would
    // wrap around if added to a position before the bounds check.
    for (const Case& c : cases) {
        // The stale entry shows that the output is replaced on success and emptied on failure,
        // even when an earlier pair was whole.
        Items out{{"old", "old"}};
        EXPECT_EQ(unpackItems(c.packed, out), c.ok) << c.packed;
        EXPECT_EQ(out, c.items) << c.packed;
    }
}
