/*
 * Passes playback requests from the caller's thread to a stream living on a worker thread. play()
 * and stop() block until the stream has handled them, so they must not be called from that worker
 * thread, where the wait would never end.
 */
#include "speechoutput.h"

#include "speechstream.h"

#include <QMediaDevices>

namespace kelvo {

SpeechOutput::SpeechOutput(std::shared_ptr<PlayedAudio> played, QObject *parent)
    : QObject(parent), m_stream(new SpeechStream(std::move(played)))
{
    m_thread.setObjectName(QStringLiteral("speech output"));
    m_stream->moveToThread(&m_thread);
    connect(m_stream, &SpeechStream::failed, this, &SpeechOutput::failed); // queued: crosses threads
    m_thread.start();
}

SpeechOutput::~SpeechOutput()
{
    // The stream is deleted on its own thread, where its timers run, and before quit(), because
    // the queued call needs a running event loop.
    QMetaObject::invokeMethod(m_stream, [stream = m_stream] { delete stream; }, Qt::BlockingQueuedConnection);
    m_thread.quit(); // what the stream left to delete later goes as the thread finishes
    m_thread.wait();
}

bool SpeechOutput::play(const DecodedClip &clip)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;
    bool started = false;
    // Capturing by reference works because the call blocks: clip, device and started outlive the
    // lambda.
    QMetaObject::invokeMethod(
        m_stream, [&] { started = m_stream->play(clip, device); }, Qt::BlockingQueuedConnection);
    return started;
}

void SpeechOutput::stop()
{
    QMetaObject::invokeMethod(m_stream, &SpeechStream::stop, Qt::BlockingQueuedConnection);
}

double SpeechOutput::clipPositionMs() const
{
    // Reads an atomic directly, so polling the position does not wait for the stream's thread.
    return m_stream->clipPositionMs();
}

} // namespace kelvo
