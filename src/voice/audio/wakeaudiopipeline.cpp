#include "wakeaudiopipeline.h"

#include "echocanceller.h"
#include "pcmblock.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {
// The microphone's origin moves only by more than this: the deliveries' jitter says
// nothing new, and every move shifts the moments the delay estimate works on.
constexpr double originStepMs = 2;
// Two measurements of a lag this close are one: a move of the path, not a stray one.
constexpr double sameLagMs = 0.1;
// Of a lag error measured over a window: the share the far end takes up over the next
// window, and the share that counts as drift between the clocks from then on, per window.
// The drift so found settles within a few seconds and averages out the measurements' own
// jitter of some µs.
constexpr double correctionShare = 0.5;
constexpr double driftShare = 0.1;
// The clocks of two sound devices differ by a few hundred parts per million at most.
constexpr double maxDriftMsPerS = 0.5;
} // namespace

WakeAudioPipeline::WakeAudioPipeline(std::unique_ptr<EchoCanceller> canceller, int sampleRate,
                                     std::shared_ptr<const PlayedAudio> played, BlockHandler onBlock)
    : m_canceller(std::move(canceller)), m_sampleRate(sampleRate), m_frameSamples(std::max(1, sampleRate / 100)),
      m_played(std::move(played)), m_onBlock(std::move(onBlock)), m_lagTracker(sampleRate), m_bandFilter(sampleRate)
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
    const bool firstDelivery = m_micSamples == (long long)samples.size();
    if (firstDelivery || origin < m_micOriginMs - originStepMs) {
        // Only our idea of when the samples were captured moved, not the samples against
        // the echo: the far end stays where it was against them (the echo delay, counted
        // from the new moments, is that much shorter), so the canceller need not adapt.
        if (!firstDelivery)
            m_echoDelayMs += origin - m_micOriginMs;
        m_micOriginMs = origin;
    }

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
    m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(done));
    m_pendingFirst += (long long)done;
}

double WakeAudioPipeline::micTimeMs(long long sampleIndex) const
{
    return m_micOriginMs + 1000.0 * double(sampleIndex) / m_sampleRate;
}

void WakeAudioPipeline::processFrame(std::span<float> mic, double endMs)
{
    if (!m_played) {
        cancel(mic, endMs);
        append(mic);
        return;
    }
    const long long stretches = m_played->stretchesBegun();
    if (stretches != m_stretchesSeen) {
        // What the last stretch taught about the delay does not hold for this one.
        m_stretchesSeen = stretches;
        m_estimator = EchoDelayEstimator();
        m_warm = false;
        m_warmFarMs = 0;
        holdLagAnew();
    }
    // What sounded at the same moment by the clocks, for the delay search.
    std::vector<float> heard(mic.size(), 0.0f);
    m_played->read(heard, m_sampleRate, endMs);
    m_estimator.push(heard, mic);

    m_history.push_back({{mic.begin(), mic.end()}, endMs});
    while (double(m_history.size() * mic.size()) > relearnMs * m_sampleRate / 1000)
        m_history.pop_front();

    const std::optional<double> found = m_estimator.delayMs();
    const double lag = found ? cancellerLeadMs - m_echoDelayMs + *found : cancellerLeadMs;
    if (lag < minLagMs || lag > maxLagMs) {
        m_echoDelayMs = *found;
        relearn(); // what it learnt belongs to the old alignment
    }
    followDrift(mic, endMs, found);

    const bool farSounds = std::any_of(heard.begin(), heard.end(), [](float s) { return s != 0.0f; });
    if (!m_warm && (farSounds || !m_held.empty())) {
        // Learning on these frames; they go on once it has learnt enough.
        m_held.push_back({{mic.begin(), mic.end()}, endMs});
        std::vector<float> scratch(mic.begin(), mic.end());
        cancel(scratch, endMs);
        if (farSounds)
            m_warmFarMs += 1000.0 * double(mic.size()) / m_sampleRate;
        if ((m_warmFarMs >= warmUpMs && found) || endMs - m_held.front().endMs >= maxWarmUpMs) {
            if (found && std::abs(*found - m_echoDelayMs) > realignMs) {
                m_echoDelayMs = *found;
                relearn();
            }
            finishWarmUp();
        }
        return;
    }
    cancel(mic, endMs);
    append(mic);
}

std::vector<float> WakeAudioPipeline::farFor(double endMs) const
{
    std::vector<float> far(size_t(m_frameSamples), 0.0f);
    if (m_played)
        m_played->read(far, m_sampleRate, endMs - m_echoDelayMs + cancellerLeadMs);
    return far;
}

void WakeAudioPipeline::cancel(std::span<float> mic, double endMs)
{
    // Told of no further delay: the far end is already where the canceller wants it.
    m_canceller->processFrame(mic, farFor(endMs), 0);
}

void WakeAudioPipeline::followDrift(std::span<const float> mic, double endMs, const std::optional<double> &found)
{
    // The far end slides along with the drift and takes up what is left of the last
    // correction, a little every frame: the linear stage follows a far end that moves
    // smoothly, not one that jumps by a sample.
    const double frameS = double(mic.size()) / m_sampleRate;
    const double step = m_correctionLeftMs * std::min(1.0, frameS * 1000 / EchoLagTracker::windowMs);
    m_correctionLeftMs -= step;
    m_echoDelayMs += m_driftMsPerS * frameS + step;

    // Searched only around a delay found on this stretch: from a few ms off, the search
    // could settle on the echo one pitch period of the voice away.
    const std::optional<double> expected =
        found ? std::optional(cancellerLeadMs - m_echoDelayMs + *found) : std::nullopt;
    const std::optional<double> lag = m_lagTracker.push(farFor(endMs), mic, expected);
    if (!lag)
        return;
    if (!m_heldLagMs) {
        m_heldLagMs = lag; // where the canceller learns the echo from now on
        return;
    }
    const double error = *lag - *m_heldLagMs;
    if (std::abs(error) > maxDriftStepMs) {
        // The path moved at once (a hiccup of the loopback): once a second measurement
        // agrees, the far end goes back to where the canceller learnt it, at once.
        const bool confirmed = m_unconfirmedLagMs && std::abs(*lag - *m_unconfirmedLagMs) < sameLagMs;
        m_unconfirmedLagMs = confirmed ? std::nullopt : lag;
        if (confirmed) {
            m_echoDelayMs += error;
            m_correctionLeftMs = 0;
            m_lagTracker.restart();
        }
        return;
    }
    m_unconfirmedLagMs.reset();
    m_correctionLeftMs = correctionShare * error;
    m_driftMsPerS = std::clamp(m_driftMsPerS + driftShare * error * 1000 / EchoLagTracker::windowMs,
                               -maxDriftMsPerS, maxDriftMsPerS);
}

void WakeAudioPipeline::holdLagAnew()
{
    m_heldLagMs.reset();
    m_unconfirmedLagMs.reset();
    m_correctionLeftMs = 0;
    m_lagTracker.restart();
}

void WakeAudioPipeline::relearn()
{
    holdLagAnew();
    m_canceller->restart();
    for (const RawFrame &frame : m_history) {
        std::vector<float> scratch = frame.samples;
        cancel(scratch, frame.endMs);
    }
}

void WakeAudioPipeline::finishWarmUp()
{
    for (RawFrame &frame : std::exchange(m_held, {})) {
        cancel(frame.samples, frame.endMs);
        append(frame.samples);
    }
    m_warm = true;
}

void WakeAudioPipeline::append(std::span<const float> processed)
{
    std::vector<float> samples(processed.begin(), processed.end());
    m_bandFilter.process(samples);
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
