#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>

QT_BEGIN_NAMESPACE
class QAudioSink;
QT_END_NAMESPACE

namespace kelvo {

struct DecodedClip;
class PlayedAudio;
class SpeechFeed;

/// The stream behind the speech output: one QAudioSink that stays open across the clips of
/// a reply and pulls them, with silence between, from a SpeechFeed; a while after the last
/// clip it closes. Lives on the speech output's own thread, where the sink reads on time
/// whatever the main thread is doing; everything but clipPositionMs() is called there.
class SpeechStream : public QObject {
    Q_OBJECT
public:
    /// How long the stream stays open after a clip has been handed over completely.
    static constexpr int lingerMs = 4000;
    /// What the sound server is asked to hold ahead of what it plays.
    static constexpr int bufferMs = 100;
    /// How often the position heard is taken from the sink for other threads.
    static constexpr int positionEveryMs = 10;

    /// played may be null: nobody listens for the echo.
    explicit SpeechStream(std::shared_ptr<PlayedAudio> played);
    ~SpeechStream() override;

    /// Plays clip on device from its start, right after what the stream still holds. A clip
    /// in another format, or for another device, reopens the stream. False when the output
    /// cannot be opened.
    bool play(const DecodedClip &clip, const QAudioDevice &device);
    /// Silences at once: what the server still holds is dropped and the stream closes.
    void stop();

    /// How far the clip last started has been heard, in ms, as of the last look at the
    /// sink; 0 when nothing plays. Any thread.
    [[nodiscard]] double clipPositionMs() const { return m_clipPositionMs.load(); }

signals:
    /// The stream stopped on its own (the device went away); what played has ended.
    void failed();

private:
    bool open(const QAudioFormat &format, const QAudioDevice &device);
    void close(bool dropBuffered);
    void takePosition();

    std::shared_ptr<PlayedAudio> m_played;
    std::unique_ptr<SpeechFeed> m_feed;
    std::unique_ptr<QAudioSink> m_sink;
    QAudioFormat m_format;
    QAudioDevice m_device;
    // Children, so that they move to the stream's thread with it.
    QTimer *m_linger;
    QTimer *m_positionTick;
    std::atomic<double> m_clipPositionMs{0};
};

} // namespace kelvo
