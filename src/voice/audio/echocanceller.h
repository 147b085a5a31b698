#pragma once

#include "result.h"

#include <memory>
#include <span>

namespace webrtc {
class AudioProcessing;
}
struct SpeexEchoState_;

namespace kelvo {

/// Takes the echo of what we play out of the microphone, and the steady background noise
/// with it, in two stages: a long linear filter (speexdsp) subtracts the echo it predicts
/// from the far end and leaves the user's words whole, then WebRTC audio processing takes
/// out what remains, at moderate suppression so that words said over the echo survive.
/// Works in 10 ms frames of one channel at one rate; the caller supplies, with every
/// microphone frame, the far end that sounded during it.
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
    /// given (output and capture latency); the linear stage does not use it and reaches
    /// about 200 ms behind the far end given, so callers align the far end themselves
    /// (WakeAudioPipeline does). Frames of another size are left unchanged.
    void processFrame(std::span<float> nearFrame, std::span<const float> farFrame, int delayMs);
    /// Forgets what it learnt of the echo path: after the far end moved against the echo,
    /// learning afresh is quicker than unlearning.
    void restart();

private:
    struct LinearFilterDeleter {
        void operator()(SpeexEchoState_ *state) const;
    };
    using LinearFilter = std::unique_ptr<SpeexEchoState_, LinearFilterDeleter>;

    static Result<std::unique_ptr<webrtc::AudioProcessing>> makeProcessing(int sampleRate);
    static LinearFilter makeLinearFilter(int sampleRate);
    explicit EchoCanceller(int sampleRate, LinearFilter linear, std::unique_ptr<webrtc::AudioProcessing> processing);

    int m_sampleRate;
    LinearFilter m_linear;
    std::unique_ptr<webrtc::AudioProcessing> m_processing;
};

} // namespace kelvo
