#include "echodelayestimator.h"

#include "peakoffset.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

double loudness(std::span<const float> frame)
{
    double sum = 0;
    for (const float s : frame)
        sum += double(s) * s;
    return frame.empty() ? 0.0 : std::sqrt(sum / double(frame.size()));
}

// A far-end frame this loud counts as sounding (about −60 dB below full scale).
constexpr double activeLevel = 1e-3;

} // namespace

EchoDelayEstimator::EchoDelayEstimator(Limits limits)
    : m_limits(limits), m_lags(std::max(1, limits.maxLagMs / frameMs + 1)),
      m_window(std::max(2, limits.windowMs / frameMs)), m_far(size_t(m_window + m_lags), 0.0),
      m_mic(size_t(m_window + m_lags), 0.0)
{
}

void EchoDelayEstimator::push(std::span<const float> farFrame, std::span<const float> micFrame)
{
    const size_t at = size_t(m_frames % (long long)m_far.size());
    m_far[at] = loudness(farFrame);
    m_mic[at] = loudness(micFrame);
    ++m_frames;
    const int every = std::max(1, m_limits.everyMs / frameMs);
    if (m_frames % every == 0)
        search();
}

void EchoDelayEstimator::search()
{
    const auto ring = (long long)m_far.size();
    // Frames before the first count as silence.
    auto far = [&](long long frame) { return frame < 0 ? 0.0 : m_far[size_t(frame % ring)]; };
    auto mic = [&](long long frame) { return frame < 0 ? 0.0 : m_mic[size_t(frame % ring)]; };
    const long long newest = m_frames - 1;
    const long long oldest = newest - m_window + 1;

    // Only a window in which we played something says anything about the echo.
    int active = 0;
    for (long long f = oldest - m_lags + 1; f <= newest; ++f)
        active += far(f) > activeLevel ? 1 : 0;
    if (active * frameMs < m_limits.minActiveMs)
        return;

    double micMean = 0;
    for (long long f = oldest; f <= newest; ++f)
        micMean += mic(f);
    micMean /= m_window;
    double micVar = 0;
    for (long long f = oldest; f <= newest; ++f)
        micVar += (mic(f) - micMean) * (mic(f) - micMean);
    if (micVar <= 0)
        return;

    // Pearson correlation of the microphone with the far end lag frames earlier.
    std::vector<double> match(size_t(m_lags), -1.0);
    for (int lag = 0; lag < m_lags; ++lag) {
        double farMean = 0;
        for (long long f = oldest; f <= newest; ++f)
            farMean += far(f - lag);
        farMean /= m_window;
        double cross = 0, farVar = 0;
        for (long long f = oldest; f <= newest; ++f) {
            const double a = far(f - lag) - farMean;
            cross += a * (mic(f) - micMean);
            farVar += a * a;
        }
        if (farVar > 0)
            match[size_t(lag)] = cross / std::sqrt(farVar * micVar);
    }
    const auto best = int(std::max_element(match.begin(), match.end()) - match.begin());
    if (match[size_t(best)] < m_limits.minMatch)
        return;

    // A parabola through the best lag and its neighbours places the peak between frames.
    const double offset = best > 0 && best + 1 < m_lags
        ? peakOffset(match[size_t(best - 1)], match[size_t(best)], match[size_t(best + 1)])
        : 0.0;
    m_delayMs = (best + offset) * frameMs;
    m_match = match[size_t(best)];
}

} // namespace kelvo
