#pragma once

#include <optional>

namespace kelvo {

// The decisions of both voice recorders as plain arithmetic on levels, chunk counts and
// times (milliseconds of one clock, given by the caller), so that every rule can be
// checked without a microphone or a timer.

/// A speculative transcript may stand in for the whole recording when it covers all
/// chunks but at most one.
[[nodiscard]] constexpr bool speculationUsable(int coveredChunks, int chunkCount)
{
    return coveredChunks >= chunkCount - 1;
}

/// Push-to-talk: when to transcribe the recording so far while the user still holds the
/// button. Quiet is a fixed level; the recording's end is the user's release.
class PushToTalkRules {
public:
    static constexpr double quietLevel = 0.01;
    static constexpr double quietBeforeSpeculationMs = 500;
    static constexpr int minChunks = 3;

    /// One level tick. Returns the number of chunks to transcribe speculatively now, or
    /// none; a returned count becomes the one speculative record of this recording.
    std::optional<int> tick(double level, double nowMs, int chunkCount);

    /// The chunk count of the latest speculative record, if any.
    [[nodiscard]] std::optional<int> speculatedChunks() const { return m_speculated; }

private:
    std::optional<double> m_quietSinceMs;
    std::optional<int> m_speculated;
};

/// Hands-free capture: listens until the user has finished speaking, judged against a
/// noise floor that follows the room while nobody speaks.
class EndpointDetector {
public:
    struct Timing {
        double maxMs = 20000;    ///< the capture ends at this age whatever is heard
        double silenceMs = 2000; ///< quiet after speech that ends the capture
    };
    struct Step {
        std::optional<int> speculate; ///< transcribe the first n chunks now
        bool endpoint = false;        ///< stop listening
    };

    static constexpr double initialFloor = 0.004;
    static constexpr double minThreshold = 0.006;
    static constexpr double thresholdOverFloor = 2.5;
    static constexpr double floorKeep = 0.97; // the floor moves 3 % towards each quiet level
    static constexpr double noSpeechMs = 6000;
    static constexpr double quietBeforeSpeculationMs = 500;
    static constexpr double minAgeForSpeculationMs = 1200;
    static constexpr int minChunks = 3;

    /// canSpeculate: a transcriber was given.
    EndpointDetector(Timing timing, double startMs, bool canSpeculate);

    /// One level tick at nowMs with chunkCount chunks recorded so far.
    Step tick(double level, double nowMs, int chunkCount);

    /// The level above which a tick counts as speech.
    [[nodiscard]] double threshold() const;
    [[nodiscard]] double noiseFloor() const { return m_floor; }
    [[nodiscard]] bool heard() const { return m_heard; }
    [[nodiscard]] std::optional<int> speculatedChunks() const { return m_speculated; }

private:
    Timing m_timing;
    double m_startMs;
    double m_lastVoiceMs;
    bool m_canSpeculate;
    bool m_heard = false;
    double m_floor = initialFloor;
    std::optional<int> m_speculated;
};

} // namespace kelvo
