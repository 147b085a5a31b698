#pragma once

#include <deque>
#include <mutex>
#include <span>
#include <vector>

namespace kelvo {

/// What the speech output has handed to the sound server, sample for sample, on one
/// timeline of the program's monotonic clock (milliseconds): the echo canceller's far end.
///
/// Playback is one continuous stream, so consecutive deliveries sit end to end, exactly,
/// whatever the jitter of the moments they were handed over. A delivery starts a new stretch
/// of the timeline only when it comes later than the stream could have played what was
/// handed before (the server ran dry, a new stream started) or at another rate; the time
/// in between counts as silence. Every sample is stamped with the earliest moment it can
/// sound, when it was handed over; what the output and the room add is the echo delay.
///
/// Written by the output, read by the microphone; both may run on different threads.
class PlayedAudio {
public:
    /// A delivery handed over this much after the end of what the stream held still follows
    /// on: the moments of hand-over jitter with the event loop, the sound server asks for
    /// more every 20 ms and a request a little more than one late is no sign of a stream
    /// that ran dry (seen: 21 ms late while the output played on without a seam), and the
    /// device keeps a little more than the stream reports. So the timeline is final only up
    /// to this long before the latest moment of hand-over.
    static constexpr double lateSlackMs = 40;

    /// keepMs: how much of the past stays readable.
    explicit PlayedAudio(double keepMs = 3000);

    /// Samples (one channel, −1…1, at rate) handed to the output at handedAtMs.
    void append(std::span<const float> samples, int rate, double handedAtMs);
    /// Forgets the stretch that plays: the next delivery starts a new one (the output was
    /// stopped or reset; what it still held never sounded).
    void interrupt(double atMs);

    /// Fills out, at outRate, with what sounded during the out.size() samples that end at
    /// endMs: linear interpolation between the samples handed over, silence where nothing
    /// was playing.
    void read(std::span<float> out, int outRate, double endMs) const;

    /// When the newest handed sample ends on the timeline; 0 before the first delivery.
    [[nodiscard]] double endMs() const;
    /// How many stretches the timeline has begun. Each sounds with an offset of its own
    /// against its moments of hand-over (a new stream of the sound server, one that ran
    /// dry), so the echo delay found for one says little about the next.
    [[nodiscard]] long long stretchesBegun() const;

private:
    struct Stretch {
        int rate = 0;
        double startMs = 0;
        double first = 0; // index, counted from the stretch's start, of samples.front()
        std::deque<float> samples;
        bool open = true; // later deliveries may continue it
        [[nodiscard]] double endMs() const { return startMs + 1000.0 * (first + double(samples.size())) / rate; }
    };

    void trim(double nowMs);

    double m_keepMs;
    mutable std::mutex m_mutex;
    std::deque<Stretch> m_stretches; // oldest first, never overlapping
    long long m_stretchesBegun = 0;
};

} // namespace kelvo
