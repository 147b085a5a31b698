#pragma once

#include <optional>

namespace kelvo {

/// The one audio-level envelope of the program: the microphone captures and the spoken
/// replies feed it, the world view reads it once per displayed frame. Pure arithmetic on
/// times given by the caller (milliseconds of one monotonic clock, see monotonicclock.h),
/// so every rule can be tested without waiting.
class LevelMeter {
public:
    enum class Source { Mic, Speech };

    /// A microphone RMS; 0.14 already counts as full level.
    void feedMic(double rms, double nowMs);
    /// A playback level that is already scaled to 0…1.
    void feedSpeech(double level, double nowMs);
    /// Silence from now on; the timing of the last source stays.
    void reset(double nowMs);
    /// Advances the envelope to nowMs and returns it (0…1, exactly 0 when negligible).
    [[nodiscard]] double read(double nowMs);

    [[nodiscard]] double target() const { return m_target; }
    [[nodiscard]] Source source() const { return m_source; }

private:
    double m_target = 0;
    double m_envelope = 0;
    std::optional<double> m_lastReadMs;
    double m_lastFeedMs = 0;
    Source m_source = Source::Speech;
};

} // namespace kelvo
