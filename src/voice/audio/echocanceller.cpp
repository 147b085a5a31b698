#include "echocanceller.h"

#include <speex/speex_echo.h>
#include <webrtc/modules/audio_processing/include/audio_processing.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace kelvo {

namespace {

bool isNativeRate(int rate)
{
    return rate == 8000 || rate == 16000 || rate == 32000 || rate == 48000;
}

// The linear filter's reach behind its far end: the pipeline keeps the echo 30…140 ms
// behind it, and a reflection follows a few ms later.
constexpr int linearFilterMs = 200;

spx_int16_t toPcm(float sample)
{
    return spx_int16_t(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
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
    LinearFilter linear = makeLinearFilter(sampleRate);
    if (!linear)
        return Result<std::unique_ptr<EchoCanceller>>::failure(QStringLiteral("the echo filter could not be set up"));
    return std::unique_ptr<EchoCanceller>(new EchoCanceller(sampleRate, std::move(linear), std::move(processing).value()));
}

void EchoCanceller::LinearFilterDeleter::operator()(SpeexEchoState_ *state) const
{
    speex_echo_state_destroy(state);
}

EchoCanceller::LinearFilter EchoCanceller::makeLinearFilter(int sampleRate)
{
    LinearFilter filter(speex_echo_state_init(sampleRate / 100, sampleRate * linearFilterMs / 1000));
    if (filter)
        speex_echo_ctl(filter.get(), SPEEX_ECHO_SET_SAMPLING_RATE, &sampleRate);
    return filter;
}

Result<std::unique_ptr<webrtc::AudioProcessing>> EchoCanceller::makeProcessing(int sampleRate)
{
    // Moderate suppression: at high, whatever the user says while the echo sounds is taken
    // for echo and removed whole (about 30 dB), so the wake phrase is not heard over a
    // reply. The linear filter before it has already taken most of the echo.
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
        && apm->echo_cancellation()->set_suppression_level(webrtc::EchoCancellation::kModerateSuppression) == webrtc::AudioProcessing::kNoError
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
    speex_echo_state_reset(m_linear.get());
    Result<std::unique_ptr<webrtc::AudioProcessing>> processing = makeProcessing(m_sampleRate);
    if (processing.ok())
        m_processing = std::move(processing).value();
}

EchoCanceller::EchoCanceller(int sampleRate, LinearFilter linear, std::unique_ptr<webrtc::AudioProcessing> processing)
    : m_sampleRate(sampleRate), m_linear(std::move(linear)), m_processing(std::move(processing))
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

    // The linear stage, on 16-bit samples.
    std::vector<spx_int16_t> micPcm(frame), farPcm(frame), linearOut(frame);
    std::transform(nearFrame.begin(), nearFrame.end(), micPcm.begin(), toPcm);
    std::transform(far.begin(), far.end(), farPcm.begin(), toPcm);
    speex_echo_cancellation(m_linear.get(), micPcm.data(), farPcm.data(), linearOut.data());
    std::transform(linearOut.begin(), linearOut.end(), nearFrame.begin(), [](spx_int16_t s) { return float(s) / 32768.0f; });

    const float *farChannels[] = {far.data()};
    float *farOut[] = {far.data()};
    m_processing->ProcessReverseStream(farChannels, stream, stream, farOut);

    m_processing->set_stream_delay_ms(std::max(0, delayMs));
    const float *nearIn[] = {nearFrame.data()};
    float *nearOut[] = {nearFrame.data()};
    m_processing->ProcessStream(nearIn, stream, stream, nearOut);
}

} // namespace kelvo
