#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <memory>

QT_BEGIN_NAMESPACE
class QAudioSink;
QT_END_NAMESPACE

namespace kelvo {

struct DecodedClip;
class PlayedAudio;
class SpeechFeed;

/// The speech output: one stream on the system's default audio output that stays open
/// across the clips of a reply, so that what it plays is one continuous signal. Between
/// clips it plays silence; a while after the last clip it closes. Every sample it hands to
/// the sound server, silence included, goes to a PlayedAudio with the moment it was handed
/// over: the far end of the wake microphone's echo canceller.
class SpeechOutput : public QObject {
    Q_OBJECT
public:
    /// How long the stream stays open after a clip has been handed over completely.
    static constexpr int lingerMs = 4000;
    /// What the sound server is asked to hold ahead of what it plays.
    static constexpr int bufferMs = 100;

    /// played may be null: nobody listens for the echo.
    explicit SpeechOutput(std::shared_ptr<PlayedAudio> played = {}, QObject *parent = nullptr);
    ~SpeechOutput() override;

    /// Plays clip from its start, right after what the stream still holds (the end of the
    /// clip before, or silence). A clip in another format reopens the stream. False when
    /// the output cannot be opened.
    bool play(const DecodedClip &clip);
    /// Silences at once: what the server still holds is dropped and the stream closes.
    void stop();

    /// How far the clip last started has been heard, in ms; 0 when nothing plays.
    [[nodiscard]] double clipPositionMs() const;
    [[nodiscard]] bool isOpen() const { return m_sink != nullptr; }

signals:
    /// The stream stopped on its own (the device went away); what played has ended.
    void failed();

private:
    bool open(const QAudioFormat &format);
    void close(bool dropBuffered);

    std::shared_ptr<PlayedAudio> m_played;
    std::unique_ptr<SpeechFeed> m_feed;
    std::unique_ptr<QAudioSink> m_sink;
    QAudioFormat m_format;
    QTimer m_linger;
};

} // namespace kelvo
