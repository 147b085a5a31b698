// How often the world is drawn, from what can be seen of it and what moves in it.
#include "framepace.h"
#include "framepacer.h"

#include <QTest>

using namespace kelvo::world;

class TestFramePace : public QObject {
    Q_OBJECT

private slots:
    void rate_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("calm");
        QTest::addColumn<bool>("covered");
        QTest::addColumn<double>("screen");
        QTest::addColumn<double>("rate");
        QTest::newRow("hidden or minimised") << false << true << false << false << 60.0 << 0.0;
        QTest::newRow("hidden behind another window") << false << false << true << false << 60.0 << 0.0;
        QTest::newRow("moving in front") << true << true << false << false << 60.0 << 60.0;
        QTest::newRow("moving behind another window") << true << false << false << false << 60.0 << 60.0;
        QTest::newRow("calm in front") << true << true << true << false << 60.0 << FramePace::kCalmRate;
        QTest::newRow("calm behind another window") << true << false << true << false << 60.0 << 0.0;
        QTest::newRow("a faster screen") << true << true << false << false << 144.0 << 144.0;
        QTest::newRow("calm on a slow screen") << true << true << true << false << 24.0 << FramePace::kCalmRate;
        QTest::newRow("calm under a view") << true << true << true << true << 60.0 << 0.0;
        QTest::newRow("calm under a view behind another window") << true << false << true << true << 60.0 << 0.0;
        QTest::newRow("moving under a view") << true << true << false << true << 60.0 << FramePace::kCalmRate;
        QTest::newRow("an absurd screen rate") << true << true << false << false << 0.0 << 60.0;
        QTest::newRow("no screen rate at all") << true << true << false << false << qQNaN() << 60.0;
    }
    void rate()
    {
        QFETCH(bool, shown);
        QFETCH(bool, active);
        QFETCH(bool, calm);
        QFETCH(bool, covered);
        QFETCH(double, screen);
        QFETCH(double, rate);
        QCOMPARE(FramePace::rate({.shown = shown, .windowActive = active, .calm = calm, .covered = covered, .screenRate = screen}), rate);
    }

    // Every pacer's deadlines lie on one grid: a slower pacer whose rate divides a faster
    // one's falls due on the faster one's beats, so the two ask for one frame, not two.
    void beatsOfDividingRatesCoincide()
    {
        QCOMPARE(FramePacer::nextBeat(0, 50), 50.0);
        QCOMPARE(FramePacer::nextBeat(49.9, 50), 50.0);
        QCOMPARE(FramePacer::nextBeat(50, 50), 100.0); // a beat that is due now is past
        for (double now = 3'600'000; now < 3'601'000; now += 7.3) {
            const double slow = FramePacer::nextBeat(now, 1000.0 / 15);
            const double fast = FramePacer::nextBeat(slow - 1, 1000.0 / 60);
            QVERIFY2(qAbs(slow - fast) < 1e-6, qPrintable(QStringLiteral("%1 against %2").arg(slow).arg(fast)));
        }
    }
};

QTEST_APPLESS_MAIN(TestFramePace)
#include "tst_framepace.moc"
