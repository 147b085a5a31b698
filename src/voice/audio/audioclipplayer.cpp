#include "audioclipplayer.h"

#include "speechclip.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

constexpr int endWatchIntervalMs = 20;
// The output position is the truth about what has been heard, but a sound server that
// stops advancing must not hold the queue forever: after this long without progress past
// the last written sample the clip counts as ended.
constexpr int maxStalledTicks = 2000 / endWatchIntervalMs;
constexpr double endToleranceMs = 5;

QByteArray toInt16(const DecodedClip &clip)
{
    QByteArray pcm(clip.samples.size() * qsizetype(sizeof(qint16)), Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    for (const float sample : clip.samples)
        *out++ = qint16(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
    return pcm;
}

} // namespace

AudioClipPlayer::AudioClipPlayer(std::shared_ptr<const SpeechClip> clip, QObject *parent)
    : ClipPlayer(parent), m_clip(std::move(clip))
{
    m_endWatch.setInterval(endWatchIntervalMs);
    connect(&m_endWatch, &QTimer::timeout, this, &AudioClipPlayer::watchForEnd);
}

AudioClipPlayer::~AudioClipPlayer()
{
    stopSink();
}

void AudioClipPlayer::play()
{
    if (isFinished() || m_sink)
        return;
    const DecodedClip *decoded = m_clip ? m_clip->decoded() : nullptr;
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!decoded || device.isNull()) {
        finish();
        return;
    }

    QAudioFormat format;
    format.setSampleRate(decoded->sampleRate);
    format.setChannelCount(decoded->channels);
    format.setSampleFormat(QAudioFormat::Int16);
    m_durationMs = decoded->durationMs();
    m_pcm = toInt16(*decoded);
    m_source.setBuffer(&m_pcm);
    m_source.open(QIODevice::ReadOnly);

    m_sink = std::make_unique<QAudioSink>(device, format);
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::IdleState)
            m_endWatch.start(); // everything is written; now wait until it has been heard
        else if (state == QAudio::StoppedState && m_sink->error() != QAudio::NoError)
            finish();
    });
    m_sink->start(&m_source);
    if (m_sink->state() == QAudio::StoppedState)
        finish(); // could not open the output: counts as ended
}

void AudioClipPlayer::pause()
{
    stopSink();
    finish();
}

double AudioClipPlayer::positionMs() const
{
    return m_sink ? double(m_sink->processedUSecs()) / 1000.0 : 0.0;
}

void AudioClipPlayer::watchForEnd()
{
    const double position = positionMs();
    m_stalledTicks = position > m_lastPositionMs ? 0 : m_stalledTicks + 1;
    m_lastPositionMs = position;
    if (position + endToleranceMs >= m_durationMs || m_stalledTicks >= maxStalledTicks) {
        m_endWatch.stop();
        finish();
    }
}

void AudioClipPlayer::stopSink()
{
    m_endWatch.stop();
    if (!m_sink)
        return;
    m_sink->disconnect(this);
    // Drop what the server still buffers so that the voice stops at once, then close.
    m_sink->reset();
    m_sink->stop();
}

} // namespace kelvo
