#include "speechbandfilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kelvo {

namespace {
constexpr double cutoffHz = 8000;     // half the target rate: the middle of the transition
constexpr double transitionHz = 2000; // 7…9 kHz
} // namespace

SpeechBandFilter::SpeechBandFilter(int sampleRate)
{
    if (sampleRate <= 16000)
        return;
    // A Blackman window's transition is about 5.5 / taps of the sample rate wide, and it
    // holds the stop band 74 dB down.
    int count = int(std::ceil(5.5 * sampleRate / transitionHz));
    count |= 1; // odd: the centre tap is a whole sample, the delay a whole number of samples
    const double fc = cutoffHz / sampleRate;
    const int centre = count / 2;
    m_taps.resize(size_t(count));
    double sum = 0;
    for (int n = 0; n < count; ++n) {
        const double x = n - centre;
        const double sinc = x == 0 ? 2 * fc : std::sin(2 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
        const double phase = 2 * std::numbers::pi * n / (count - 1);
        const double window = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
        m_taps[size_t(n)] = float(sinc * window);
        sum += sinc * window;
    }
    for (float &tap : m_taps)
        tap = float(tap / sum); // unit gain at 0 Hz
    m_history.assign(m_taps.size() - 1, 0.0f);
}

void SpeechBandFilter::process(std::span<float> samples)
{
    if (m_taps.empty() || samples.empty())
        return;
    // The input behind the history, so that every output sees a whole window of inputs.
    const size_t past = m_history.size();
    std::vector<float> input(past + samples.size());
    std::copy(m_history.begin(), m_history.end(), input.begin());
    std::copy(samples.begin(), samples.end(), input.begin() + std::ptrdiff_t(past));
    for (size_t i = 0; i < samples.size(); ++i) {
        const float *window = input.data() + i; // oldest first; the taps are symmetric
        float sum = 0;
        for (size_t t = 0; t < m_taps.size(); ++t)
            sum += m_taps[t] * window[t];
        samples[i] = sum;
    }
    std::copy(input.end() - std::ptrdiff_t(past), input.end(), m_history.begin());
}

} // namespace kelvo
