// The level arithmetic: the LevelMeter's envelope at explicit times, and the loudness
// track of a clip computed from generated signals.

#include "audio/clipdecoder.h"
#include "levelmeter.h"
#include "leveltrack.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace kelvo;

namespace {

// Checks two pieces of loudness arithmetic against values worked out in the tests. For the meter,
// each data row is a list of steps replayed in order on a fresh LevelMeter: feeds and resets set a
// target, and reads move an envelope towards it by the time since the previous read, so the order
// and times of the steps decide the result. The expected envelopes come from a second
// implementation of the same exponential step. For the track, generated signals with a known RMS
// per frame go into a LevelTrack, whose scaled levels are then looked up by position.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

// One call on the meter; for Read, `expect` (unless NaN) is the value it must return.
struct Step {
    enum Kind { Mic, Speech, Reset, Read } kind;
    // RMS for Mic, level for Speech; Reset and Read carry 0 here and the replay loops ignore it.
    double value;
    double atMs;
    double expect = notANumber;
};
using Steps = QList<Step>;

// One step of the envelope towards input, as the meter must compute it.
double toward(double envelope, double input, double dtMs, double timeConstantMs)
{
    // Exponential approach: a step of 0 ms changes nothing and a long one nears the input without
    // passing it. Steps towards the same input compose, so 16 ms and then 100 ms equal one step of
    // 116 ms. From 0 to 1 over 16 ms with a time constant of 320 this gives 1 - exp(-0.05), about
    // 0.0488.
    return envelope + (input - envelope) * (1 - std::exp(-dtMs / timeConstantMs));
}

Step mic(double rms, double at) { return {Step::Mic, rms, at}; }
Step speech(double level, double at) { return {Step::Speech, level, at}; }
Step reset(double at) { return {Step::Reset, 0, at}; }
Step read(double at, double expect = notANumber) { return {Step::Read, 0, at, expect}; }

// A signal of constant-magnitude frames (alternating sign, so it is a real waveform):
// each entry is one frame's RMS, the last frame may be shorter.
QList<float> frames(const QList<double> &levels, qsizetype frameLength, qsizetype lastLength = -1)
{
    QList<float> samples;
    for (qsizetype f = 0; f < levels.size(); ++f) {
        // Any lastLength that is not positive means a full last frame, so the default of -1 and
        // the -1 in the data rows select the same case.
        const qsizetype n = (f == levels.size() - 1 && lastLength > 0) ? lastLength : frameLength;
        // Squaring removes the sign, so the RMS of a frame equals its level whatever the number of
        // samples, odd counts included.
        for (qsizetype i = 0; i < n; ++i)
            samples.append(float(i % 2 ? -levels[f] : levels[f]));
    }
    return samples;
}

} // namespace

// Needed for Steps to serve as a test data column; the macro specializes a Qt template and
// therefore stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Steps)

class TestLevels : public QObject {
    Q_OBJECT

private slots:
    void meterTargets_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<double>("target");
        QTest::addColumn<bool>("fromMic");

