#include "dialoghost.h"
#include "formatdatetime.h"
#include "lightcanvas.h"
#include "slowpulse.h"
#include "sparkline.h"

#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;

// The shared building blocks of the views, as logic: dialogs, the date-time format, the
// sparkline geometry, the light canvas's clock and the slow pulses' shared clock.
class TestFrameBlocks : public QObject {
    Q_OBJECT

    // Starts a request and lets the test answer it; the result lands in `out`.
    template <typename T>
    static QCoro::Task<> collect(QCoro::Task<T> task, std::optional<T> &out)
    {
        out = co_await std::move(task);
    }

private slots:
    // "accept" is the confirm button or Enter; "cancel" is Cancel, Escape or the backdrop.
    void promptAnswers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("answer"); // "<none>" for nothing
        QTest::newRow("word between blanks") << " word " << "accept" << "word";
        QTest::newRow("inner blanks stay") << "\tnew  folder \n" << "accept" << "new  folder";
        QTest::newRow("only blanks") << "   " << "accept" << "<none>";
        QTest::newRow("empty") << "" << "accept" << "<none>";
        QTest::newRow("cancelled") << "word" << "cancel" << "<none>";
    }
    void promptAnswers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, action);
        QFETCH(QString, answer);
        DialogHost host;
        std::optional<std::optional<QString>> result;
        PromptOptions options;
        options.initialValue = QStringLiteral("start");
        auto running = collect(host.prompt(QStringLiteral("Name"), options), result);
        QVERIFY(host.shown());
        QVERIFY(host.prompt());
        QCOMPARE(host.text(), "start");
        QCOMPARE(host.confirmLabel(), "OK");
        host.setText(typed);
        QCOMPARE(host.canConfirm(), !typed.trimmed().isEmpty());
        action == QLatin1String("accept") ? host.accept() : host.cancel();
        QVERIFY(result.has_value());
        QCOMPARE(result->value_or(QStringLiteral("<none>")), answer);
        QVERIFY(!host.shown());
        QVERIFY(host.text().isEmpty()); // the field is cleared on close
    }

    void confirmAnswers()
    {
        DialogHost host;
        for (const bool yes : {true, false}) {
            std::optional<bool> result;
            ConfirmOptions options;
            options.body = QStringLiteral("It cannot be undone.");
            options.danger = true;
            auto running = collect(host.confirm(QStringLiteral("Delete?"), options), result);
            QCOMPARE(host.confirmLabel(), "Confirm");
            QVERIFY(host.danger());
            QVERIFY(host.canConfirm());
            yes ? host.accept() : host.cancel();
            QCOMPARE(result, std::optional<bool>(yes));
        }
    }

    void aNewerDialogCancelsTheOlder()
    {
        DialogHost host;
        std::optional<bool> first;
        std::optional<std::optional<QString>> second;
        auto a = collect(host.confirm(QStringLiteral("First")), first);
        auto b = collect(host.prompt(QStringLiteral("Second")), second);
        QCOMPARE(first, std::optional<bool>(false));
        QVERIFY(!second.has_value());
        QCOMPARE(host.title(), "Second");
        host.setText(QStringLiteral("x"));
        host.accept();
        QCOMPARE(second, std::optional<std::optional<QString>>(QStringLiteral("x")));
    }

    void aHostThatGoesAwayAnswersCancelled()
    {
        auto host = std::make_unique<DialogHost>();
        std::optional<bool> result;
        auto running = collect(host->confirm(QStringLiteral("Sure?")), result);
        host.reset();
        QCOMPARE(result, std::optional<bool>(false));
    }

    void withoutAHostTheAnswerIsImmediate()
    {
        QCOMPARE(QCoro::waitFor(confirmDialog(nullptr, QStringLiteral("Sure?"))), false);
        QCOMPARE(QCoro::waitFor(promptDialog(nullptr, QStringLiteral("Name"))), std::nullopt);
    }

    void formatsDateTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("today") << "2025-06-10T09:05:00" << "09:05";
        QTest::newRow("today with seconds and ms") << "2025-06-10T23:59:59.250" << "23:59";
        QTest::newRow("another day") << "2025-03-04T09:05:00" << "Mar 4 09:05";
        QTest::newRow("another year") << "2024-12-25T00:00" << "Dec 25 00:00";
        QTest::newRow("space separated") << "2025-03-04 09:05" << "Mar 4 09:05";
        // The test runs in Amsterdam time: UTC+1 in winter, UTC+2 in summer.
        QTest::newRow("utc becomes local") << "2025-06-10T07:05:00Z" << "09:05";
        QTest::newRow("utc crossing midnight") << "2025-06-09T23:30:00Z" << "01:30";
        QTest::newRow("offset") << "2025-03-04T09:05:00+01:00" << "Mar 4 09:05";
        QTest::newRow("mail date") << "Tue, 04 Mar 2025 08:05:00 +0000" << "Mar 4 09:05";
        QTest::newRow("no date") << "next Tuesday" << "next Tuesday";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("impossible date") << "2025-02-30T10:00:00" << "2025-02-30T10:00:00";
    }
    void formatsDateTimes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2025, 6, 10), QTime(15, 0));
        QCOMPARE(formatDateTime(text, now), expected);
    }

    void sparklineShapes()
    {
        const double w = 400, h = 88;
        QVERIFY(!Sparkline::shape({}, w, h));
        QVERIFY(!Sparkline::shape({5}, w, h)); // one number: blank

        const auto flat = Sparkline::shape({7, 7}, w, h);
        QVERIFY(flat);
        QCOMPARE(flat->line, (QPolygonF{{2, h - 10}, {w - 12, h - 10}}));

        const auto rising = Sparkline::shape({0, 5, 10}, w, h);
        QVERIFY(rising);
        QCOMPARE(rising->line, (QPolygonF{{2, h - 10}, {2 + (w - 14) / 2, h - 10 - (h - 22) / 2}, {w - 12, 12}}));
        QCOMPARE(rising->last, QPointF(w - 12, 12));
        // The area runs back along the bottom edge from the right end to the left.
        QCOMPARE(rising->area.mid(3), (QPolygonF{{w - 12, h}, {2, h}}));
    }

    // The light canvas on a clock the test turns by hand.
    // A wave goes to `to` and back over one period; a ramp starts over.
    void slowPulseShapes_data()
    {
        QTest::addColumn<SlowPulse::Shape>("shape");
        QTest::addColumn<qint64>("elapsed");
        QTest::addColumn<double>("expected");
        QTest::newRow("wave starts at from") << SlowPulse::Wave << qint64(0) << 1.0;
        QTest::newRow("wave halfway there") << SlowPulse::Wave << qint64(250) << 0.775;
        QTest::newRow("wave at to") << SlowPulse::Wave << qint64(500) << 0.55;
        QTest::newRow("wave back") << SlowPulse::Wave << qint64(1000) << 1.0;
        QTest::newRow("wave, a later period") << SlowPulse::Wave << qint64(3500) << 0.55;
        QTest::newRow("ramp midway") << SlowPulse::Ramp << qint64(500) << 0.775;
        QTest::newRow("ramp starts over") << SlowPulse::Ramp << qint64(1000) << 1.0;
    }
    void slowPulseShapes()
    {
        QFETCH(SlowPulse::Shape, shape);
        QFETCH(qint64, elapsed);
        QFETCH(double, expected);
        QVERIFY(qAbs(SlowPulse::valueAt(shape, 1, 0.55, 1000, elapsed) - expected) < 1e-9);
    }

    // Every pulse moves on the same tick, so that many marks cost one redraw; the clock
    // ticks only while a pulse runs, and a pulse that goes away while running leaves it.
    void slowPulsesShareOneClock()
    {
        PulseClock &clock = PulseClock::shared();
        qint64 now = 10'000;
        clock.setTimeSource([&now] { return now; });

        auto light = std::make_unique<SlowPulse>();
        light->setRunning(true); // before its range, as QML may set it
        light->setFrom(1);
        light->setTo(0.5);
        light->setPeriod(1000);
        QCOMPARE(light->value(), 1.0);
        QVERIFY(clock.isTicking());

        now += 250;
        SlowPulse ring;
        ring.setFrom(1);
        ring.setTo(2);
        ring.setPeriod(1000);
        QCOMPARE(ring.value(), 1.0); // stopped, it rests at from
        ring.setRunning(true);

        QSignalSpy lightMoved(light.get(), &SlowPulse::valueChanged);
        QSignalSpy ringMoved(&ring, &SlowPulse::valueChanged);
        now += 250;
        clock.tick();
        QCOMPARE(lightMoved.count(), 1);
        QCOMPARE(ringMoved.count(), 1);
        QCOMPARE(light->value(), 0.5);
        QCOMPARE(ring.value(), 1.5);

        light.reset();
        QVERIFY(clock.isTicking());
        now += 250;
        clock.tick(); // must not reach the pulse that is gone
        QCOMPARE(ring.value(), 2.0);

        ring.setRunning(false);
        QCOMPARE(ring.value(), 1.0);
        QVERIFY(!clock.isTicking());
    }

    void lightCanvasFadesThenStops()
    {
        qint64 now = 1000;
        LightCanvas canvas;
        canvas.setClock([&] { return now; });
        QVERIFY(canvas.running());
        QCOMPARE(canvas.opacity(), 1.0);

        // Each drawn frame moves the lights as far as two frames at the tuned 60 a second.
        const LightField::Light first = canvas.field().lights().first();
        now += 2400;
        canvas.tick();
        QCOMPARE(canvas.opacity(), 1.0);
        QCOMPARE(canvas.field().lights().first().position, first.position + 2 * first.velocity);

        now = 1000 + 3500; // halfway through the fade
        canvas.tick();
        QVERIFY(canvas.opacity() > 0.05 && canvas.opacity() < 0.95);

        now = 1000 + 4500;
        canvas.tick();
        QCOMPARE(canvas.opacity(), 0.0);
        QVERIFY(canvas.running());

        now = 1000 + 4800;
        canvas.tick();
        QVERIFY(!canvas.running());
        const int frames = canvas.frameCount();
        const QPointF stopped = canvas.field().lights().first().position;
        now += 1000;
        canvas.tick();
        QTest::qWait(3 * LightCanvas::kFrameMs); // no timer is left to draw either
        QCOMPARE(canvas.frameCount(), frames);
        QCOMPARE(canvas.field().lights().first().position, stopped);
    }

    void closingStopsTheCanvas()
    {
        qint64 now = 0;
        LightCanvas canvas;
        canvas.setClock([&] { return now; });
        canvas.stop();
        QVERIFY(!canvas.running());
        const int frames = canvas.frameCount();
        now = 100;
        canvas.tick();
        QCOMPARE(canvas.frameCount(), frames);
    }

    void lightsBounceBeyondTheEdges()
    {
        LightField field;
        // Light 0 drifts right and down at (0.14, 0.1) from (80, 70): it must turn back
        // once it is more than 40 beyond an edge, and never go far past that.
        double maxX = 0;
        double maxY = 0;
        for (int i = 0; i < 20000; ++i) {
            field.step();
            maxX = std::max(maxX, field.lights().first().position.x());
            maxY = std::max(maxY, field.lights().first().position.y());
        }
        QVERIFY(maxX > LightField::kWidth + 40 && maxX < LightField::kWidth + 41);
        QVERIFY(maxY > LightField::kHeight + 40 && maxY < LightField::kHeight + 41);
    }
};

QTEST_MAIN(TestFrameBlocks)
#include "tst_frameblocks.moc"
