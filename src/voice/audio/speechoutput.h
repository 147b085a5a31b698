#pragma once

#include <QObject>
#include <QThread>

#include <memory>

namespace kelvo {

struct DecodedClip;
class PlayedAudio;
class SpeechStream;

/// The speech output: one stream on the system's default audio output that stays open
/// across the clips of a reply, so that what it plays is one continuous signal. Between
/// clips it plays silence; a while after the last clip it closes. Every sample it hands to
/// the sound server, silence included, goes to a PlayedAudio with the moment it was handed
/// over: the far end of the wake microphone's echo canceller.
///
/// The stream runs on a thread of its own: a main thread held up by drawing or decoding
/// would otherwise leave the sound server, which holds only some 70 ms ahead, without
/// samples, and the voice and its far end would break up.
class SpeechOutput : public QObject {
    Q_OBJECT
public:
    /// played may be null: nobody listens for the echo.
    explicit SpeechOutput(std::shared_ptr<PlayedAudio> played = {}, QObject *parent = nullptr);
    ~SpeechOutput() override;

    /// Plays clip from its start, right after what the stream still holds (the end of the
    /// clip before, or silence). A clip in another format, or once the default output has
    /// changed, reopens the stream. False when the output cannot be opened.
    bool play(const DecodedClip &clip);
    /// Silences at once: what the server still holds is dropped and the stream closes.
    void stop();

    /// How far the clip last started has been heard, in ms; 0 when nothing plays.
    [[nodiscard]] double clipPositionMs() const;

signals:
    /// The stream stopped on its own (the device went away); what played has ended.
    void failed();

private:
    QThread m_thread;
    SpeechStream *m_stream; // lives on m_thread, deleted there
};

} // namespace kelvo
