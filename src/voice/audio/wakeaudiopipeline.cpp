#include "wakeaudiopipeline.h"

#include "echocanceller.h"
#include "pcmblock.h"

#include <cmath>

namespace kelvo {

namespace {
// The microphone's origin moves only by more than this: every move shifts the far end
// against the echo, and the canceller has to adapt to it again.
constexpr double originStepMs = 2;
} // namespace

WakeAudioPipeline::WakeAudioPipeline(std::unique_ptr<EchoCanceller> canceller, int sampleRate,
                                     std::shared_ptr<const PlayedAudio> played, BlockHandler onBlock)
    : m_canceller(std::move(canceller)), m_sampleRate(sampleRate), m_frameSamples(std::max(1, sampleRate / 100)),
      m_played(std::move(played)), m_onBlock(std::move(onBlock))
{
    m_block.reserve(pcmblock::blockSamples);
}

WakeAudioPipeline::~WakeAudioPipeline() = default;

void WakeAudioPipeline::push(std::span<const float> samples, double nowMs)
{
    if (samples.empty())
        return;
    // The newest sample was captured at nowMs at the latest: the delivery that says the
    // earliest origin is the one that waited least. (A capture clock slower than ours
    // shows as a slowly growing echo delay, which the estimator follows.)
    m_micSamples += (long long)samples.size();
    const double origin = nowMs - 1000.0 * double(m_micSamples) / m_sampleRate;
    if (m_micSamples == (long long)samples.size() || origin < m_micOriginMs - originStepMs)
        m_micOriginMs = origin;

    if (!m_canceller) {
        append(samples);
        return;
    }
    // Whole 10 ms frames, each once its far end is on the timeline for good (or it has
    // waited long enough: the output may have stopped handing anything over).
    m_pending.insert(m_pending.end(), samples.begin(), samples.end());
    const auto frame = size_t(m_frameSamples);
    size_t done = 0;
    while (m_pending.size() - done >= frame) {
        const double endMs = micTimeMs(m_pendingFirst + (long long)(done + frame));
        const double farEndMs = endMs - m_echoDelayMs + cancellerLeadMs;
        if (m_played && farEndMs + PlayedAudio::lateSlackMs > nowMs && nowMs - endMs < maxHoldMs)
            break;
        processFrame({m_pending.data() + done, frame}, endMs);
        done += frame;
    }
    append({m_pending.data(), done});
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(done));
    m_pendingFirst += (long long)done;
}

double WakeAudioPipeline::micTimeMs(long long sampleIndex) const
{
    return m_micOriginMs + 1000.0 * double(sampleIndex) / m_sampleRate;
}

void WakeAudioPipeline::processFrame(std::span<float> mic, double endMs)
{
    std::vector<float> far(mic.size(), 0.0f);
    if (m_played) {
        // What sounded at the same moment by the clocks, for the delay search.
        std::vector<float> heard(mic.size(), 0.0f);
        m_played->read(heard, m_sampleRate, endMs);
        m_estimator.push(heard, mic);
        const std::optional<double> found = m_estimator.delayMs();
        const double lag = found ? cancellerLeadMs - m_echoDelayMs + *found : cancellerLeadMs;
        if (lag < minLagMs || lag > maxLagMs) {
            m_echoDelayMs = *found;
            m_canceller->restart(); // what it learnt belongs to the old alignment
        }
        m_played->read(far, m_sampleRate, endMs - m_echoDelayMs + cancellerLeadMs);
    }
    // Told of no further delay: the far end is already where the canceller wants it.
    m_canceller->processFrame(mic, far, 0);
}

void WakeAudioPipeline::append(std::span<const float> samples)
{
    for (const float s : samples) {
        m_block.append(s);
        if (m_block.size() == pcmblock::blockSamples) {
            const QList<float> block = std::exchange(m_block, {});
            m_block.reserve(pcmblock::blockSamples);
            if (m_onBlock)
                m_onBlock(block);
        }
    }
}

} // namespace kelvo
