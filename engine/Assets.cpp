/*
 * Reads asset files below a root folder and turns their bytes into text, sprites and audio clips.
 * A request passes the path check, then a size-limited read, then the decoder for its format.
 * Sprite and clip results go into a cache, failures included, so a missing file is not opened
 * again until forgetMissing() drops the null entries. Text and raw bytes are read afresh on each
 * call.
 */
#include "engine/Assets.h"

#include "engine/Services.h"
#include "engine/StandardSprites.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <sstream>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#if __has_include(<stb/stb_image.h>)
#include <stb/stb_image.h>
#else
#include <stb_image.h>
#endif

#include <cstdlib>

namespace engine {

namespace {
// Building the number byte by byte works at any alignment and on any host byte order: 44 AC 00 00
// in hex gives 44100. The top byte is widened to unsigned first, as shifting 128 or more left by
// 24 does not fit an int.
uint32_t le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
}  // namespace

// Walks the chunks after the 12-byte RIFF header. The format chunk has to come before the data
// chunk, and the first data chunk after it ends the walk, with a clip or with nullopt for an
// unsupported format.
std::optional<AudioClip> decodeWav(std::string_view bytes, std::string name) {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    if (n < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) return std::nullopt;
    AudioClip clip;
    clip.name = std::move(name);
    int bits = 0, format = 0;
    bool haveFmt = false;
    size_t pos = 12;
    while (pos + 8 <= n) {
        uint32_t size = le32(p + pos + 4);
        size_t body = pos + 8;
        // A chunk that claims more than the file holds is cut to what is there, so a truncated
        // file still yields its samples. The loop condition keeps body at or below n, so the
        // subtraction cannot wrap.
        if (size > n - body) size = uint32_t(n - body);
        if (std::memcmp(p + pos, "fmt ", 4) == 0 && size >= 16) {
            format = le16(p + body);
            clip.channels = le16(p + body + 2);
            clip.sampleRate = int(le32(p + body + 4));
            bits = le16(p + body + 14);
            haveFmt = true;
        } else if (std::memcmp(p + pos, "data", 4) == 0 && haveFmt) {
            if (format != 1 || clip.channels < 1 || clip.channels > 2 || clip.sampleRate <= 0) return std::nullopt;
            if (bits == 16) {
                clip.samples.resize(size / 2);
                for (size_t i = 0; i < clip.samples.size(); ++i) clip.samples[i] = int16_t(le16(p + body + 2 * i));
            } else if (bits == 8) {
                clip.samples.resize(size);
                // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128
                // becomes 0 and 255 becomes 32512.
                for (size_t i = 0; i < size; ++i) clip.samples[i] = int16_t((int(p[body + i]) - 128) << 8);
            } else {
                return std::nullopt;
            }
            // Whole frames only: a data chunk cut inside a frame drops the part.
            clip.samples.resize(clip.samples.size() - clip.samples.size() % size_t(clip.channels));
            return clip;
        }
        // RIFF pads odd chunks to an even length: a body at 20 with size 5 puts the next header at
        // 26.
        pos = body + size + (size & 1);
    }
    return std::nullopt;
}

std::shared_ptr<Pixels> decodeImage(std::string_view bytes) {
    int w = 0, h = 0, comp = 0;
    // The final 4 asks for RGBA whatever the file stores, which is why the copy below counts four
    // bytes per pixel; comp receives the file's own channel count and is not used.
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                int(bytes.size()), &w, &h, &comp, 4);
    if (!data) return nullptr;
    auto px = std::make_shared<Pixels>();
    px->width = w;
    px->height = h;
    px->rgba.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return px;
}

bool safeAssetPath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
    size_t start = 0;
    // Compares whole segments, so "a/../b" is refused while "a..b" passes. The last segment sets
    // start to size + 1, which ends the loop.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

FileRead readFileBounded(const std::string& path, size_t limit, bool regularOnly) {
    FileRead r;
    // Clears the bytes, so a failed read never hands out a partial file.
    auto fail = [&r](FileRead::Status s, std::string why) {
        r.status = s;
        r.error = std::move(why);
        r.bytes.clear();
        return std::move(r);
    };
    // POSIX calls rather than iostreams: the browser build's first stream
    // costs tens of milliseconds of locale set-up.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK : 0));
    if (fd < 0) {
        int err = errno;
        // A missing file is told apart from other failures because readFile() stays silent about
        // it; trying several extensions would otherwise fill the log.
        return fail(err == ENOENT || err == ENOTDIR ? FileRead::Status::Missing : FileRead::Status::Failed,
                    std::strerror(err));
    }
    // Closes the descriptor on every return below, the failures included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(FileRead::Status::Failed, std::strerror(errno));
    if (regularOnly && !S_ISREG(st.st_mode)) return fail(FileRead::Status::NotRegular, "not a regular file");
    // The reported size only guides the reservation; the loop counts the bytes that really arrive,
    // as a file can grow and a pipe has no size.
    if (S_ISREG(st.st_mode) && st.st_size > 0) r.bytes.reserve(std::min(size_t(st.st_size), limit) + 1);
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(FileRead::Status::Failed, std::strerror(errno));
        }
        if (n == 0) break;
        // Subtracting from the limit avoids an overflowing sum. With a limit of 100 and 60 bytes
        // held, 40 more pass and 41 fail.
        if (size_t(n) > limit - r.bytes.size())
            return fail(FileRead::Status::TooLarge, "larger than " + std::to_string(limit) + " bytes");
        r.bytes.append(buf, size_t(n));
    }
    r.status = FileRead::Status::Ok;
    return r;
}

