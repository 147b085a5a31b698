// Spoken-reply clips as the Bridge might send them: the bytes go to the decoder (WAV,
// MP3, Ogg, FLAC, or garbage), and a decoded clip to the level track the voice wave
// follows. The levels must stay finite and within the shown range wherever playback is.

#include "audio/clipdecoder.h"
#include "leveltrack.h"

#include <QByteArray>

#include <cmath>
#include <cstdlib>
#include <limits>

using namespace kelvo;

namespace {

void checkTrack(const LevelTrack &track)
{
    const double positions[] = {-1.0,
                                0.0,
                                12.5,
                                1000.0,
                                1e9,
                                1e300,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    for (const double at : positions) {
        const double level = track.levelAt(at);
        if (!std::isfinite(level) || level < 0 || level > 0.92 + 1e-9)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (const std::optional<DecodedClip> clip = decodeClip(bytes)) {
        if (clip->channels < 1 || clip->sampleRate < 1 || clip->frames() < 1)
            std::abort();
        for (const float sample : clip->samples) {
            if (!std::isfinite(sample))
                std::abort();
        }
        checkTrack(LevelTrack::fromClip(*clip));
    }
    return 0;
}
