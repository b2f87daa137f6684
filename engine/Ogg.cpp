// Ogg Vorbis sounds. The desktop decodes them with the reference decoder
// (libvorbisfile), under a bound on the decoded length. The browser build
// reads only the stream's header and length here and keeps the bytes for the
// page's own decoder (the backend's audio hands them to Web Audio).
#include "engine/Assets.h"

#include <algorithm>
#include <cstring>

#ifndef __EMSCRIPTEN__
#include <vorbis/vorbisfile.h>
#endif

namespace engine {

namespace {

void setError(std::string* error, std::string what) {
    if (error) *error = std::move(what);
}

#ifndef __EMSCRIPTEN__

// libvorbisfile leaks what it had read of a stream's headers when it
// refuses them (the serial numbers, the first header's tables: bytes to tens
// of kilobytes per refused file; the loader reads each file once): the leak
// checker of sanitizer builds is told so.
#if defined(__SANITIZE_ADDRESS__)
#define BRELLOWS_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRELLOWS_LEAK_CHECKER 1
#endif
#endif

// A cursor over bytes owned by the caller. pos never passes size, which memRead and memSeek both
// keep to, so size - pos cannot wrap.
struct Memory {
    const unsigned char* data;
    size_t size;
    size_t pos;
};

size_t memRead(void* to, size_t size, size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    if (size == 0) return 0;
    // Whole items, as with fread: 10 bytes left, size 4 and count 5 give n = 2, so 8 bytes are
    // copied and 2 stay unread.
    size_t n = std::min(count, (m->size - m->pos) / size);
    std::memcpy(to, m->data + m->pos, n * size);
    m->pos += n * size;
    return n;
}

int memSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m->pos) : ogg_int64_t(m->size);
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    ogg_int64_t to = base + offset;
    if (to < 0 || to > ogg_int64_t(m->size)) return -1;
    m->pos = size_t(to);
    return 0;
}

long memTell(void* source) { return long(static_cast<Memory*>(source)->pos); }

#endif

}  // namespace

#ifdef BRELLOWS_LEAK_CHECKER
// LeakSanitizer looks this function up by its C name and drops leaks whose stack passes through a
// library listed here.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\nleak:libvorbis.so\n"; }
#endif

// Both builds check the signature, the format and the length, and on failure return nothing, with
// the reason in error. The desktop fills samples with interleaved 16-bit values; the browser build
// fills encoded and encodedFrames instead.
std::optional<AudioClip> decodeOgg(std::string_view bytes, std::string name, std::string* error) {
    if (bytes.size() < 4 || bytes.substr(0, 4) != "OggS") {
        setError(error, "not an Ogg file");
        return std::nullopt;
    }
#ifdef __EMSCRIPTEN__
    auto info = readOggInfo(bytes);
    if (!info) {
        setError(error, "damaged Ogg Vorbis stream");
        return std::nullopt;
    }
    if (double(info->frames) > kMaxClipSeconds * info->sampleRate) {
        setError(error, "longer than " + std::to_string(int(kMaxClipSeconds)) + " s");
        return std::nullopt;
    }
    AudioClip clip;
    clip.name = std::move(name);
    clip.channels = info->channels;
    clip.sampleRate = info->sampleRate;
    clip.encodedFrames = info->frames;
    // A copy, since the clip may outlive the view it was read from.
    clip.encoded = std::make_shared<const std::string>(bytes);
    return clip;
#else
    Memory mem{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    ov_callbacks io{memRead, memSeek, nullptr, memTell};
    OggVorbis_File vf;
    if (ov_open_callbacks(&mem, &vf, nullptr, 0, io) != 0) {
        setError(error, "damaged Ogg Vorbis stream");
        return std::nullopt;
    }
    // Declared after a successful open and after mem, so ov_clear runs on all the returns below
    // while mem still exists.
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&vf};
    const vorbis_info* vi = ov_info(&vf, -1);
    if (!vi || vi->channels < 1 || vi->channels > 2 || vi->rate < 1000 || vi->rate > 192000) {
        setError(error, "unsupported channels or sample rate");
        return std::nullopt;
    }
    AudioClip clip;
    clip.name = std::move(name);
    clip.channels = vi->channels;
    clip.sampleRate = int(vi->rate);
    const size_t maxSamples = size_t(kMaxClipSeconds * double(vi->rate)) * size_t(vi->channels);
    ogg_int64_t total = ov_pcm_total(&vf, -1);
    // The sign is tested first: a negative total is an error code and would turn into a huge
    // size_t. Without a usable total the check in the loop sets the bound.
    if (total > 0 && size_t(total) * size_t(vi->channels) > maxSamples) {
        setError(error, "longer than " + std::to_string(int(kMaxClipSeconds)) + " s");
        return std::nullopt;
    }
    if (total > 0) clip.samples.reserve(size_t(total) * size_t(vi->channels));
    char buf[16384];
    for (;;) {
        int link = 0;
        // Asks for little-endian, 2-byte, signed samples. The result is in bytes: 4096 of them are
        // 2048 samples, or 1024 stereo frames; 0 is the end, below 0 an error.
        long got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &link);
        if (got == 0) break;
        if (got < 0) {
            setError(error, "damaged Ogg Vorbis stream");
            return std::nullopt;
        }
        const vorbis_info* li = ov_info(&vf, link);
        if (!li || li->channels != clip.channels || li->rate != clip.sampleRate) {
            setError(error, "chained streams of different formats");
            return std::nullopt;
        }
        size_t n = size_t(got) / 2;
        // Checked before the resize, so the buffer stays within the bound even if the stream
        // decodes to more than its total said.
        if (clip.samples.size() + n > maxSamples) {
            setError(error, "longer than " + std::to_string(int(kMaxClipSeconds)) + " s");
            return std::nullopt;
        }
        size_t at = clip.samples.size();
        clip.samples.resize(at + n);
        std::memcpy(clip.samples.data() + at, buf, n * 2);
    }
    if (clip.samples.empty()) {
        setError(error, "no sound in the stream");
        return std::nullopt;
    }
    return clip;
