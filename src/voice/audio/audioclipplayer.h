#pragma once

#include "clipplayer.h"

#include <QBuffer>
#include <QByteArray>
#include <QTimer>

#include <memory>

QT_BEGIN_NAMESPACE
class QAudioSink;
QT_END_NAMESPACE

namespace kelvo {

class SpeechClip;

/// Plays a clip on the system's default audio output (Qt Multimedia, pull mode).
class AudioClipPlayer : public ClipPlayer {
    Q_OBJECT
public:
    explicit AudioClipPlayer(std::shared_ptr<const SpeechClip> clip, QObject *parent = nullptr);
    ~AudioClipPlayer() override;

    void play() override;
    void pause() override;
    [[nodiscard]] double positionMs() const override;

private:
    void watchForEnd();
    void stopSink();

    std::shared_ptr<const SpeechClip> m_clip;
    QByteArray m_pcm;
    QBuffer m_source;
    std::unique_ptr<QAudioSink> m_sink;
    double m_durationMs = 0;
    QTimer m_endWatch;
    double m_lastPositionMs = -1;
    int m_stalledTicks = 0;
};

} // namespace kelvo
