/*
 * Keeps a short history of played samples on a millisecond timeline and resamples any window of it
 * on request. append() extends the newest stretch or begins another, interrupt() cuts the newest
 * one short, and read() looks across all that are kept. Old samples leave through trim(), which
 * runs at the end of each delivery. One mutex covers the stretches and their counter.
 */
#include "playedaudio.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kelvo {

PlayedAudio::PlayedAudio(double keepMs) : m_keepMs(keepMs) {}

void PlayedAudio::append(std::span<const float> samples, int rate, double handedAtMs)
{
    if (samples.empty() || rate <= 0)
        return;
    const std::lock_guard lock(m_mutex);
    Stretch *current = m_stretches.empty() ? nullptr : &m_stretches.back();
    // With a stretch ending at 1020 ms, a delivery at 1055 is joined on at 1020, since the slack
    // reaches 1060; one at 1061 begins a new stretch at 1061.
    if (!current || !current->open || current->rate != rate || handedAtMs > current->endMs() + lateSlackMs) {
        Stretch next;
        next.rate = rate;
        // Never before what is already on the timeline: stretches do not overlap.
        next.startMs = current ? std::max(handedAtMs, current->endMs()) : handedAtMs;
        if (current)
            current->open = false;
        m_stretches.push_back(std::move(next));
        ++m_stretchesBegun;
        current = &m_stretches.back();
    }
    current->samples.insert(current->samples.end(), samples.begin(), samples.end());
    trim(handedAtMs);
}

void PlayedAudio::interrupt(double atMs)
{
    const std::lock_guard lock(m_mutex);
    if (m_stretches.empty())
        return;
    Stretch &current = m_stretches.back();
    current.open = false;
    // What was handed over but not yet played at atMs never sounds.
    const double keep = std::floor((atMs - current.startMs) * current.rate / 1000.0) - current.first;
    if (keep < double(current.samples.size()))
        current.samples.resize(size_t(std::max(0.0, keep)));
}

void PlayedAudio::read(std::span<float> out, int outRate, double endMs) const
{
    std::fill(out.begin(), out.end(), 0.0f);
    if (outRate <= 0)
        return;
    const std::lock_guard lock(m_mutex);
    const double count = double(out.size());
    const double startMs = endMs - 1000.0 * count / outRate;
    for (const Stretch &stretch : m_stretches) {
        if (stretch.endMs() <= startMs || stretch.startMs >= endMs || stretch.samples.empty())
            continue;
        // Input samples per output sample: from 44100 to 16000 it is 2.75625, so with origin 0,
        // out[1] blends samples 2 and 3 with weight 0.75625 on the latter.
        const double step = double(stretch.rate) / outRate;
        // Position, in the stretch's samples counted from samples.front(), of out[0].
        const double origin = (startMs - stretch.startMs) * stretch.rate / 1000.0 - stretch.first;
        const auto size = std::ptrdiff_t(stretch.samples.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const double at = origin + double(i) * step;
            // floor, not a plain cast, so that a position of -0.5 becomes -1 and is skipped
            // instead of reading sample 0.
            const double base = std::floor(at);
            const auto index = std::ptrdiff_t(base);
            if (index < 0 || index >= size)
                continue;
            const float a = stretch.samples[size_t(index)];
            const float b = index + 1 < size ? stretch.samples[size_t(index + 1)] : 0.0f;
            out[i] = float(a + (b - a) * (at - base));
        }
    }
}

double PlayedAudio::endMs() const
{
    const std::lock_guard lock(m_mutex);
    return m_stretches.empty() ? 0.0 : m_stretches.back().endMs();
}

long long PlayedAudio::stretchesBegun() const
{
    const std::lock_guard lock(m_mutex);
    return m_stretchesBegun;
}

// The caller holds m_mutex and has made sure that there is at least one stretch.
void PlayedAudio::trim(double nowMs)
{
    const double horizon = nowMs - m_keepMs;
    // The newest stretch is kept however old it is, because the next delivery is placed against
    // its end.
    while (m_stretches.size() > 1 && m_stretches.front().endMs() < horizon)
        m_stretches.pop_front();
    Stretch &oldest = m_stretches.front();
    const double stale = std::floor((horizon - oldest.startMs) * oldest.rate / 1000.0) - oldest.first;
    if (stale > 0) {
        const auto drop = std::min(oldest.samples.size(), size_t(stale));
        oldest.samples.erase(oldest.samples.begin(), oldest.samples.begin() + std::ptrdiff_t(drop));
        // Raising first by what was erased leaves startMs and endMs() where they were, so later
        // samples keep their place in time.
        oldest.first += double(drop);
    }
}

} // namespace kelvo
