#include "wakeaudiopipeline.h"

#include "echocanceller.h"
#include "pcmblock.h"
#include "speechclip.h"

#include <cmath>

namespace kelvo {

WakeAudioPipeline::WakeAudioPipeline(std::unique_ptr<EchoCanceller> canceller, int sampleRate,
                                     PlayingAudioSource playing, BlockHandler onBlock, int echoDelayMs)
    : m_canceller(std::move(canceller)), m_sampleRate(sampleRate), m_frameSamples(std::max(1, sampleRate / 100)),
      m_playing(std::move(playing)), m_onBlock(std::move(onBlock)), m_echoDelayMs(echoDelayMs)
{
    m_block.reserve(pcmblock::blockSamples);
}

WakeAudioPipeline::~WakeAudioPipeline() = default;

void WakeAudioPipeline::push(std::span<const float> samples)
{
    if (!m_canceller) {
        append(samples);
        return;
    }
    // Whole 10 ms frames: what is left over from the last delivery, then the new samples.
    std::vector<float> frames;
    frames.reserve(m_partialFrame.size() + samples.size());
    frames.insert(frames.end(), m_partialFrame.begin(), m_partialFrame.end());
    frames.insert(frames.end(), samples.begin(), samples.end());
    const int count = int(frames.size() / size_t(m_frameSamples));
    m_partialFrame.assign(frames.begin() + std::ptrdiff_t(count) * m_frameSamples, frames.end());
    frames.resize(size_t(count) * size_t(m_frameSamples));
    processFrames(frames, count);
    append(frames);
}

void WakeAudioPipeline::processFrames(std::vector<float> &frames, int count)
{
    const std::optional<PlayingAudio> playing = m_playing ? m_playing() : std::nullopt;
    const DecodedClip *clip = playing && playing->clip ? playing->clip->decoded() : nullptr;
    if (!clip) {
        m_referenceClip.reset();
        for (int k = 0; k < count; ++k)
            m_canceller->processFrame({frames.data() + std::ptrdiff_t(k) * m_frameSamples, size_t(m_frameSamples)}, {},
                                      std::max(m_echoDelayMs, cancellerDelayMs));
        return;
    }

    // Where the newest frame ends in the clip: predicted from the timeline, pulled a tenth
    // of the way towards what the player says now.
    const double span = 10.0 * count;
    const double predicted = m_referenceEndMs + span;
    if (m_referenceClip != playing->clip || std::abs(playing->positionMs - predicted) > resyncMs) {
        m_referenceClip = playing->clip;
        m_referenceEndMs = playing->positionMs;
    } else {
        m_referenceEndMs = predicted + 0.1 * (playing->positionMs - predicted);
    }

    // The canceller works best when told of a delay of some tens of ms (told 0 for an
    // exactly aligned echo it removed under 20 dB). An echo that comes sooner than that
    // is met by reading the clip ahead: we have all of it.
    const int reportedDelayMs = std::max(m_echoDelayMs, cancellerDelayMs);
    const double readAheadMs = reportedDelayMs - m_echoDelayMs;
    std::vector<float> far(size_t(m_frameSamples), 0.0f);
    for (int k = 0; k < count; ++k) {
        const double endMs = m_referenceEndMs - 10.0 * (count - 1 - k) + readAheadMs;
        farEndFrame(far, m_sampleRate, *clip, endMs);
        m_canceller->processFrame({frames.data() + std::ptrdiff_t(k) * m_frameSamples, size_t(m_frameSamples)}, far,
                                  reportedDelayMs);
    }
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
