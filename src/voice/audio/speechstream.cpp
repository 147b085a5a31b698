/*
 * Runs one audio sink over a feed and reuses both from clip to clip. play() opens them when needed
 * or when format or device differ, then gives the feed the clip and restarts the linger timer that
 * ends in close(). A second timer publishes the position for other threads. Sink and feed are
 * created and released together, so their frame counts share one origin.
 */
#include "speechstream.h"

#include "clipdecoder.h"
#include "monotonicclock.h"
#include "playedaudio.h"
#include "speechfeed.h"

#include <QAudioSink>

#include <algorithm>
#include <cmath>

namespace kelvo {

SpeechStream::SpeechStream(std::shared_ptr<PlayedAudio> played)
    : m_played(std::move(played)), m_linger(new QTimer(this)), m_positionTick(new QTimer(this))
{
    m_linger->setSingleShot(true);
    connect(m_linger, &QTimer::timeout, this, [this] { close(false); });
    m_positionTick->setTimerType(Qt::PreciseTimer);
    m_positionTick->setInterval(positionEveryMs);
    connect(m_positionTick, &QTimer::timeout, this, &SpeechStream::takePosition);
}

SpeechStream::~SpeechStream()
{
    close(true);
}

bool SpeechStream::play(const DecodedClip &clip, const QAudioDevice &device)
{
    if (clip.sampleRate <= 0 || clip.channels <= 0 || device.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(clip.sampleRate);
    format.setChannelCount(clip.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (m_sink && (format != m_format || device != m_device))
        close(false);
    if (!m_sink && !open(format, device))
        return false;
    m_feed->setClip(clip);
    m_clipPositionMs = 0;
    // Starting a running timer restarts it, so each clip pushes the closing back: a clip of 1500.2
    // ms sets 1501 + 4000 = 5501 ms.
    m_linger->start(int(std::ceil(clip.durationMs())) + lingerMs);
    return true;
}

void SpeechStream::stop()
{
    close(true);
}

void SpeechStream::takePosition()
{
    if (!m_sink || !m_feed)
        return;
    const double heardMs = double(m_sink->processedUSecs()) / 1000.0;
    // With a clip starting at frame 96000 at 48000, its start lies at 2000 ms; 2350 ms processed
    // gives 350. Until the sink gets there the difference is negative and 0 is shown.
    m_clipPositionMs = std::max(0.0, heardMs - 1000.0 * double(m_feed->clipStartFrame()) / m_format.sampleRate());
}

bool SpeechStream::open(const QAudioFormat &format, const QAudioDevice &device)
{
    m_format = format;
    m_device = device;
    m_feed = std::make_unique<SpeechFeed>(m_played, format.sampleRate(), format.channelCount(), monotonicMs);
    m_feed->open(QIODevice::ReadOnly | QIODevice::Unbuffered); // every read reaches the feed when asked
    m_sink = std::make_unique<QAudioSink>(device, format);
    // The size has to be set before start(), as the sink ignores later changes.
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
    m_positionTick->start();
    return true;
}

void SpeechStream::close(bool dropBuffered)
{
    m_linger->stop();
    m_positionTick->stop();
    m_clipPositionMs = 0;
    if (m_sink) {
        // Disconnecting first keeps the state changes caused by reset() and stop() from reaching
        // the handler that calls close().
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
    // Ends the far end's stretch at this moment, so samples handed over but not yet due are cut
    // and the next stream begins a stretch of its own.
    if (m_played)
        m_played->interrupt(monotonicMs());
}

} // namespace kelvo
