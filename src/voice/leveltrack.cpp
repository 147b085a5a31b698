/*
 * Stores the raw RMS of each 25 ms frame and one gain taken from the loudest; levelAt() picks the
 * frame for a position and applies the gain on reading.
 */
#include "leveltrack.h"

#include "audio/clipdecoder.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

constexpr int frameMs = 25;
constexpr double loudestShown = 0.92;
constexpr double quietestPeak = 0.02;

} // namespace

LevelTrack::LevelTrack(const float *samples, qsizetype count, int sampleRate)
{
    // At 44100 Hz this gives 1102 samples. Rates below 40 Hz would round to 0, and the loop below
    // would never advance.
    m_frameLength = std::max<qsizetype>(1, qsizetype(sampleRate) * frameMs / 1000);
    m_levels.reserve((count + m_frameLength - 1) / m_frameLength);
    double peak = 0;
    for (qsizetype start = 0; start < count; start += m_frameLength) {
        const qsizetype n = std::min(m_frameLength, count - start);
        double sum = 0;
        for (qsizetype i = start; i < start + n; ++i)
            sum += double(samples[i]) * double(samples[i]);
        const double level = std::sqrt(sum / double(n)); // a short last frame divides by its own length
        m_levels.append(level);
        peak = std::max(peak, level);
    }
    // A peak of 0.46 gives gain 2. The threshold also keeps a silent clip from dividing by zero.
    m_gain = peak > quietestPeak ? loudestShown / peak : 0.0;
}

LevelTrack LevelTrack::fromClip(const DecodedClip &clip)
{
    if (clip.channels < 1)
        return {};
    // Samples are interleaved: for two channels this takes indices 0, 2, 4 and so on.
    QList<float> first(clip.frames());
    for (qsizetype i = 0; i < first.size(); ++i)
        first[i] = clip.samples[i * clip.channels];
    return LevelTrack(first.constData(), first.size(), clip.sampleRate);
}

double LevelTrack::levelAt(double positionMs) const
{
    if (m_levels.isEmpty())
        return 0;
    // The negated comparison also catches NaN; infinity gets the first frame too.
    if (!(positionMs > 0) || !std::isfinite(positionMs))
        return m_levels.first() * m_gain;
    // Compared as a double first: a far position does not fit the index type.
    const double frame = positionMs / frameMs;
    const qsizetype last = m_levels.size() - 1;
    const qsizetype index = frame >= double(last) ? last : qsizetype(frame);
    return m_levels[index] * m_gain;
}

} // namespace kelvo