        // An RMS of 0.14 is full scale for the microphone: 0.07 / 0.14 = 0.5, and 0.2 would give
        // 1.43 before the clamp.
        QTest::newRow("mic 0.07 is half") << Steps{mic(0.07, 0)} << 0.5 << true;
        QTest::newRow("mic 0.2 clamps to 1") << Steps{mic(0.2, 0)} << 1.0 << true;
        QTest::newRow("speech taken as it is") << Steps{speech(0.3, 0)} << 0.3 << false;
        QTest::newRow("speech above 1 clamps") << Steps{speech(1.7, 0)} << 1.0 << false;
        QTest::newRow("negative clamps to 0") << Steps{mic(-0.1, 0)} << 0.0 << true;
        // An ignored feed must leave the source alone as well: the two bad mic calls come after
        // the speech, yet the source stays speech.
        QTest::newRow("non-finite feeds ignored")
            << Steps{speech(0.5, 0), mic(notANumber, 10), mic(infinity, 20), speech(-infinity, 30)} << 0.5 << false;
        // The later feed replaces the target even when it is lower: 0.25 wins over the 0.5 that
        // the mic had set.
        QTest::newRow("latest feeder decides the source") << Steps{mic(0.07, 0), speech(0.25, 10)} << 0.25 << false;
        QTest::newRow("reset keeps the source") << Steps{mic(0.07, 0), reset(10)} << 0.0 << true;
    }
    void meterTargets()
    {
        QFETCH(Steps, steps);
        QFETCH(double, target);
        QFETCH(bool, fromMic);
        LevelMeter meter;
        // Rows here may hold feeds and resets but no Read, because the last branch treats whatever
        // is left as a reset.
        for (const Step &step : steps) {
            if (step.kind == Step::Mic)
                meter.feedMic(step.value, step.atMs);
            else if (step.kind == Step::Speech)
                meter.feedSpeech(step.value, step.atMs);
            else
                meter.reset(step.atMs);
        }
        QCOMPARE(meter.target(), target);
        QCOMPARE(meter.source() == LevelMeter::Source::Mic, fromMic);
    }

    void meterReads_data()
    {
        QTest::addColumn<Steps>("steps");

        // The first read has no earlier read to measure from, so it counts as 16 ms; the row below
        // reads at 10 ms and still expects the 16 ms step.
        const double firstSpeech = toward(0, 1, 16, 320);
        QTest::newRow("first read steps 16 ms") << Steps{speech(1, 0), read(10, firstSpeech)};
        // An RMS of 0.14 gives target 1, which the mic gain lowers to 0.65 on the way into the
        // envelope: 0.65 * (1 - exp(-16/170)), about 0.058.
        QTest::newRow("mic timing: gain 0.65, attack 170")
            << Steps{speech(1, 0), mic(0.14, 5), read(10, toward(0, 0.65, 16, 170))};
        // The read at 0 starts the clock, so the next gap is 60000 ms. Uncapped, that step would
        // jump straight to 1; capped at 100 ms it reaches about 0.27.
        QTest::newRow("long pause steps at most 100 ms")
            << Steps{read(0, 0), speech(1, 60000), read(60000, toward(0, 1, 100, 320))};
        QTest::newRow("short gaps step by their length")
            << Steps{speech(1, 0), read(0, firstSpeech), read(40, toward(firstSpeech, 1, 40, 320))};
        {
            // Fed once at 0: the target holds up to 400 ms, then counts as silence and
            // the envelope falls with the release time.
            const double at400 = toward(toward(toward(toward(firstSpeech, 1, 100, 320), 1, 100, 320), 1, 100, 320), 1, 100, 320);
            // The read at exactly 400 ms still rises, to about 0.727; the one at 450 ms falls for
            // its whole 50 ms step, to about 0.673. The reads between carry no expected value but
            // are needed, since a single gap of 400 ms would be cut to 100.
            QTest::newRow("target holds for 400 ms, then releases")
                << Steps{speech(1, 0), read(0, firstSpeech), read(100), read(200), read(300),
                         read(400, at400), read(450, toward(at400, 0, 50, 640))};
        }
        {
            Steps steps{mic(0.14, 0), read(0)};
            for (double t = 100; t <= 6000; t += 100)
                steps.append(read(t));
            // By plain exponential decay about 0.001 would still be left here, so this row fails
            // if the floor is missing.
            steps.append(read(6100, 0.0)); // the floor: exactly 0, not a tiny remainder
            QTest::newRow("decays to exactly 0 without feeds") << steps;
        }
        {
            // The release of the source that fed last applies: mic releases over 900 ms.
            const double up = toward(0, 0.65, 16, 170);
            // The reset sets the target to 0 but leaves the envelope at about 0.058, which then
            // fades to about 0.052 instead of dropping at once.
            QTest::newRow("reset releases with the last source's table")
                << Steps{mic(0.14, 0), read(0, up), reset(0), read(100, toward(up, 0, 100, 900))};
        }
        {
            // 0.0015 never lifts the envelope above the floor, but it is kept: the step
            // towards 0.006 starts from it and crosses the floor, which from 0 it would not.
            Steps steps{speech(0.0015, 0)};
            double envelope = 0;
            // Mirrors the meter's own steps, 16 ms for the first read and 100 ms for each later
            // one, to track the hidden envelope while the reads return 0. It ends near 0.00094,
            // from where the step towards 0.006 reaches about 0.0023; from 0 it would reach about
            // 0.0016.
            for (double t = 0; t <= 300; t += 100) {
                envelope = toward(envelope, 0.0015, t == 0 ? 16 : 100, 320);
                steps.append(read(t, 0.0));
            }
            steps.append(speech(0.006, 300));
            steps.append(read(400, toward(envelope, 0.006, 100, 320)));
            QTest::newRow("floor hides but keeps small values") << steps;
        }
    }
    void meterReads()
    {
        QFETCH(Steps, steps);
        LevelMeter meter;
        for (const Step &step : steps) {
            switch (step.kind) {
            case Step::Mic: meter.feedMic(step.value, step.atMs); break;
            case Step::Speech: meter.feedSpeech(step.value, step.atMs); break;
            case Step::Reset: meter.reset(step.atMs); break;
            case Step::Read: {
                const double value = meter.read(step.atMs);
                // The range holds for every read, including those without an expected value.
                QVERIFY2(value >= 0 && value <= 1, qPrintable(QString::number(value)));
                if (!std::isnan(step.expect)) {
                    // Zero is compared without the tolerance used below, which would let a tiny
                    // remainder pass.
                    if (step.expect == 0)
                        QCOMPARE(value, 0.0);
                    else
                        QVERIFY2(std::abs(value - step.expect) < 1e-12,
                                 qPrintable(QStringLiteral("at %1 ms: %2, expected %3")
                                                .arg(step.atMs).arg(value, 0, 'g', 15).arg(step.expect, 0, 'g', 15)));
                }
                break;
            }
            }
        }
    }

    void frameLengths_data()
    {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("frameLength");
        // Frames last 25 ms: 24000 * 0.025 = 600. At 44100 the result 1102.5 loses its fraction,
        // and at 8 the 0.2 is raised to 1, since a frame needs at least one sample.
        QTest::newRow("24 kHz") << 24000 << 600;
        QTest::newRow("44.1 kHz rounds down") << 44100 << 1102;
        QTest::newRow("48 kHz") << 48000 << 1200;
        QTest::newRow("absurdly low rate") << 8 << 1;
    }
    void frameLengths()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, frameLength);
        const float sample = 0.5f;
        QCOMPARE(LevelTrack(&sample, 1, sampleRate).frameLength(), qsizetype(frameLength));
    }

    void trackLevels_data()
    {
        QTest::addColumn<QList<double>>("frameRms");
        QTest::addColumn<int>("lastFrameLength"); // -1: a full frame
        QTest::addColumn<double>("positionMs");
        QTest::addColumn<double>("level");

        // The loudest frame is scaled to 0.92, so a peak of 0.46 gives a gain of 2 and the levels
        // 0.2, 0.92, 0.46 and 0.1.
        const QList<double> speechLike{0.1, 0.46, 0.23, 0.05};
        QTest::newRow("peak 0.46 doubles: first frame") << speechLike << -1 << 0.0 << 0.2;
        QTest::newRow("peak 0.46 doubles: loudest frame") << speechLike << -1 << 25.0 << 0.92;
        QTest::newRow("frame boundary is exclusive") << speechLike << -1 << 49.99 << 0.92;
        QTest::newRow("third frame") << speechLike << -1 << 50.0 << 0.46;
        // Dividing the 100 samples by a full 600 would lower the RMS from 0.05 to about 0.02, and
        // the level from 0.1 to about 0.04.
        QTest::newRow("short last frame divides by its own length") << speechLike << 100 << 75.0 << 0.1;
        QTest::newRow("past the end: last frame") << speechLike << -1 << 60000.0 << 0.1;
        // A position beyond what a frame index can hold is still past the end.
        QTest::newRow("far past the end: last frame") << speechLike << -1 << 1e300 << 0.1;
        // Non-finite positions read as the start, unlike a huge finite one, which reads as the
        // end.
        QTest::newRow("infinity: first frame") << speechLike << -1 << std::numeric_limits<double>::infinity() << 0.2;
        QTest::newRow("not a number: first frame") << speechLike << -1 << std::numeric_limits<double>::quiet_NaN() << 0.2;
        QTest::newRow("peak 0.02 feeds zeros") << QList<double>{0.01, 0.02, 0.015} << -1 << 25.0 << 0.0;
        // The gain has no small upper limit: 0.92 / 0.023 = 40 lifts the quiet first frame from
        // 0.01 to 0.4.
        QTest::newRow("peak just above 0.02 scales") << QList<double>{0.01, 0.023} << -1 << 0.0 << 0.4;
        QTest::newRow("silence feeds zeros") << QList<double>{0.0, 0.0} << -1 << 0.0 << 0.0;
    }
    void trackLevels()
    {
        QFETCH(QList<double>, frameRms);
        QFETCH(int, lastFrameLength);
        QFETCH(double, positionMs);
        QFETCH(double, level);
        // 600 samples per frame must match the 25 ms at 24000 Hz used below, or the generated
        // frames would straddle those of the track.
        const QList<float> samples = frames(frameRms, 600, lastFrameLength);
        const LevelTrack track(samples.constData(), samples.size(), 24000);
        QCOMPARE(track.frameLevels().size(), frameRms.size());
        // The samples are floats, so the levels match the decimal values only to about 1e-6.
        QVERIFY2(std::abs(track.levelAt(positionMs) - level) < 1e-6,
                 qPrintable(QString::number(track.levelAt(positionMs), 'g', 10)));
    }

    // Only the first channel counts: a loud second channel must not show.
    void trackUsesFirstChannel()
    {
        DecodedClip clip;
        clip.sampleRate = 24000;
        clip.channels = 2;
        const QList<float> left = frames({0.1, 0.46}, 600);
        for (const float sample : left)
            clip.samples << sample << 0.9f;
        // If the 0.9 of the second channel counted, the peak would be at least that and the gain
        // close to 1 instead of 2.
        const LevelTrack track = LevelTrack::fromClip(clip);
        QCOMPARE(track.frameLevels().size(), 2);
        QVERIFY(std::abs(track.gain() - 2.0) < 1e-6);
        QVERIFY(std::abs(track.levelAt(0) - 0.2) < 1e-6);
    }

    void emptyTrackReadsZero()
    {
        // With no frames there is no last one to fall back on for a position past the end, so the
        // lookup must give 0 without indexing.
        QCOMPARE(LevelTrack().levelAt(100), 0.0);
        QCOMPARE(LevelTrack::fromClip(DecodedClip{}).levelAt(0), 0.0);
    }
};

// No application object is needed: the times are passed in as arguments and nothing waits on an
// event loop.
QTEST_APPLESS_MAIN(TestLevels)
#include "tst_levels.moc"
