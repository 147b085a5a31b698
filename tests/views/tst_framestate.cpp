/*
 * Checks the state behind the frame by calling it directly and comparing what it reports
 * afterwards. The navigation tests build a new FrameState through make(), which hands it a lookup
 * into the built-in specialists and a callback that records view mode writes. Clicks then go in as
 * method calls, and the open view, the focus and the signals come out. KeyFigures and StatusPills
 * are tested on their own, fed by setters and read back as display text. The tests share only the
 * list of recorded writes, which make() empties, so they do not depend on their order.
 */
#include "framestate.h"
#include "keyfigures.h"
#include "roster.h"
#include "statuspills.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace kelvo;

namespace {

// Linear search that returns a copy. FrameState gets this function as its lookup, so an id outside
// the built-in table reaches it as nullopt; the "pick:nobody" row relies on that.
std::optional<Specialist> builtin(const QString &id)
{
    for (const Specialist &s : Roster::builtins())
        if (s.id == id)
            return s;
    return std::nullopt;
}

// Text that is not valid JSON gives a null document and so an empty object. A typo in a test's
// JSON therefore behaves like "{}" and shows up as wrong figures, not as a parse error.
StateSnapshot snapshotOf(const char *json)
{
    return StateSnapshot(QJsonDocument::fromJson(json).object());
}

// An unknown key gives an empty map, whose values read as empty strings. The comparison of the
// four "value" texts, none of which is expected to be empty, is what proves that the cells exist.
QVariantMap cellOf(const KeyFigures &figures, const QString &key)
{
    for (const QVariant &c : figures.cells())
        if (c.toMap().value(QStringLiteral("key")) == key)
            return c.toMap();
    return {};
}

} // namespace

// The navigation rules of the frame, without a screen.
class TestFrameState : public QObject {
    Q_OBJECT

