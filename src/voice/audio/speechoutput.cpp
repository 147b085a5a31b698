#include "speechoutput.h"

#include "clipdecoder.h"
#include "monotonicclock.h"
#include "playedaudio.h"
#include "speechfeed.h"

#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>

namespace kelvo {

SpeechOutput::SpeechOutput(std::shared_ptr<PlayedAudio> played, QObject *parent)
    : QObject(parent), m_played(std::move(played))
{
    m_linger.setSingleShot(true);
    connect(&m_linger, &QTimer::timeout, this, [this] { close(false); });
}

SpeechOutput::~SpeechOutput()
{
    close(true);
}

bool SpeechOutput::play(const DecodedClip &clip)
{
    if (clip.sampleRate <= 0 || clip.channels <= 0)
        return false;
    QAudioFormat format;
    format.setSampleRate(clip.sampleRate);
    format.setChannelCount(clip.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (m_sink && format != m_format)
        close(false);
    if (!m_sink && !open(format))
        return false;
    m_feed->setClip(clip);
    m_linger.start(int(std::ceil(clip.durationMs())) + lingerMs);
    return true;
}

void SpeechOutput::stop()
{
    close(true);
}

double SpeechOutput::clipPositionMs() const
{
    if (!m_sink || !m_feed)
        return 0;
    const double heardMs = double(m_sink->processedUSecs()) / 1000.0;
    return std::max(0.0, heardMs - 1000.0 * double(m_feed->clipStartFrame()) / m_format.sampleRate());
}

bool SpeechOutput::open(const QAudioFormat &format)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    m_format = format;
    m_feed = std::make_unique<SpeechFeed>(m_played, format.sampleRate(), format.channelCount(), monotonicMs);
    m_feed->open(QIODevice::ReadOnly | QIODevice::Unbuffered); // every read reaches the feed when asked
    m_sink = std::make_unique<QAudioSink>(device, format);
    m_sink->setBufferSize(format.bytesForDuration(qint64(bufferMs) * 1000));
    connect(m_sink.get(), &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && m_sink && m_sink->error() != QAudio::NoError) {
            close(false);
            emit failed();
        }
    });
    m_sink->start(m_feed.get());
    if (m_sink->state() == QAudio::StoppedState) {
        close(false);
        return false;
    }
    return true;
}

void SpeechOutput::close(bool dropBuffered)
{
    m_linger.stop();
    if (m_sink) {
        m_sink->disconnect(this);
        if (dropBuffered)
            m_sink->reset(); // the voice stops at once
        m_sink->stop();
        // This may run inside the sink's own signal: it and the feed it reads go later.
        m_sink.release()->deleteLater();
        if (m_feed)
            m_feed.release()->deleteLater();
    }
    m_feed.reset();
    if (m_played)
        m_played->interrupt(monotonicMs());
}

} // namespace kelvo
