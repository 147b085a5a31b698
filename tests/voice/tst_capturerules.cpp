// The decisions of push-to-talk and hands-free capture, as plain arithmetic on levels and
// times: scripted level timelines in, speculations and end points out. Chunks arrive every
// 250 ms as they do from the recorder.

#include "capturerules.h"

#include <QTest>

#include <vector>

using namespace kelvo;

namespace {

constexpr double loud = 0.1;
constexpr double quiet = 0.002;

// A stretch of constant level.
struct Stretch {
    double ms;
    double level;
};
using Timeline = std::vector<Stretch>;

double levelAt(const Timeline &timeline, double t)
{
    double end = 0;
    for (const Stretch &s : timeline) {
        end += s.ms;
        if (t <= end)
            return s.level;
    }
    return timeline.empty() ? 0 : timeline.back().level;
}

double lengthOf(const Timeline &timeline)
{
    double total = 0;
    for (const Stretch &s : timeline)
        total += s.ms;
    return total;
}

int chunksAt(double t)
{
    return int(t / 250);
}

struct PushToTalkRun {
    QList<int> speculated; // chunk counts, in order
    int chunksAtRelease = 0;
};

// Ticks every 40 ms through the hold; the release adds the last chunk.
PushToTalkRun holdButton(const Timeline &timeline)
{
    PushToTalkRules rules;
    PushToTalkRun run;
    const double length = lengthOf(timeline);
    for (double t = 40; t <= length; t += 40) {
        if (const auto n = rules.tick(levelAt(timeline, t), t, chunksAt(t)))
            run.speculated << *n;
    }
    run.chunksAtRelease = chunksAt(length) + 1;
    return run;
}

} // namespace

Q_DECLARE_METATYPE(Timeline)

class TestCaptureRules : public QObject {
    Q_OBJECT

private slots:
    void usableSpeculation_data()
    {
        QTest::addColumn<int>("covered");
        QTest::addColumn<int>("chunks");
        QTest::addColumn<bool>("usable");
        QTest::newRow("covers all") << 5 << 5 << true;
        QTest::newRow("all but the last") << 4 << 5 << true;
        QTest::newRow("two chunks more") << 3 << 5 << false;
        QTest::newRow("far behind") << 3 << 9 << false;
    }
    void usableSpeculation()
    {
        QFETCH(int, covered);
        QFETCH(int, chunks);
        QFETCH(bool, usable);
        QCOMPARE(speculationUsable(covered, chunks), usable);
    }

    void pushToTalk_data()
    {
        QTest::addColumn<Timeline>("timeline");
        QTest::addColumn<QList<int>>("speculated");
        QTest::addColumn<bool>("lastUsable");

        // Fewer than three chunks can never be speculated on, however quiet.
        QTest::newRow("hold under 750 ms") << Timeline{{200, loud}, {540, quiet}} << QList<int>{} << false;
        // Quiet since 1000 ms; more than 500 ms later there are six chunks, then a seventh.
        QTest::newRow("pause at the end") << Timeline{{1000, loud}, {760, quiet}} << QList<int>{6, 7} << true;
        // The user talks on after the pause: the record of six chunks is left far behind.
        QTest::newRow("talks again after a pause")
            << Timeline{{1000, loud}, {600, quiet}, {1000, loud}} << QList<int>{6} << false;
        // The last quiet tick comes 480 ms after the first one.
        QTest::newRow("pause under 500 ms") << Timeline{{1000, loud}, {520, quiet}, {400, loud}} << QList<int>{} << false;
        // A level of exactly 0.01 counts as quiet; a new chunk while quiet speculates again.
        QTest::newRow("level at the quiet limit") << Timeline{{1000, 0.01}} << QList<int>{3, 4} << true;
        QTest::newRow("never quiet") << Timeline{{3000, 0.011}} << QList<int>{} << false;
    }
    void pushToTalk()
    {
        QFETCH(Timeline, timeline);
        QFETCH(QList<int>, speculated);
        QFETCH(bool, lastUsable);
        const PushToTalkRun run = holdButton(timeline);
        QCOMPARE(run.speculated, speculated);
        const bool usable = !run.speculated.isEmpty() && speculationUsable(run.speculated.last(), run.chunksAtRelease);
        QCOMPARE(usable, lastUsable);
    }

