// Sound bytes through the decoders the asset loader uses (Ogg Vorbis, WAV)
// and the Ogg page reader: refused, or a clip of one or two channels within
// the length bound.
#include "engine/Assets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

void check(const std::optional<engine::AudioClip>& clip, const char* what) {
    if (!clip) return;
    const bool ok = (clip->channels == 1 || clip->channels == 2) && clip->sampleRate > 0 &&
                    clip->samples.size() % size_t(clip->channels) == 0;
    if (!ok) {
        std::fprintf(stderr, "sound fuzz: %s gave a clip of %d channels at %d Hz\n", what, clip->channels,
                     clip->sampleRate);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 20)) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto ogg = engine::decodeOgg(bytes, "fuzz");
    check(ogg, "decodeOgg");
    if (ogg && ogg->seconds() > engine::kMaxClipSeconds + 1) {
        std::fprintf(stderr, "sound fuzz: %f s decoded, beyond the bound\n", ogg->seconds());
        std::abort();
    }
    check(engine::decodeWav(bytes, "fuzz"), "decodeWav");
    if (auto info = engine::readOggInfo(bytes)) {
        if (info->channels < 1 || info->channels > 2 || info->frames <= 0) {
            std::fprintf(stderr, "sound fuzz: readOggInfo took %d channels, %lld frames\n", info->channels,
                         static_cast<long long>(info->frames));
            std::abort();
        }
    }
    return 0;
}
