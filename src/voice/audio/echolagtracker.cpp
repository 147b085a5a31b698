#include "echolagtracker.h"

#include "peakoffset.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// The first search runs on sums of this many samples (about 12 kHz), the second on the
// samples around the best of it.
int decimationFor(int sampleRate)
{
    return std::max(1, sampleRate / 12000);
}

double dot(const float *a, const float *b, size_t count)
{
    double sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum += double(a[i]) * double(b[i]);
    return sum;
}

std::vector<float> decimated(std::span<const float> samples, int factor)
{
    std::vector<float> out(samples.size() / size_t(factor));
    for (size_t i = 0; i < out.size(); ++i)
        for (int k = 0; k < factor; ++k)
            out[i] += samples[i * size_t(factor) + size_t(k)];
    return out;
}

} // namespace

EchoLagTracker::EchoLagTracker(int sampleRate)
    : m_sampleRate(std::max(1, sampleRate)), m_window(size_t(windowMs * m_sampleRate / 1000)),
      m_history(m_window + size_t(maxLagMs * m_sampleRate / 1000))
{
}

std::optional<double> EchoLagTracker::push(std::span<const float> far, std::span<const float> mic, std::optional<double> expectedMs)
{
    if (far.size() != mic.size())
        return std::nullopt;
    m_far.insert(m_far.end(), far.begin(), far.end());
    if (m_far.size() > 2 * m_history)
        m_far.erase(m_far.begin(), m_far.end() - std::ptrdiff_t(m_history));
    m_mic.insert(m_mic.end(), mic.begin(), mic.end());
    if (m_mic.size() < m_window)
        return std::nullopt;
    const std::optional<double> lag = expectedMs ? measure(*expectedMs) : std::nullopt;
    m_mic.clear();
    return lag;
}

void EchoLagTracker::restart()
{
    m_far.clear();
    m_mic.clear();
}

std::optional<double> EchoLagTracker::measure(double expectedMs) const
{
    // m_mic[i] sounded with m_far[base + i]; at lag l it echoes m_far[base + i - l].
    const size_t count = m_mic.size();
    if (m_far.size() < count)
        return std::nullopt;
    const auto base = std::ptrdiff_t(m_far.size() - count);
    const double micEnergy = dot(m_mic.data(), m_mic.data(), count);
    if (micEnergy <= 1e-9 * double(count))
        return std::nullopt;

    const double perMs = m_sampleRate / 1000.0;
    const auto lowest = std::max<std::ptrdiff_t>(0, std::ptrdiff_t(std::floor((expectedMs - searchMs) * perMs)));
    const auto highest = std::min<std::ptrdiff_t>(base, std::ptrdiff_t(std::ceil((expectedMs + searchMs) * perMs)));
    if (lowest > highest)
        return std::nullopt;

    // First on sums of `factor` samples: the far end summed on a grid that meets the
    // microphone's at lags that are multiples of the factor.
    const int factor = decimationFor(m_sampleRate);
    const std::vector<float> mic = decimated(m_mic, factor);
    const std::ptrdiff_t offset = base % factor;
    const std::vector<float> far = decimated(std::span<const float>(m_far).subspan(size_t(offset)), factor);
    const std::ptrdiff_t micAt = (base - offset) / factor; // where mic[0] sits on far's grid
    std::ptrdiff_t coarse = -1;
    double coarseBest = -1e300;
    for (std::ptrdiff_t step = (lowest + factor - 1) / factor; step * factor <= highest; ++step) {
        const std::ptrdiff_t from = micAt - step;
        if (from < 0 || from + std::ptrdiff_t(mic.size()) > std::ptrdiff_t(far.size()))
            continue;
        const double c = dot(mic.data(), far.data() + from, mic.size());
        if (c > coarseBest) {
            coarseBest = c;
            coarse = step * factor;
        }
    }
    if (coarse < 0)
        return std::nullopt;

    // Then sample by sample around it, and a parabola through the best and its neighbours.
    auto correlation = [&](std::ptrdiff_t lag) {
        return dot(m_mic.data(), m_far.data() + base - lag, count);
    };
    std::ptrdiff_t best = -1;
    double bestValue = -1e300;
    for (std::ptrdiff_t lag = std::max(lowest, coarse - factor); lag <= std::min(highest, coarse + factor); ++lag) {
        const double c = correlation(lag);
        if (c > bestValue) {
            bestValue = c;
            best = lag;
        }
    }
    const double farEnergy = dot(m_far.data() + base - best, m_far.data() + base - best, count);
    if (bestValue <= 0 || bestValue < minMatch * std::sqrt(micEnergy * farEnergy))
        return std::nullopt;
    const double fraction =
        best > 0 && best < base ? peakOffset(correlation(best - 1), bestValue, correlation(best + 1)) : 0.0;
    return (double(best) + fraction) / perMs;
}

} // namespace kelvo