// A null value means the asset was asked for and not obtained. std::less<> lets find() take a
// string_view without building a string.
struct FileAssetLoader::Cache {
    std::map<std::string, SpritePtr, std::less<>> sprites;
    std::map<std::string, AudioClipPtr, std::less<>> clips;
};

FileAssetLoader::FileAssetLoader(std::string root) : root_(std::move(root)), cache_(std::make_shared<Cache>()) {
    // An empty root stays empty, which makes paths relative to the working directory; adding a
    // slash would make them absolute.
    if (!root_.empty() && root_.back() != '/') root_ += '/';
}

std::optional<std::string> FileAssetLoader::readFile(const std::string& relative) {
    if (!safeAssetPath(relative)) return std::nullopt;
    FileRead r = readFileBounded(root_ + relative, kMaxBytes);
    if (r.ok()) return std::move(r.bytes);
    if (r.status != FileRead::Status::Missing && log) log->write("asset " + relative + ": " + r.error);
    return std::nullopt;
}

std::optional<std::string> FileAssetLoader::text(std::string_view path) {
    std::string p(path);
    // The first readable file wins. The empty extension comes last and also serves a caller whose
    // path already carries one.
    for (const char* ext : {".txt", ".json", ""})
        if (auto t = readFile(p + ext)) return t;
    return std::nullopt;
}

SpritePtr FileAssetLoader::sprite(std::string_view path) {
    // Built-in names skip both the folder and this cache; 8 is the length of "builtin/".
    if (path.starts_with("builtin/")) return standardSprite(path.substr(8));
    if (auto it = cache_->sprites.find(path); it != cache_->sprites.end()) return it->second;
    SpritePtr result;
    if (auto bytes = readFile(std::string(path) + ".png")) {
        if (auto px = decodeImage(*bytes)) {
            auto s = std::make_shared<Sprite>();
            s->name = std::string(path);
            // A 128 px wide picture is 128 units at pixelsPerUnit 1 and 1.28 at 100. The size is
            // fixed here, so a later change of pixelsPerUnit does not reach cached sprites.
            s->size = {float(px->width) / pixelsPerUnit, float(px->height) / pixelsPerUnit};
            s->pixels = px;
            result = s;
        }
    }
    cache_->sprites.emplace(std::string(path), result);
    return result;
}

AudioClipPtr FileAssetLoader::audio(std::string_view path) {
    if (auto it = cache_->clips.find(path); it != cache_->clips.end()) return it->second;
    AudioClipPtr result;
    std::string p(path);
    auto slash = p.find_last_of('/');
    std::string name = slash == std::string::npos ? p : p.substr(slash + 1);
    // An OGG that does not decode leaves the WAV beside it to play.
    std::string oggError;
    if (auto bytes = readFile(p + ".ogg")) {
        if (auto clip = decodeOgg(*bytes, name, &oggError)) result = std::make_shared<AudioClip>(std::move(*clip));
    }
    // The WAV is opened only when no OGG clip was made, whether the OGG was missing or did not
    // decode.
    if (!result)
        if (auto bytes = readFile(p + ".wav"))
            if (auto clip = decodeWav(*bytes, name)) result = std::make_shared<AudioClip>(std::move(*clip));
    if (!oggError.empty() && log)
        log->write("asset " + p + ".ogg: " + oggError + (result ? ", playing the WAV" : ", silent"));
    cache_->clips.emplace(p, result);
    return result;
}

// Only null entries go; loaded sprites and clips stay cached, so later requests still return the
// same objects.
void FileAssetLoader::forgetMissing() {
    std::erase_if(cache_->sprites, [](const auto& kv) { return kv.second == nullptr; });
    std::erase_if(cache_->clips, [](const auto& kv) { return kv.second == nullptr; });
}

std::optional<std::string> FileAssetLoader::bytes(std::string_view pathWithExtension) {
    return readFile(std::string(pathWithExtension));
}

}  // namespace engine
