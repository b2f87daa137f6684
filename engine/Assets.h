#pragma once
// Assets the game loads by path: text, sprites and audio clips.
#include "engine/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

// RGBA8 pixels, rows from the top.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// A picture with a size in world units and a pivot (0..1 of the size, from the
// lower-left corner). Pixels may be absent in tests; the renderer keeps its
// own texture handle in `gpu`.
struct Sprite {
    std::string name;
    Vec2 size{1, 1};
    Vec2 pivot{0.5f, 0.5f};
    // Edges that keep their size when the sprite is drawn at another size
    // (nine slices: fixed corners, edges stretched one way, the middle both),
    // in sprite units. All zero: the whole picture stretches.
    struct Border {
        float left = 0, bottom = 0, right = 0, top = 0;
        bool any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
    } border;
    std::shared_ptr<const Pixels> pixels;
    // A picture drawn by code may wait until it is first shown: without
    // `pixels`, picture() draws it with `paint` once and keeps it, so a
    // sprite that never shows costs nothing at the start.
    std::function<std::shared_ptr<const Pixels>()> paint;
    // The pixels to show: `pixels`, else what `paint` drew; null for none.
    const Pixels* picture() const {
        if (pixels) return pixels.get();
        if (!painted_ && paint) painted_ = paint();
        return painted_.get();
    }
    // Renderer data (texture/atlas slot); the engine never reads it.
    mutable uint32_t gpu = 0;
    mutable float uv[4] = {0, 0, 1, 1};

private:
    mutable std::shared_ptr<const Pixels> painted_;
};
using SpritePtr = std::shared_ptr<const Sprite>;

// PCM audio, interleaved 16-bit. In the browser build an OGG clip holds its
// encoded bytes instead (the page's decoder turns them into sound) and the
// length read from the stream.
struct AudioClip {
    std::string name;
    int sampleRate = 22050;
    int channels = 1;
    std::vector<int16_t> samples;
    std::shared_ptr<const std::string> encoded;
    int64_t encodedFrames = 0;
    double seconds() const {
        if (sampleRate <= 0 || channels <= 0) return 0.0;
        if (samples.empty() && encoded) return double(encodedFrames) / double(sampleRate);
        return double(samples.size()) / double(sampleRate * channels);
    }
    mutable uint32_t gpu = 0;  // backend buffer handle
};
using AudioClipPtr = std::shared_ptr<const AudioClip>;

// Decodes a RIFF WAV (PCM 8/16-bit) file; nullopt when it is not one.
std::optional<AudioClip> decodeWav(std::string_view bytes, std::string name);
// Longest sound decoded; a longer stream is refused, not decoded.
constexpr double kMaxClipSeconds = 300;
// Decodes an Ogg Vorbis file (mono or stereo, at most kMaxClipSeconds);
// nullopt, with the reason in `error`, when it is not one or is damaged.
std::optional<AudioClip> decodeOgg(std::string_view bytes, std::string name, std::string* error = nullptr);
// What an Ogg Vorbis file's pages say: the first stream's format and length.
// nullopt when a page runs past the end or the first is no Vorbis header.
struct OggInfo {
    int channels = 0, sampleRate = 0;
    int64_t frames = 0;
};
std::optional<OggInfo> readOggInfo(std::string_view bytes);

// Loads assets by path, without extension ("brellows/0", "sound/click",
// "brellows/Decorations/Numbers/3"). A missing asset gives nullopt / nullptr.
class AssetLoader {
public:
    virtual ~AssetLoader() = default;
    virtual std::optional<std::string> text(std::string_view path) = 0;
    virtual SpritePtr sprite(std::string_view path) = 0;
    virtual AudioClipPtr audio(std::string_view path) = 0;
    // Raw bytes of a file with its extension (fonts); nullopt when missing.
    virtual std::optional<std::string> bytes(std::string_view pathWithExtension) = 0;
    // Files were added (assets that arrive after the start): what was asked
    // for and missing is looked for again on the next ask.
    virtual void forgetMissing() {}
};

// Reads from a folder. Text tries ".txt" then ".json" then the bare name;
// sprites ".png"; audio ".ogg", else ".wav". Paths with ".." or an absolute start are
// refused. Sprites and clips are cached by path.
class FileAssetLoader : public AssetLoader {
public:
    explicit FileAssetLoader(std::string root);
    std::optional<std::string> text(std::string_view path) override;
    SpritePtr sprite(std::string_view path) override;
    AudioClipPtr audio(std::string_view path) override;
    std::optional<std::string> bytes(std::string_view pathWithExtension) override;
    void forgetMissing() override;
    const std::string& root() const { return root_; }

    // Pixels per world unit for PNG sprites (a 128 px picture is 128 units).
    float pixelsPerUnit = 1.0f;
    // Largest asset file read; a larger one is logged and reads as missing.
    static constexpr size_t kMaxBytes = size_t(64) << 20;
    // Where refused files are reported (may be null).
    Log* log = nullptr;

private:
    std::optional<std::string> readFile(const std::string& relative);
    std::string root_;
    struct Cache;
    std::shared_ptr<Cache> cache_;
};

// A whole file read with a limit on its size.
struct FileRead {
    enum class Status { Ok, Missing, NotRegular, TooLarge, Failed };
    Status status = Status::Failed;
    std::string bytes;
    std::string error;  // what went wrong, for a log line ("" when Ok)
    bool ok() const { return status == Status::Ok; }
};
// Reads at most `limit` bytes of a file; more is TooLarge. With `regularOnly`
// anything but a regular file (a device, a FIFO, a folder) is NotRegular and is
// not read, and opening it never blocks. Without, pipes and devices are read
// up to the limit; a folder fails.
FileRead readFileBounded(const std::string& path, size_t limit, bool regularOnly = true);

// Decodes PNG/JPEG bytes; nullptr when they are not a picture.
std::shared_ptr<Pixels> decodeImage(std::string_view bytes);

// True when a relative asset path stays inside the asset folder.
bool safeAssetPath(std::string_view path);

}  // namespace engine