    // Hands-free end points, ticking every 50 ms from a start at 0.
    void endpoint_data()
    {
        QTest::addColumn<Timeline>("timeline");
        QTest::addColumn<double>("endsAtMs");
        QTest::addColumn<int>("firstSpeculation"); // chunk count, 0 for none

        QTest::newRow("nobody speaks") << Timeline{{30000, quiet}} << 6050.0 << 0;
        QTest::newRow("speech that never pauses") << Timeline{{30000, loud}} << 20050.0 << 0;
        // Last voice at 1000 ms; quiet is more than 2000 ms at 3050 ms. Speculation once
        // quiet passes 500 ms (at 1550 ms, six chunks).
        QTest::newRow("speech then silence") << Timeline{{1000, loud}, {29000, quiet}} << 3050.0 << 6;
        // Speech that starts late still has its full silence time.
        QTest::newRow("speech starts at 5 s") << Timeline{{5000, quiet}, {1000, loud}, {24000, quiet}} << 8050.0 << 26;
        // Short speech: quiet for 500 ms at 800 ms, but too young to speculate before 1250 ms.
        QTest::newRow("short word") << Timeline{{300, loud}, {29700, quiet}} << 2350.0 << 5;
        // Pauses shorter than the silence time do not end the capture.
        QTest::newRow("pauses of 1.5 s")
            << Timeline{{1000, loud}, {1500, quiet}, {1000, loud}, {1500, quiet}, {1000, loud}, {24000, quiet}}
            << 8050.0 << 6;
    }
    void endpoint()
    {
        QFETCH(Timeline, timeline);
        QFETCH(double, endsAtMs);
        QFETCH(int, firstSpeculation);
        EndpointDetector detector({}, 0, true);
        double endedAt = -1;
        int speculated = 0;
        for (double t = 50; t <= 40000 && endedAt < 0; t += 50) {
            const EndpointDetector::Step step = detector.tick(levelAt(timeline, t), t, chunksAt(t));
            if (step.speculate && speculated == 0)
                speculated = *step.speculate;
            if (step.endpoint)
                endedAt = t;
        }
        QCOMPARE(endedAt, endsAtMs);
        QCOMPARE(speculated, firstSpeculation);
    }

    void endpointHonoursItsOptions()
    {
        EndpointDetector detector({5000, 800}, 1000, true);
        QVERIFY(!detector.tick(loud, 1100, 0).endpoint);
        QVERIFY(!detector.tick(quiet, 1900, 3).endpoint);  // 800 ms quiet: not more than
        QVERIFY(detector.tick(quiet, 1950, 3).endpoint);

        EndpointDetector capped({5000, 800}, 1000, true);
        bool ended = false;
        double t = 1000;
        while (!ended) {
            t += 50;
            ended = capped.tick(loud, t, 0).endpoint;
        }
        QCOMPARE(t, 6050.0);
    }

    void noTranscriberNoSpeculation()
    {
        EndpointDetector detector({}, 0, false);
        for (double t = 50; t <= 3000; t += 50)
            QVERIFY(!detector.tick(t <= 1000 ? loud : quiet, t, chunksAt(t)).speculate);
    }

    // In a quiet room the threshold starts at 2.5 × 0.004 and sinks towards 0.006.
    void quietRoomThreshold()
    {
        EndpointDetector detector({}, 0, true);
        QCOMPARE(detector.threshold(), 0.01);
        double previous = detector.threshold();
        for (int i = 1; i <= 400; ++i) {
            detector.tick(0.0, i * 50, 0);
            QVERIFY(detector.threshold() <= previous);
            QVERIFY(detector.threshold() >= 0.006);
            previous = detector.threshold();
        }
        QCOMPARE(detector.threshold(), 0.006);
        QVERIFY(!detector.heard());
    }

    // Speech must not drag the floor up; a noisy room does raise it.
    void floorLearnsOnlyFromQuietTicks()
    {
        EndpointDetector talker({}, 0, true);
        for (int i = 1; i <= 100; ++i)
            talker.tick(0.2, i * 50, 0);
        QCOMPARE(talker.noiseFloor(), EndpointDetector::initialFloor);

        EndpointDetector hum({}, 0, true);
        for (int i = 1; i <= 200; ++i)
            hum.tick(0.009, i * 50, 0); // below the starting threshold of 0.01
        QVERIFY2(hum.threshold() > 0.02, qPrintable(QString::number(hum.threshold())));
        QVERIFY(!hum.heard());
    }

    void nanLevelLeavesTheFloorAlone()
    {
        EndpointDetector detector({}, 0, true);
        detector.tick(std::numeric_limits<double>::quiet_NaN(), 50, 0);
        QCOMPARE(detector.noiseFloor(), EndpointDetector::initialFloor);
    }
};

QTEST_GUILESS_MAIN(TestCaptureRules)
#include "tst_capturerules.moc"
