#include "levelmeter.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

struct Timing {
    double attackMs;
    double releaseMs;
    double gain;
};

// Speech swells slowly and lingers; the microphone reacts faster and is damped, because a
// close voice reads much louder than a clip mastered for listening.
constexpr Timing speechTiming{320, 640, 1};
constexpr Timing micTiming{170, 900, 0.65};

constexpr double fullMicRms = 0.14;
constexpr double maxStepMs = 100;    // a long pause (hidden window, stalled frame) is one step
constexpr double firstStepMs = 16;   // about one frame at 60 Hz
constexpr double staleAfterMs = 400; // a feeder that went quiet without a reset
constexpr double floorLevel = 0.002;

} // namespace

void LevelMeter::feedMic(double rms, double nowMs)
{
    if (!std::isfinite(rms))
        return;
    m_source = Source::Mic;
    m_target = std::clamp(rms / fullMicRms, 0.0, 1.0);
    m_lastFeedMs = nowMs;
}

void LevelMeter::feedSpeech(double level, double nowMs)
{
    if (!std::isfinite(level))
        return;
    m_source = Source::Speech;
    m_target = std::clamp(level, 0.0, 1.0);
    m_lastFeedMs = nowMs;
}

void LevelMeter::reset(double nowMs)
{
    m_target = 0;
    m_lastFeedMs = nowMs;
}

double LevelMeter::read(double nowMs)
{
    const double dt = m_lastReadMs ? std::clamp(nowMs - *m_lastReadMs, 0.0, maxStepMs) : firstStepMs;
    m_lastReadMs = nowMs;

    const Timing &timing = m_source == Source::Mic ? micTiming : speechTiming;
    const double input = (nowMs - m_lastFeedMs > staleAfterMs ? 0.0 : m_target) * timing.gain;
    const double timeConstant = input > m_envelope ? timing.attackMs : timing.releaseMs;
    m_envelope += (input - m_envelope) * (1 - std::exp(-dt / timeConstant));
    // The stored envelope keeps its small value so that a new feed starts from it.
    return m_envelope < floorLevel ? 0.0 : m_envelope;
}

} // namespace kelvo
