#include "capturerules.h"

#include <algorithm>

namespace kelvo {

std::optional<int> PushToTalkRules::tick(double level, double nowMs, int chunkCount)
{
    if (level > quietLevel) {
        m_quietSinceMs.reset();
        return std::nullopt;
    }
    if (!m_quietSinceMs) {
        m_quietSinceMs = nowMs;
        return std::nullopt;
    }
    // One speculation per chunk count: a longer pause only transcribes again once another
    // chunk has arrived.
    if (nowMs - *m_quietSinceMs > quietBeforeSpeculationMs && chunkCount >= minChunks && m_speculated != chunkCount) {
        m_speculated = chunkCount;
        return chunkCount;
    }
    return std::nullopt;
}

EndpointDetector::EndpointDetector(Timing timing, double startMs, bool canSpeculate)
    : m_timing(timing), m_startMs(startMs), m_lastVoiceMs(startMs), m_canSpeculate(canSpeculate)
{
}

double EndpointDetector::threshold() const
{
    return std::max(minThreshold, thresholdOverFloor * m_floor);
}

EndpointDetector::Step EndpointDetector::tick(double level, double nowMs, int chunkCount)
{
    if (level > threshold()) {
        m_lastVoiceMs = nowMs;
        m_heard = true;
    } else if (level == level) { // a NaN level would poison the floor for good
        // The floor learns only from ticks without speech, so a talker cannot raise it.
        m_floor = floorKeep * m_floor + (1 - floorKeep) * std::max(0.0, level);
    }

    const double quietMs = nowMs - m_lastVoiceMs;
    const double ageMs = nowMs - m_startMs;
    Step step;
    if (m_heard && quietMs > quietBeforeSpeculationMs && ageMs > minAgeForSpeculationMs && m_canSpeculate
        && chunkCount >= minChunks && m_speculated != chunkCount) {
        m_speculated = chunkCount;
        step.speculate = chunkCount;
    }
    step.endpoint = (m_heard && quietMs > m_timing.silenceMs) || (!m_heard && ageMs > noSpeechMs) || ageMs > m_timing.maxMs;
    return step;
}

} // namespace kelvo
