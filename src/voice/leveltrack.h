#pragma once

#include <QList>

namespace kelvo {

struct DecodedClip;

/// The loudness of a clip over time: one RMS level per 25 ms frame of its first channel,
/// and the gain that brings the loudest frame to 0.92. A clip too quiet to show (loudest
/// frame at or below 0.02) gets gain 0 and so reads as silence throughout.
class LevelTrack {
public:
    LevelTrack() = default;
    /// samples holds the first channel only.
    LevelTrack(const float *samples, qsizetype count, int sampleRate);
    [[nodiscard]] static LevelTrack fromClip(const DecodedClip &clip);

    /// The level to show at a playback position: the frame there times the gain; the
    /// last frame beyond the end, 0 for an empty track.
    [[nodiscard]] double levelAt(double positionMs) const;

    [[nodiscard]] qsizetype frameLength() const { return m_frameLength; }
    [[nodiscard]] const QList<double> &frameLevels() const { return m_levels; }
    [[nodiscard]] double gain() const { return m_gain; }

private:
    qsizetype m_frameLength = 1;
    QList<double> m_levels;
    double m_gain = 0;
};

} // namespace kelvo