#endif
}

// Walks the file page by page without decoding. The first page gives the format; the length is the
// highest granule position, a count of frames, among later pages of the same stream.
std::optional<OggInfo> readOggInfo(std::string_view bytes) {
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    std::optional<OggInfo> info;
    uint32_t serial = 0;
    size_t pos = 0;
    while (pos + 27 <= n) {
        if (std::memcmp(p + pos, "OggS", 4) != 0 || p[pos + 4] != 0) return std::nullopt;
        int64_t granule = 0;
        // Little-endian, so from the top byte down; an all-ones granule reads as -1 (no packet
        // ends on the page) and is passed over below.
        for (int i = 7; i >= 0; --i) granule = int64_t(uint64_t(granule) << 8 | p[pos + 6 + i]);
        uint32_t pageSerial = uint32_t(p[pos + 14]) | uint32_t(p[pos + 15]) << 8 | uint32_t(p[pos + 16]) << 16 |
                              uint32_t(p[pos + 17]) << 24;
        size_t segments = p[pos + 26];
        if (pos + 27 + segments > n) return std::nullopt;
        size_t body = 0;
        // The body length is the sum of the segment table: entries 255, 255 and 10 make 520 bytes.
        for (size_t i = 0; i < segments; ++i) body += p[pos + 27 + i];
        size_t start = pos + 27 + segments;
        if (start + body > n) return std::nullopt;
        if (!info) {
            // The first page holds the identification header alone.
            const unsigned char* h = p + start;
            if (body < 30 || h[0] != 1 || std::memcmp(h + 1, "vorbis", 6) != 0) return std::nullopt;
            OggInfo i;
            i.channels = h[11];
            i.sampleRate = int(uint32_t(h[12]) | uint32_t(h[13]) << 8 | uint32_t(h[14]) << 16 | uint32_t(h[15]) << 24);
            // A rate above the int range has turned negative by now and fails the lower limit.
            if (i.channels < 1 || i.channels > 2 || i.sampleRate < 1000 || i.sampleRate > 192000) return std::nullopt;
            serial = pageSerial;
            info = i;
        } else if (pageSerial == serial && granule > 0) {
            info->frames = std::max(info->frames, granule);
        }
        pos = start + body;
    }
    // pos falls short of n when a tail too short for a page header is left, so such files are
    // refused.
    if (!info || pos != n || info->frames <= 0) return std::nullopt;
    return info;
}

}  // namespace engine
