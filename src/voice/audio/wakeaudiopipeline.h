#pragma once

#include "echocanceller.h"
#include "farendreference.h"

#include <QList>

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace kelvo {

/// From raw microphone samples to the wake stream's blocks: 10 ms frames through the echo
/// canceller, with the far end taken from what the speech output plays at that moment,
/// gathered into blocks of 4096 samples. No devices: the microphone pushes, tests push.
class WakeAudioPipeline {
public:
    using BlockHandler = std::function<void(const QList<float> &block)>;

    /// How much later than the player's position says the echo of a played sample is in
    /// the microphone samples we are handed; negative when it comes earlier. Measured on
    /// this machine through a loopback of the sound server's null devices: the player's
    /// position lags what has really been played, and the echo arrived 0…65 ms before it
    /// (a few deliveries up to 135 ms). The canceller copes with an echo from 20 ms
    /// earlier to 100 ms later than assumed, so the assumption sits near the early end.
    static constexpr int defaultEchoDelayMs = -80;
    /// The delay the canceller is told; the far end is read ahead to make it true.
    static constexpr int cancellerDelayMs = 60;
    /// A position this far from where the reference expected the clip to be is a jump
    /// (a new clip, a stall), not jitter: the reference starts over there.
    static constexpr double resyncMs = 150;

    /// canceller may be null: the samples then pass unprocessed (the tests of the
    /// blocking use that).
    WakeAudioPipeline(std::unique_ptr<EchoCanceller> canceller, int sampleRate, PlayingAudioSource playing,
                      BlockHandler onBlock, int echoDelayMs = defaultEchoDelayMs);
    ~WakeAudioPipeline();

    /// Samples just delivered by the microphone; the last of them was heard just now.
    void push(std::span<const float> samples);

    [[nodiscard]] int sampleRate() const { return m_sampleRate; }

private:
    void processFrames(std::vector<float> &frames, int count);
    void append(std::span<const float> samples);

    std::unique_ptr<EchoCanceller> m_canceller;
    int m_sampleRate;
    int m_frameSamples;
    PlayingAudioSource m_playing;
    BlockHandler m_onBlock;
    int m_echoDelayMs;
    std::vector<float> m_partialFrame;
    // The far-end timeline: the clip and its position at the end of the last frame. It
    // advances 10 ms per frame and follows the player's jittery position only slowly, so
    // the canceller sees a continuous far end.
    std::shared_ptr<const SpeechClip> m_referenceClip;
    double m_referenceEndMs = 0;
    QList<float> m_block;
};

} // namespace kelvo
