#include "clipdecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace kelvo {

namespace {

constexpr int maxChannels = 8;
constexpr int maxSampleRate = 384000;
constexpr sf_count_t maxSeconds = 5 * 60;
constexpr sf_count_t readBlockFrames = 4096;

// A read-only view of the clip for libsndfile's virtual I/O.
struct MemoryFile {
    const QByteArray &bytes;
    sf_count_t position = 0;
};

sf_count_t fileLength(void *user)
{
    return static_cast<MemoryFile *>(user)->bytes.size();
}

sf_count_t seekTo(sf_count_t offset, int whence, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const sf_count_t size = file->bytes.size();
    sf_count_t base = 0;
    if (whence == SEEK_CUR)
        base = file->position;
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    const sf_count_t target = base + offset;
    if (target < 0)
        return -1;
    // Past the end is allowed, as with a file; reads there simply return nothing.
    file->position = target;
    return target;
}

sf_count_t readInto(void *destination, sf_count_t count, void *user)
{
    auto *file = static_cast<MemoryFile *>(user);
    const sf_count_t size = file->bytes.size();
    if (count <= 0 || file->position >= size)
        return 0;
    const sf_count_t n = std::min(count, size - file->position);
    std::memcpy(destination, file->bytes.constData() + file->position, size_t(n));
    file->position += n;
    return n;
}

sf_count_t refuseWrite(const void *, sf_count_t, void *)
{
    return 0;
}

sf_count_t tellPosition(void *user)
{
    return static_cast<MemoryFile *>(user)->position;
}

struct SndfileCloser {
    void operator()(SNDFILE *file) const { sf_close(file); }
};

} // namespace

std::optional<DecodedClip> decodeClip(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;

    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{&fileLength, &seekTo, &readInto, &refuseWrite, &tellPosition};
    SF_INFO info{};
    const std::unique_ptr<SNDFILE, SndfileCloser> handle(sf_open_virtual(&io, SFM_READ, &info, &file));
    if (!handle || info.channels < 1 || info.channels > maxChannels || info.samplerate < 1
        || info.samplerate > maxSampleRate)
        return std::nullopt;

    DecodedClip clip;
    clip.sampleRate = info.samplerate;
    clip.channels = info.channels;
    // The header's frame count is only an estimate for MP3 and a placeholder in a streamed
    // WAV, so read until the decoder has nothing more to give.
    const sf_count_t maxFrames = maxSeconds * info.samplerate;
    sf_count_t total = 0;
    for (;;) {
        const qsizetype offset = clip.samples.size();
        clip.samples.resize(offset + readBlockFrames * info.channels);
        const sf_count_t got = sf_readf_float(handle.get(), clip.samples.data() + offset, readBlockFrames);
        clip.samples.resize(offset + std::max<sf_count_t>(got, 0) * info.channels);
        if (got <= 0)
            break;
        total += got;
        if (total > maxFrames)
            return std::nullopt;
    }
    if (total == 0)
        return std::nullopt;
    // A float WAV may carry NaN or infinities; they would poison every sum downstream.
    for (float &sample : clip.samples) {
        if (!std::isfinite(sample))
            sample = 0;
    }
    return clip;
}

} // namespace kelvo
