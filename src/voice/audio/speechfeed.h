#pragma once

#include <QIODevice>

#include <functional>
#include <memory>
#include <vector>

namespace kelvo {

struct DecodedClip;
class PlayedAudio;

/// What the speech output's stream pulls (16-bit samples, interleaved): the clip's
/// samples, then silence for as long as it is asked. Every frame it hands over, silence
/// included, goes to a PlayedAudio stamped with the moment of hand-over, so the far end
/// runs on without a seam from one clip to the next.
class SpeechFeed : public QIODevice {
public:
    using Clock = std::function<double()>; ///< monotonic milliseconds

    /// played may be null.
    SpeechFeed(std::shared_ptr<PlayedAudio> played, int rate, int channels, Clock clock);

    /// The clip's samples follow right after the last frame handed over; the rest of the
    /// clip before is dropped.
    void setClip(const DecodedClip &clip);
    /// Frames handed over before the current clip's first.
    [[nodiscard]] long long clipStartFrame() const { return m_clipStartFrame; }
    [[nodiscard]] long long handedFrames() const { return m_handedFrames; }

    [[nodiscard]] bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    std::shared_ptr<PlayedAudio> m_played;
    int m_rate;
    int m_channels;
    Clock m_clock;
    std::vector<qint16> m_pcm; // the clip, interleaved
    size_t m_offset = 0;
    long long m_handedFrames = 0;
    long long m_clipStartFrame = 0;
    std::vector<float> m_firstChannel;
};

} // namespace kelvo
