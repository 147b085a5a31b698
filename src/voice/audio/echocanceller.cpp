#include "echocanceller.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <vector>

namespace kelvo {

namespace {

bool isNativeRate(int rate)
{
    return rate == 8000 || rate == 16000 || rate == 32000 || rate == 48000;
}

} // namespace

Result<std::unique_ptr<EchoCanceller>> EchoCanceller::create(int sampleRate)
{
    // The processing resamples other rates internally, but its echo canceller is tuned
    // for its native ones; the capture asks for one of these.
    if (!isNativeRate(sampleRate))
        return Result<std::unique_ptr<EchoCanceller>>::failure(
            QStringLiteral("echo cancellation does not run at %1 Hz").arg(sampleRate));
    Result<std::unique_ptr<webrtc::AudioProcessing>> processing = makeProcessing(sampleRate);
    if (!processing.ok())
        return processing.error();
    return std::unique_ptr<EchoCanceller>(new EchoCanceller(sampleRate, std::move(processing).value()));
}

Result<std::unique_ptr<webrtc::AudioProcessing>> EchoCanceller::makeProcessing(int sampleRate)
{
    // Noise suppression stays at its lowest level: the listener is a speech recogniser,
    // and stronger levels ate the onset of words ("Hey Kelvo" came out as "...B AY M")
    // and turned the phones of what remained into others.
    webrtc::Config config;
    // The longer filter holds echo paths of up to about 145 ms behind the far end we give
    // it; we align the far end ourselves, so its own delay search stays off.
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(false));
    std::unique_ptr<webrtc::AudioProcessing> apm(webrtc::AudioProcessing::Create(config));
    if (!apm)
        return Result<std::unique_ptr<webrtc::AudioProcessing>>::failure(QStringLiteral("audio processing is not available"));

    webrtc::ProcessingConfig streams;
    for (webrtc::StreamConfig &stream : streams.streams)
        stream = webrtc::StreamConfig(sampleRate, 1);
    const bool configured = apm->Initialize(streams) == webrtc::AudioProcessing::kNoError
        && apm->echo_cancellation()->enable_drift_compensation(false) == webrtc::AudioProcessing::kNoError
        && apm->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kHighSuppression) == webrtc::AudioProcessing::kNoError
        && apm->echo_cancellation()->Enable(true) == webrtc::AudioProcessing::kNoError
        && apm->noise_suppression()->set_level(webrtc::NoiseSuppression::kLow) == webrtc::AudioProcessing::kNoError
        && apm->noise_suppression()->Enable(true) == webrtc::AudioProcessing::kNoError
        && apm->high_pass_filter()->Enable(true) == webrtc::AudioProcessing::kNoError;
    if (!configured)
        return Result<std::unique_ptr<webrtc::AudioProcessing>>::failure(QStringLiteral("echo cancellation could not be set up"));
    return apm;
}

void EchoCanceller::restart()
{
    Result<std::unique_ptr<webrtc::AudioProcessing>> processing = makeProcessing(m_sampleRate);
    if (processing.ok())
        m_processing = std::move(processing).value();
}

EchoCanceller::EchoCanceller(int sampleRate, std::unique_ptr<webrtc::AudioProcessing> processing)
    : m_sampleRate(sampleRate), m_processing(std::move(processing))
{
}

EchoCanceller::~EchoCanceller() = default;

void EchoCanceller::processFrame(std::span<float> nearFrame, std::span<const float> farFrame, int delayMs)
{
    const auto frame = size_t(frameSamples());
    if (nearFrame.size() != frame)
        return;
    const webrtc::StreamConfig stream(m_sampleRate, 1);

    // The far end goes in for every frame, silence included, so that the canceller's
    // timeline of what was played never skips.
    std::vector<float> far(frame, 0.0f);
    if (farFrame.size() == frame)
        std::copy(farFrame.begin(), farFrame.end(), far.begin());
    const float *farChannels[] = {far.data()};
    float *farOut[] = {far.data()};
    m_processing->ProcessReverseStream(farChannels, stream, stream, farOut);

    m_processing->set_stream_delay_ms(std::max(0, delayMs));
    const float *nearIn[] = {nearFrame.data()};
    float *nearOut[] = {nearFrame.data()};
    m_processing->ProcessStream(nearIn, stream, stream, nearOut);
}

} // namespace kelvo
