#pragma once

#include "result.h"

#include <memory>
#include <span>

namespace webrtc {
class AudioProcessing;
}

namespace kelvo {

/// Takes the echo of what we play out of the microphone, and the steady background noise
/// with it (WebRTC audio processing). Works in 10 ms frames of one channel at one rate;
/// the caller supplies, with every microphone frame, the far end that sounded during it.
class EchoCanceller {
public:
    /// Fails with a message when the processing cannot run at this rate.
    static Result<std::unique_ptr<EchoCanceller>> create(int sampleRate);
    ~EchoCanceller();

    EchoCanceller(const EchoCanceller &) = delete;
    EchoCanceller &operator=(const EchoCanceller &) = delete;

    [[nodiscard]] int sampleRate() const { return m_sampleRate; }
    /// Samples in one 10 ms frame.
    [[nodiscard]] int frameSamples() const { return m_sampleRate / 100; }

    /// Processes one microphone frame in place. far: the frameSamples() samples that the
    /// speaker played during the same 10 ms as seen from the player, or empty for silence.
    /// delayMs: how much later than that the echo reaches the microphone frames we are
    /// given (output and capture latency). Frames of another size are left unchanged.
    void processFrame(std::span<float> nearFrame, std::span<const float> farFrame, int delayMs);
    /// Forgets what it learnt of the echo path: after the far end moved against the echo,
    /// learning afresh is quicker than unlearning.
    void restart();

private:
    static Result<std::unique_ptr<webrtc::AudioProcessing>> makeProcessing(int sampleRate);
    explicit EchoCanceller(int sampleRate, std::unique_ptr<webrtc::AudioProcessing> processing);

    int m_sampleRate;
    std::unique_ptr<webrtc::AudioProcessing> m_processing;
};

} // namespace kelvo
