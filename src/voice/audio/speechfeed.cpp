/*
 * Supplies an audio sink with 16-bit frames and mirrors them to the far-end record. setClip()
 * swaps in a new clip, and readData() copies from it, pads with silence and advances the frame
 * count. That count runs on across clips, which lets a clip's start be found in the stream.
 */
#include "speechfeed.h"

#include "clipdecoder.h"
#include "playedaudio.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

SpeechFeed::SpeechFeed(std::shared_ptr<PlayedAudio> played, int rate, int channels, Clock clock)
    : m_played(std::move(played)), m_rate(rate), m_channels(std::max(1, channels)), m_clock(std::move(clock))
{
}

void SpeechFeed::setClip(const DecodedClip &clip)
{
    m_pcm.resize(size_t(clip.samples.size()));
    for (qsizetype i = 0; i < clip.samples.size(); ++i)
        m_pcm[size_t(i)] = qint16(std::lround(std::clamp(clip.samples[i], -1.0f, 1.0f) * 32767.0f));
    m_offset = 0;
    m_clipStartFrame = m_handedFrames;
}

qint64 SpeechFeed::readData(char *data, qint64 maxSize)
{
    const qint64 frameBytes = qint64(sizeof(qint16)) * m_channels;
    // Only whole frames are handed over: 1001 bytes in stereo make 250 frames, and 1000 is
    // returned.
    const qint64 frames = maxSize / frameBytes;
    if (frames <= 0)
        return 0;
    auto *out = reinterpret_cast<qint16 *>(data);
    const auto wanted = size_t(frames * m_channels);
    const size_t fromClip = std::min(wanted, m_pcm.size() - m_offset);
    std::copy_n(m_pcm.data() + m_offset, fromClip, out); // before any clip, m_pcm has no data at all
    std::fill(out + fromClip, out + wanted, qint16(0));
    m_offset += fromClip;
    m_handedFrames += frames;

    if (m_played) {
        m_firstChannel.resize(size_t(frames));
        // Taken from out after the padding, so silence is recorded as well; the first channel
        // stands for all of them.
        for (qint64 f = 0; f < frames; ++f)
            m_firstChannel[size_t(f)] = float(out[f * m_channels]) / 32768.0f;
        m_played->append(m_firstChannel, m_rate, m_clock());
    }
    return frames * frameBytes;
}

} // namespace kelvo
