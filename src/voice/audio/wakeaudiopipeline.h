#pragma once

#include "echocanceller.h"
#include "echodelayestimator.h"
#include "echolagtracker.h"
#include "playedaudio.h"
#include "speechbandfilter.h"

#include <QList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kelvo {

/// From raw microphone samples to the wake stream's blocks: 10 ms frames through the echo
/// canceller, with the far end taken from what the speech output handed to the sound
/// server, then low-passed below 8 kHz (the stream is picked down to 16 kHz after this),
/// gathered into blocks of 4096 samples. No devices: the microphone pushes, tests
/// push, each delivery with the moment it arrived.
///
/// Time: every microphone sample gets a moment on the monotonic clock (the delivery's
/// moment, counted back by the samples that followed it, earliest seen: a capture stream
/// that catches up on its first deliveries moves it earlier for seconds, and the echo
/// delay moves with it, so that the far end stays put against the samples), and the far end
/// has one per sample too (PlayedAudio). What neither clock sees (the output's and the
/// capture's buffers, the room, a loopback) is the echo delay, which EchoDelayEstimator
/// follows all the time. The canceller gets the far end that much later, less a margin:
/// it cancels best an echo that follows its far end by 15…145 ms. With a short echo path
/// that far end is not handed over yet when the microphone delivers; the microphone then
/// waits for it (at most maxHoldMs).
///
/// Drift: the canceller's linear stage holds only while the echo stays within a fraction
/// of a sample of where it learnt it behind its far end. Capture and output clocks that
/// differ by tens or hundreds of parts per million (separate devices, a sound server's
/// resampling loopback) move the echo by several samples a second at 48 kHz, which the
/// linear stage does not follow: 50 ppm leaves it a third of what it takes out of a still
/// path. So EchoLagTracker measures that lag to a fraction of a sample all along, and the
/// far end slides smoothly with the drift those measurements show, so that the lag stays
/// where the canceller learnt it (a far end that jumps by a sample at a time costs about
/// as much as one that stays put).
///
/// Learning: a canceller that has never heard the far end lets most of the echo through
/// for its first second. So the first time the far end sounds, the microphone's frames are
/// held back while the canceller learns on them (warmUpMs of far end and a first delay
/// estimate, at most maxWarmUpMs), then go through it once more and on: the first reply
/// is cancelled nearly as well as the later ones, at the price of that much delay. The
/// same happens on every new stretch of the far end (each reply plays on a stream of its
/// own, whose samples sound tens of ms earlier or later against their moments of hand-over
/// than the last one's): the delay is found anew and the far end put where it now lies.
/// When the far end has to move against the echo, the canceller starts afresh but first
/// relearns on the last relearnMs of the microphone (kept raw) with the far end where it
/// now lies, so the move costs no second of learning.
class WakeAudioPipeline {
public:
    using BlockHandler = std::function<void(const QList<float> &block)>;

    /// How much the far end leads its echo in the canceller: the middle of what it cancels.
    static constexpr double cancellerLeadMs = 100;
    /// The delay assumed until the first estimate. With the lead, echo paths of up to
    /// about 80 ms are cancelled from the start: a desktop's sound server with the
    /// speakers next to the microphone.
    static constexpr double initialEchoDelayMs = 40;
    /// How far behind its far end the canceller may find the echo before the far end is
    /// moved (back to cancellerLeadMs): well inside the 15…145 ms it cancels. Each move
    /// restarts the canceller and stalls the microphone while it relearns, so a good
    /// enough alignment stays.
    static constexpr double minLagMs = 30;
    static constexpr double maxLagMs = 140;
    /// A warm-up ends with the far end moved to the delay it found, when that differs by
    /// more than this from the delay the far end follows; the canceller follows a few ms on
    /// its own.
    static constexpr double realignMs = 5;
    /// The longest a microphone frame waits for its far end.
    static constexpr double maxHoldMs = 150;
    /// Far end the canceller hears before the first frames it processed go on, and the
    /// longest those frames wait for it.
    static constexpr double warmUpMs = 1000;
    static constexpr double maxWarmUpMs = 1500;
    /// How much of the microphone's past a canceller that starts afresh learns on.
    static constexpr double relearnMs = 1500;
    /// A lag measured further than this from the one held is no drift: the path moved at
    /// once, and the far end follows only when a second measurement agrees.
    static constexpr double maxDriftStepMs = 1;

    /// canceller may be null: the samples then pass without echo cancellation (the tests
    /// of the blocking use that). played may be null: nothing is ever played.
    WakeAudioPipeline(std::unique_ptr<EchoCanceller> canceller, int sampleRate,
                      std::shared_ptr<const PlayedAudio> played, BlockHandler onBlock);
    ~WakeAudioPipeline();

    /// Samples just delivered by the microphone at nowMs (monotonic clock).
    void push(std::span<const float> samples, double nowMs);

    [[nodiscard]] int sampleRate() const { return m_sampleRate; }
    /// The echo delay the canceller's far end follows now.
    [[nodiscard]] double echoDelayMs() const { return m_echoDelayMs; }
    /// The delay estimate and how well it matched (for the benchmark).
    [[nodiscard]] const EchoDelayEstimator &estimator() const { return m_estimator; }
    /// Whether microphone frames are held back while the canceller first learns.
    [[nodiscard]] bool warmingUp() const { return !m_held.empty(); }

private:
    struct RawFrame {
        std::vector<float> samples;
        double endMs = 0;
    };

    void processFrame(std::span<float> mic, double endMs);
    [[nodiscard]] std::vector<float> farFor(double endMs) const;
    void cancel(std::span<float> mic, double endMs);
    void followDrift(std::span<const float> mic, double endMs, const std::optional<double> &found);
    void holdLagAnew();
    void relearn();
    void finishWarmUp();
    void append(std::span<const float> samples);
    [[nodiscard]] double micTimeMs(long long sampleIndex) const;

    std::unique_ptr<EchoCanceller> m_canceller;
    int m_sampleRate;
    int m_frameSamples;
    std::shared_ptr<const PlayedAudio> m_played;
    BlockHandler m_onBlock;
    std::vector<float> m_pending; // microphone samples not processed yet
    long long m_pendingFirst = 0; // index of m_pending[0] since the microphone opened
    // The microphone's clock: the moment its sample 0 was captured, and samples since.
    double m_micOriginMs = 0;
    long long m_micSamples = 0;
    EchoDelayEstimator m_estimator;
    double m_echoDelayMs = initialEchoDelayMs;
    EchoLagTracker m_lagTracker;
    std::optional<double> m_heldLagMs; // the echo's lag behind the far end, as the canceller learnt it
    std::optional<double> m_unconfirmedLagMs; // a lag far from it, measured once
    double m_driftMsPerS = 0;          // how fast the echo drifts later behind the far end
    double m_correctionLeftMs = 0;     // of the last lag error measured, what the far end has still to take up
    std::deque<RawFrame> m_history; // the last relearnMs of the microphone, unprocessed
    std::vector<RawFrame> m_held;   // while warming up: frames not handed on yet
    bool m_warm = false;            // the canceller has learnt on this stretch of the far end
    long long m_stretchesSeen = 0;  // of the far end's timeline, see PlayedAudio
    double m_warmFarMs = 0;         // far end heard while warming up
    SpeechBandFilter m_bandFilter;
    QList<float> m_block;
};

} // namespace kelvo