    QList<bool> m_stored;
    // The callback captures this test object, so the frame must not outlive it; each test holds
    // its frame in a local variable. A test that needs the simple mode passes false.
    std::unique_ptr<FrameState> make(bool detailed = true)
    {
        // Cleared before the frame is built, so writes from an earlier test do not count, while
        // one made during construction would.
        m_stored.clear();
        return std::make_unique<FrameState>(detailed, [this](bool d) { m_stored.append(d); }, builtin);
    }

private slots:
    // Each step is "view:ID" (a rail click), "pick:ID" (an orb, empty = empty space),
    // "figure:KEY" or "world"; the result is "open view|focused specialist".
    void navigation_data()
    {
        // Qt Test pairs this table with navigation() by name and runs that function once per row.
        // The column names must match the QFETCH names there.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("work opens") << QStringList{"view:work"} << "work|";
        QTest::newRow("work twice closes") << QStringList{"view:work", "view:work"} << "|";
        QTest::newRow("another view replaces") << QStringList{"view:work", "view:inbox"} << "inbox|";
        QTest::newRow("work clears the specialist") << QStringList{"pick:financien", "view:work"} << "work|";
        // Settings is the exception among the views: it opens over a focused specialist and closes
        // again without dropping the focus, where work in the row above clears it.
        QTest::newRow("settings keeps the specialist") << QStringList{"pick:financien", "view:settings"} << "settings|financien";
        QTest::newRow("settings twice keeps it too") << QStringList{"pick:financien", "view:settings", "view:settings"} << "|financien";
        QTest::newRow("a pick closes the view") << QStringList{"view:knowledge", "pick:communicatie"} << "|communicatie";
        QTest::newRow("the same pick again unfocuses") << QStringList{"pick:financien", "pick:financien"} << "|";
        QTest::newRow("another pick moves the focus") << QStringList{"pick:financien", "pick:communicatie"} << "|communicatie";
        QTest::newRow("empty space shows the world") << QStringList{"pick:financien", "view:settings", "pick:"} << "|";
        // "systeem" is in the built-in table but marked dim. The refused pick has no side effect
        // either: the open work view stays, although a successful pick would have closed it.
        QTest::newRow("a dim specialist cannot be focused") << QStringList{"view:work", "pick:systeem"} << "work|";
        QTest::newRow("an unknown id changes nothing") << QStringList{"pick:financien", "pick:nobody"} << "|financien";
        QTest::newRow("an unknown view changes nothing") << QStringList{"view:work", "view:atlas"} << "work|";
        QTest::newRow("world button") << QStringList{"pick:financien", "view:settings", "world"} << "|";
        QTest::newRow("revenue focuses finance") << QStringList{"view:work", "figure:revenue"} << "|financien";
        QTest::newRow("month focuses finance") << QStringList{"figure:month"} << "|financien";
        QTest::newRow("mail focuses communications") << QStringList{"figure:mail"} << "|communicatie";
        QTest::newRow("awaiting opens the inbox") << QStringList{"pick:financien", "figure:awaiting"} << "inbox|";
        // The figure opens the inbox and does not toggle it. If it went through the same path as a
        // rail click, this second request would close the view and give "|".
        QTest::newRow("awaiting keeps the inbox open") << QStringList{"view:inbox", "figure:awaiting"} << "inbox|";
    }
    void navigation()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        auto frame = make();
        for (const QString &step : steps) {
            // Takes what follows the first colon, so "pick:" yields an empty id, the click on
            // empty space. "world" has no colon and yields an empty text too, which its branch
            // ignores.
            const QString arg = step.section(u':', 1);
            if (step.startsWith(QLatin1String("view:")))
                frame->toggleView(arg);
            else if (step.startsWith(QLatin1String("pick:")))
                frame->pick(arg);
            else if (step.startsWith(QLatin1String("figure:")))
                frame->figureClicked(arg);
            else
                frame->showWorld();
        }
        // Only the state after the last step is compared. A view and a focus can both be present,
        // as in "settings|financien", and "|" means that neither is.
        QCOMPARE(frame->openView() + u'|' + frame->focusedSpecialist(), expected);
    }

    void everyOpeningAndClosingIsAnnounced()
    {
        auto frame = make();
        QSignalSpy spy(frame.get(), &FrameState::openViewChanged);
        frame->toggleView(QStringLiteral("work"));
        frame->toggleView(QStringLiteral("work"));
        frame->toggleView(QStringLiteral("sources"));
        frame->pick(QStringLiteral("financien")); // closes sources
        frame->pick(QStringLiteral("financien")); // nothing was open
        // Work opens, work closes, sources opens and the first pick closes it, which makes four.
        // The second pick only drops the focus, so it must not announce a view change.
        QCOMPARE(spy.count(), 4);
    }

    void escapeClosesEverything()
    {
        auto frame = make();
        frame->pick(QStringLiteral("financien"));
        frame->toggleView(QStringLiteral("settings"));
        frame->showWorld(); // what Escape calls
        QVERIFY(frame->openView().isEmpty());
        QVERIFY(frame->focusedSpecialist().isEmpty());
        QVERIFY(frame->worldInFront());
    }

    void theWorldIsInFrontOnlyWhenNothingCoversIt()
    {
        auto frame = make();
        QVERIFY(frame->worldInFront());
        QVERIFY(frame->hintShown());
        // Each entry puts one cover on or takes it off. The view and the specialist have no setter
        // of their own here, so showWorld() takes them away.
        const QList<std::function<void(bool)>> covers{
            [&](bool on) { frame->setChatOpen(on); },
            [&](bool on) { frame->setConnectionDialogOpen(on); },
            [&](bool on) { frame->setOnboardingShowing(on); },
            [&](bool on) { frame->setAddSourceOpen(on); },
            [&](bool on) { on ? frame->toggleView(QStringLiteral("work")) : frame->showWorld(); },
            [&](bool on) { on ? frame->pick(QStringLiteral("financien")) : frame->showWorld(); },
        };
        // The covers are tried one at a time and removed before the next, so each is shown to be
        // enough by itself. One left on would hide a failure of those after it.
        for (const auto &cover : covers) {
            cover(true);
            QVERIFY(!frame->worldInFront());
            QVERIFY(!frame->hintShown());
            cover(false);
            QVERIFY(frame->worldInFront());
        }
        // A subtitle hides the hint line but leaves the world in front.
        frame->setSubtitleShown(true);
        QVERIFY(frame->worldInFront());
        QVERIFY(!frame->hintShown());
    }

    void viewModeIsWrittenOnEveryChange()
    {
        auto frame = make(false);
        QCOMPARE(frame->viewModeLabel(), "SIMPLE");
        QCOMPARE(frame->viewModeTip(), "Show KPIs and labels");
        // Nothing covers the world here, so it is the simple mode alone that hides the hint. The
        // test above sees the hint because make() starts detailed by default.
        QVERIFY(!frame->hintShown());
        frame->toggleViewMode();
        QCOMPARE(frame->viewModeLabel(), "DETAILED");
        QCOMPARE(frame->viewModeTip(), "Switch to a clean world");
        frame->setDetailed(true); // no change, nothing written
        frame->toggleViewMode();
        // Starting from false, the first toggle writes true, setDetailed(true) writes nothing and
        // the second toggle writes false. The initial mode is not written back either, or the list
        // would begin with an extra false.
        QCOMPARE(m_stored, (QList<bool>{true, false}));
    }

    void windowOrdersStartAt42AndOnlyGrow()
    {
        auto frame = make();
        // windowOrder() reads the last number handed out without advancing it, so it is 41 before
        // the first window. nextWindowOrder() advances and then returns the new number.
        QCOMPARE(frame->windowOrder(), 41);
        QCOMPARE(frame->nextWindowOrder(), 42);
        QCOMPARE(frame->nextWindowOrder(), 43);
        QCOMPARE(frame->windowOrder(), 43);
    }

    void theFocusedSpecialistJoinsTheBusyOnes()
    {
        auto frame = make();
        frame->setBusySpecialists({QStringLiteral("ochtendbriefing")});
        frame->pick(QStringLiteral("financien"));
        // The focused specialist comes after the busy ones, although it is not busy itself. Its
        // name and colour below come from the lookup passed in by make().
        QCOMPARE(frame->worldActiveIds(), (QStringList{"ochtendbriefing", "financien"}));
        QCOMPARE(frame->focusedName(), "Finance");
        QCOMPARE(frame->focusedColour(), "#7FE3A7");
        frame->setBusySpecialists({QStringLiteral("financien")});
        // The focus has not moved, so "financien" is now both busy and focused. It must still
        // appear only once.
        QCOMPARE(frame->worldActiveIds(), (QStringList{"financien"}));
    }

    void noticeKeepsTheLatestWrite()
    {
        auto frame = make();
        QSignalSpy spy(frame.get(), &FrameState::noticeChanged);
        frame->setNotice(QStringLiteral("✓ Saved"));
        frame->setNotice(QStringLiteral("✓ Saved"));
        frame->setNotice(QStringLiteral("✗ Bridge 500"));
        QCOMPARE(frame->notice(), "✗ Bridge 500");
        // The second notice has the same text as the first and is announced all the same. A setter
        // that returned early on equal text would give 2 here.
        QCOMPARE(spy.count(), 3);
    }

    void railEntriesInOrder()
    {
        QStringList ids;
        for (const QVariant &e : FrameState::navigation())
            ids << e.toMap().value(QStringLiteral("id")).toString();
        // The order is part of the check, as the rail shows it. "settings" is absent from this
        // list even though toggleView() accepts it.
        QCOMPARE(ids, (QStringList{"team", "operator", "work", "sources", "knowledge", "inbox"}));
        QCOMPARE(FrameState::viewTitle(QStringLiteral("operator")), "Operator");
    }

    // The strip's four cells: what they read before and after a snapshot.
    void keyFigures_data()
    {
        // An empty byte array means that setSnapshot() is never called, which is not the same as
        // the snapshot "{}": revenue reads "—" in the first case and "€0.00" in the second.
        QTest::addColumn<QByteArray>("snapshot"); // empty: none loaded yet
        QTest::addColumn<bool>("livePending");
        QTest::addColumn<QStringList>("values");  // revenue, month, mail, awaiting
        QTest::addColumn<QStringList>("extras");  // revenue change, mail
        QTest::addColumn<QString>("awaitingTone");
        QTest::newRow("before the first snapshot") << QByteArray() << false
                                                   << QStringList{"—", "—", "0", "0"} << QStringList{"", ""} << "";
        QTest::newRow("before, with a live approval") << QByteArray() << true
                                                      << QStringList{"—", "—", "0", "1"} << QStringList{"", ""} << "warn";
        QTest::newRow("an empty snapshot") << QByteArray("{}") << false
                                           << QStringList{"€0.00", "—", "0", "0"} << QStringList{"", ""} << "";
        // Today's two amounts are added: 1200.4 + 34.2 = 1234.6, shown rounded as "€1,235". Unread
        // mail is summed over the accounts, 3 + 4 = 7. The two approvals in the snapshot and the
        // live one make 3 awaiting.
        QTest::newRow("figures") << QByteArray(R"({"plumora":{"today":{"current":{"stars_eur_estimate":1200.4,"payment_requests_eur":34.2}},
                                                  "month":{"current":{"stars_eur_estimate":20480}},
                                                  "week":{"change_pct":{"stars":12.5}}},
                                      "mail":[{"account":"a@x","unread":3},{"account":"b@x","unread":4}],
                                      "approvals":[{"id":"1"},{"id":"2"}]})")
                                 << true << QStringList{"€1,235", "€20,480", "7", "3"}
                                 << QStringList{"▲ 12.5%", "unread"} << "warn";
    }
    void keyFigures()
    {
        QFETCH(QByteArray, snapshot);
        QFETCH(bool, livePending);
        QFETCH(QStringList, values);
        QFETCH(QStringList, extras);
        QFETCH(QString, awaitingTone);
        KeyFigures figures;
        if (!snapshot.isEmpty())
            figures.setSnapshot(snapshotOf(snapshot.constData()));
        figures.setLiveApprovalPending(livePending);
        const QStringList keys{"revenue", "month", "mail", "awaiting"};
        QStringList read;
        for (const QString &k : keys)
            read << cellOf(figures, k).value(QStringLiteral("value")).toString();
        QCOMPARE(read, values);
        QCOMPARE(cellOf(figures, "revenue").value("extra").toString(), extras[0]);
        // A tone is set only along with its text; an empty extra must carry no tone.
        QCOMPARE(cellOf(figures, "revenue").value("extraTone").toString(), extras[0].isEmpty() ? "" : "good");
        QCOMPARE(cellOf(figures, "mail").value("extra").toString(), extras[1]);
        QCOMPARE(cellOf(figures, "mail").value("extraTone").toString(), extras[1].isEmpty() ? "" : "warn");
        QCOMPARE(cellOf(figures, "awaiting").value("valueTone").toString(), awaitingTone);
        // The number and the cell's text must agree, including before a snapshot, where a live
        // approval alone already counts as 1.
        QCOMPARE(figures.awaitingCount(), values[3].toInt());
    }

    void statusPills()
    {
        StatusPills pills;
        pills.setAssistantName(QStringLiteral("Nova"));
        pills.setCompany(QStringLiteral("Acme bv"));
        QCOMPARE(pills.companyText(), "ACME BV");
        QCOMPARE(pills.coreText(), "○ CORE");
        // The wake pill needs both the wake word switched on and a connection. Each is tested as
        // the missing one: the connection here, the wake word at the end.
        pills.setWakeWord(true);
        QVERIFY(!pills.wakeShown()); // not connected
        pills.setConnected(true);
        QVERIFY(pills.wakeShown());
        QCOMPARE(pills.wakeText(), "HEY NOVA");
        QCOMPARE(pills.coreText(), "● CORE");
        // Whether the pill counts as listening follows from the status text, so a change of
        // wording where that text is produced can affect it.
        pills.setWakeStatus(QStringLiteral("listening for \"Hey Nova\""));
        QVERIFY(pills.wakeListening());
        pills.setWakeStatus(QStringLiteral("reconnecting in 3 s"));
        QVERIFY(!pills.wakeListening());
        pills.setWakeWord(false);
        QVERIFY(!pills.wakeShown());
    }
};

// Runs with a QCoreApplication and no GUI, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestFrameState)
#include "tst_framestate.moc"
