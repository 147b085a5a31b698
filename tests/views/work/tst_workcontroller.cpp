/*
 * Drives the controller of the Work pane against a development Bridge that the test starts itself,
 * and checks what it shows, asks and sends. Each test gets a new Bridge and a new App with a
 * snapshot already fetched. It acts on the controller, answers the dialogs in the user's place,
 * and compares the controller's lists, the state read back from the Bridge and the Bridge's log of
 * requests. Faults set on the Bridge delay, fail or replace its answers. Actions are coroutines,
 * so a test either waits for the task or holds it while it answers the dialog.
 */
#include "dialoghost.h"
#include "framestate.h"
#include "settingsrig.h"
#include "snapshotrefresher.h"
#include "statusline.h"
#include "testsupport.h"
#include "workcontroller.h"

#include <QSignalSpy>
#include <QTest>

using namespace kelvo;
using namespace Qt::StringLiterals;
using devbridge::Fault;
using testsupport::waitUntil;

namespace {

// Given both to the Bridge and to the application's settings, so the two agree on the key.
const QString kKey = QStringLiteral("work-key");

} // namespace

// Qt Test runs init() and cleanup() around each test slot, and around each row of a slot with a
// _data partner, so no test can build on what an earlier one changed.
class TestWorkController : public QObject {
    Q_OBJECT

    // The pieces the application root wires together for the Work pane.
    struct App : testsupport::SettingsRig {
        // Members are built in this order and destroyed in reverse. The refresher takes status,
        // and work takes the refresher, frame and dialogs, so each must stand above its user. The
        // callbacks given to work also use settings and chats, which therefore outlive it.
        StatusLine status;
        SnapshotRefresher refresher;
        FrameState frame{true, [](bool) {}, [](const QString &) { return std::nullopt; }};
        DialogHost dialogs;
        // Records the prefilled text and the delay of each request to open the chat, in place of a
        // real chat.
        QList<std::pair<QString, int>> chats;
        WorkController work;

        // The key callback reads the settings each time it is called, so a test can clear the API
        // key later and the same controller sees it.
        App(QNetworkAccessManager &network, const Settings &initial)
            : SettingsRig(network, initial)
            , refresher(bridge, settings, status)
            , work({bridge, refresher, frame, dialogs, [this] { return !settings.record().apiKey.isEmpty(); },
                    [this](const QString &prefill, int delay) { chats.append({prefill, delay}); }})
        {
            work.setAssistantName(QStringLiteral("Kelvo"));
        }

        // Opens the pane and waits for both lists.
        bool open()
        {
            // wait() counts only emissions that arrive while it runs, so this relies on loaded
            // coming from the event loop after toggleView() has returned. Without it the call
            // gives false after ten seconds. Tests close the pane before they call open() again.
            QSignalSpy loaded(&work, &WorkController::loaded);
            frame.toggleView(QStringLiteral("work"));
            return loaded.wait(10000);
        }
        bool refreshed()
        {
            // Runs an event loop until the forced refresh has finished, so the caller can look at
            // the snapshot's data straight away.
            QCoro::waitFor(refresher.refreshSnapshot(true));
            return refresher.hasSnapshot();
        }
        bool noticeBecomes(const QString &text)
        {
            // Polls instead of reading once, because callers still hold an unfinished task when
            // they ask for its notice.
            return waitUntil([&] { return frame.notice() == text; });
        }
    };

    std::unique_ptr<devbridge::DevBridge> m_bridge;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<App> m_app;

    int requests(const QString &path) const { return testsupport::requestsTo(*m_bridge, path); }
    // Asks the Bridge itself and not the pane, whose own list may still be the one from its last
    // opening.
    QList<Goal> goalsOnBridge() { return QCoro::waitFor(m_app->bridge.listGoals()).value(); }
    QStringList enabledIds()
    {
        QStringList ids;
        const QList<Automation> automations = QCoro::waitFor(m_app->bridge.listAutomations()).value();
        for (const Automation &a : automations) {
            // A switch the Bridge left unset counts as off: comparing an empty optional with true
            // gives false.
            if (a.enabled == true)
                ids.append(a.id);
        }
        return ids;
    }

private slots:
    // A fresh Bridge and application per test: the actions change what the Bridge holds.
    void init()
    {
        // The Bridge must be running before pointedAt() derives the application's settings from
        // it.
        m_bridge = std::make_unique<devbridge::DevBridge>(devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}});
        QVERIFY2(m_bridge->start(), qPrintable(m_bridge->errorString()));
        m_network = std::make_unique<QNetworkAccessManager>();
        m_app = std::make_unique<App>(*m_network, testsupport::pointedAt(*m_bridge, kKey));
        // The automations come with the snapshot, not with the opening of the pane, so every test
        // starts with them in place.
        QVERIFY(m_app->refreshed());
    }
    void cleanup()
    {
        // Users go before what they use: App was built on a reference to the network manager, and
        // its settings point at the Bridge.
        m_app.reset();
        m_network.reset();
        m_bridge.reset();
    }

    void openingLoadsRunsAndGoalsSideBySide()
    {
        // The runs answer late; the goals must not wait for them.
        m_bridge->setFault("GET", "/runs", Fault{0, 600, {}});
        m_app->frame.toggleView(QStringLiteral("work"));
        // The order of these three checks is the test. Goals must be there while the runs are
        // still held back by the 600 delay, and the runs must follow by themselves. Reading one
        // after the other would fail the middle check.
        QVERIFY(waitUntil([&] { return !m_app->work.goalList().isEmpty(); }));
        QVERIFY(m_app->work.runs().isEmpty());
        QVERIFY(waitUntil([&] { return !m_app->work.runs().isEmpty(); }));
        bool week = false;
        // rawTarget still carries the query, which path leaves out, so the seven-day window can
        // only be checked here.
        for (const auto &r : m_bridge->requests())
            week |= r.rawTarget == "/runs?days=7";
        QVERIFY(week);

        QCOMPARE(m_app->work.goals().size(), 2);
        QCOMPARE(m_app->work.goalsHeader(), QStringLiteral("\u25CE GOALS \u00B7 1 ACTIVE"));
        const QVariantMap paused = m_app->work.goals().at(1).toMap();
        QCOMPARE(paused.value("state").toString(), QStringLiteral("\u23F8 paused"));
        QVERIFY(m_app->work.goalsEmptyText().isEmpty());
        const QVariantList river = m_app->work.river();
        // The river has one entry for now, up to four runs and up to two coming automations, hence
        // at most seven. Two is the least that shows it holds more than now.
        QVERIFY(river.size() >= 2 && river.size() <= 7);
        QVERIFY(m_app->work.riverEmptyText().isEmpty());

        // Closing and opening again reads both lists again; staying open reads nothing.
        m_app->work.close();
        QCOMPARE(m_app->frame.openView(), QString());
        QVERIFY(m_app->open());
        // One read for each of the two openings. A third would mean that something reads again
        // while the pane stays open.
        QCOMPARE(requests("/runs"), 2);
        QCOMPARE(requests("/goals"), 2);
    }

    void aFailedReadEmptiesItsList()
    {
        QVERIFY(m_app->open());
        QVERIFY(!m_app->work.goalList().isEmpty());
        m_app->work.close();

        // The first opening filled the goals, so an empty list below proves that the failed read
        // cleared them and did not leave the old ones standing.
        m_bridge->setFault("GET", "/goals", Fault{500, 0, {}});
        QVERIFY(m_app->open());
        QVERIFY(m_app->work.goalList().isEmpty());
        QVERIFY(!m_app->work.runs().isEmpty());
        QCOMPARE(m_app->work.goalsHeader(), QStringLiteral("\u25CE GOALS"));
        QCOMPARE(m_app->work.goalsEmptyText(),
                 QStringLiteral("Hand Kelvo a goal and it keeps working turn after turn until it's done."));
        // A failed read stays silent. Only the emptied list shows it, unlike a failed action,
        // which puts up a notice.
        QCOMPARE(m_app->frame.notice(), QString());
    }

    void withoutAKeyNothingIsRead()
    {
        m_app->settings.setApiKey(QString());
        m_bridge->clearRequests();
        m_app->frame.toggleView(QStringLiteral("work"));
        // A request that is never sent cannot be waited for. Calling load() directly gives a
        // definite end after which the count of zero means something.
        QCoro::waitFor(m_app->work.load());
        QCOMPARE(requests("/runs") + requests("/goals"), 0);
    }

    void goalActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("firstGoalAfter");

        QTest::newRow("pause") << "pause" << "\u23F8 goal paused (\u00B11 min)" << "paused";
        QTest::newRow("resume") << "resume" << "\u25B6 goal resumed (\u00B11 min)" << "active";
        // The Bridge starts with an active goal followed by a paused one. Finishing removes the
        // active one, so the first goal left is the paused one.
        QTest::newRow("finish") << "clear" << "goal completed (\u00B11 min)" << "paused";
    }

    void goalActions()
    {
        QFETCH(QString, action);
        QFETCH(QString, notice);
        QFETCH(QString, firstGoalAfter);

        QVERIFY(m_app->open());
        // The task is kept and not waited for: with clear it cannot end before the dialog is
        // answered, and this same test has to answer it.
        auto task = m_app->work.goalAction(action);
        if (action == QLatin1String("clear")) {
            QVERIFY(waitUntil([&] { return m_app->dialogs.shown(); }));
            QCOMPARE(m_app->dialogs.title(), QStringLiteral("Finish and remove this goal?"));
            QCOMPARE(m_app->dialogs.confirmLabel(), QStringLiteral("Finish"));
            m_app->dialogs.accept();
        }
        QVERIFY(m_app->noticeBecomes(notice));
        const QList<Goal> goals = goalsOnBridge();
        QCOMPARE(goals.first().status, firstGoalAfter);
        QCOMPARE(goals.size(), action == QLatin1String("clear") ? 1 : 2);
        // The pane shows the change only at the next opening.
        QCOMPARE(m_app->work.goalList().size(), 2);
    }

    void finishingAsksFirst()
    {
        QVERIFY(m_app->open());
        m_bridge->clearRequests();
        // Waiting for this task before cancel() would hang, as it ends only once the dialog has an
        // answer. After that, waiting for it makes sure nothing is still about to be sent when the
        // requests are counted.
        auto task = m_app->work.goalAction(QStringLiteral("clear"));
        QVERIFY(waitUntil([&] { return m_app->dialogs.shown(); }));
        m_app->dialogs.cancel();
        QCoro::waitFor(std::move(task));
        QCOMPARE(requests("/goals/action"), 0);
        QCOMPARE(m_app->frame.notice(), QString());
    }

    void aFailedActionSaysSoInTheNotice_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        // Picks the action to run: 0 acts on the goal, 1 runs the automation, 2 flips its switch.
        QTest::addColumn<int>("control");
        QTest::addColumn<QString>("notice");

        QTest::newRow("goal") << "POST"_ba << "/goals/action" << 0 << "Goal action failed (500)";
        QTest::newRow("run automation") << "POST"_ba << "/cron/inbox-triage/run" << 1 << "run failed (500)";
        // The path holds pause because inbox-triage starts enabled, so flipping it means pausing.
        // The notice names that same action.
        QTest::newRow("switch") << "POST"_ba << "/cron/inbox-triage/pause" << 2 << "pause failed (500)";
    }

    void aFailedActionSaysSoInTheNotice()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, control);
        QFETCH(QString, notice);

        QVERIFY(m_app->open());
        m_bridge->setFault(method, path, Fault{500, 0, {}});
        const QString id = QStringLiteral("inbox-triage");
        if (control == 0)
            QCoro::waitFor(m_app->work.goalAction(QStringLiteral("pause")));
        else if (control == 1)
            QCoro::waitFor(m_app->work.runAutomation(id));
        else
            QCoro::waitFor(m_app->work.toggleAutomation(id));
        QCOMPARE(m_app->frame.notice(), notice);
    }

    void settingAGoalThroughThePrompt()
    {
        QVERIFY(m_app->open());
        auto task = m_app->work.setGoal();
        QVERIFY(waitUntil([&] { return m_app->dialogs.shown(); }));
        QCOMPARE(m_app->dialogs.title(), QStringLiteral("Set a goal"));
        QCOMPARE(m_app->dialogs.body(), QStringLiteral("Kelvo keeps working on it, turn after turn, until it is done."));
        QCOMPARE(m_app->dialogs.placeholder(), QStringLiteral("e.g. clean up the test data in Plumora"));
        QCOMPARE(m_app->dialogs.confirmLabel(), QStringLiteral("Start"));
        // The spaces at both ends must not reach the goal; the line checked after reopening has
        // none.
        m_app->dialogs.setText(QStringLiteral("  Archive last year's invoices  "));
        m_app->dialogs.accept();
        // The capital G is the Bridge's own note. When the answer has no note, the controller's
        // lower-case text stands in, as the next test checks.
        QVERIFY(m_app->noticeBecomes(QStringLiteral("\u25CE Goal started")));

        // It shows at the next opening, first and running.
        m_app->work.close();
        QVERIFY(m_app->open());
        const QVariantMap first = m_app->work.goals().first().toMap();
        QCOMPARE(first.value("line").toString(), QStringLiteral("\u25CE Archive last year's invoices"));
        QCOMPARE(first.value("state").toString(), QStringLiteral("\u25CF running \u00B7 turn 0/30"));
    }

    void aGoalWithoutANoteOrAFailure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("notice");

        QTest::newRow("no note") << 200 << "{}"_ba << "\u25CE goal started";
        // The detail from the answer replaces the whole notice, without the status number or the
        // goal sign.
        QTest::newRow("failure with detail") << 422 << R"({"detail":"too vague"})"_ba << "too vague";
    }

    void aGoalWithoutANoteOrAFailure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, notice);

        m_bridge->setFault("POST", "/goals", Fault{status, 0, body});
        // The pane is not opened here; the prompt and its notice work without it.
        auto task = m_app->work.setGoal();
        QVERIFY(waitUntil([&] { return m_app->dialogs.shown(); }));
        m_app->dialogs.setText(QStringLiteral("Do it"));
        m_app->dialogs.accept();
        QVERIFY(m_app->noticeBecomes(notice));
    }

    void automationRowsAndTheirControls()
    {
        QVERIFY(m_app->open());
        QCOMPARE(m_app->work.automationsHeader(), QStringLiteral("\u26A1 AUTOMATIONS \u00B7 %1").arg(enabledIds().size()));

        QCoro::waitFor(m_app->work.runAutomation(QStringLiteral("inbox-triage")));
        // The notice shows the automation's name, while the call takes its id.
        QCOMPARE(m_app->frame.notice(), QStringLiteral("\u25B6 Inbox triage started"));

        // Reads the rows anew at each call, so it sees the list as it is after a toggle. An id
        // without a row gives an empty map, whose enabled reads as false.
        auto rowOf = [this](const QString &id) {
            for (const QVariant &row : m_app->work.automations()) {
                if (row.toMap().value("id") == id)
                    return row.toMap();
            }
            return QVariantMap();
        };
        QCOMPARE(rowOf("inbox-triage").value("enabled").toBool(), true);
        // The row changes as soon as the task is done, without reopening the pane, and the Bridge
        // is asked as well to show that the pause really arrived.
        QCoro::waitFor(m_app->work.toggleAutomation(QStringLiteral("inbox-triage")));
        QCOMPARE(rowOf("inbox-triage").value("enabled").toBool(), false);
        QVERIFY(!enabledIds().contains("inbox-triage"));
        QCoro::waitFor(m_app->work.toggleAutomation(QStringLiteral("inbox-triage")));
        QCOMPARE(rowOf("inbox-triage").value("enabled").toBool(), true);
    }

    void pausingAndResumingEverything()
    {
        QVERIFY(m_app->open());
        // Taken before the faults and the pauses, as the list, its size and its order are what the
        // dialog and the requests are held against.
        const QStringList wereEnabled = enabledIds();
        QVERIFY(wereEnabled.size() >= 2);
        // One failing automation does not stop the others.
        m_bridge->setFault("POST", "/cron/" + wereEnabled.first() + "/pause", Fault{500, 0, {}});
        QCOMPARE(m_app->work.pauseAllLabel(), QStringLiteral("\u23F8 PAUSE EVERYTHING"));
        m_bridge->clearRequests();

        auto task = m_app->work.pauseOrResumeEverything();
        QVERIFY(waitUntil([&] { return m_app->dialogs.shown(); }));
        QCOMPARE(m_app->dialogs.title(), QStringLiteral("Pause all %1 automations?").arg(wereEnabled.size()));
        QCOMPARE(m_app->dialogs.confirmLabel(), QStringLiteral("Pause all"));
        m_app->dialogs.accept();
        QCoro::waitFor(std::move(task));
        // The one whose pause failed is still on; every other one was paused after it.
        QCOMPARE(enabledIds(), QStringList{wereEnabled.first()});

        // The pauses went one after the other in list order, then one forced refresh.
        QStringList sent;
        for (const auto &r : m_bridge->requests()) {
            // The slash at the end of "/cron/" keeps out the plain "/cron" reads that the refresh
            // and enabledIds() make, leaving the pauses and the refresh itself.
            if (r.path.startsWith("/cron/") || r.path == "/state")
                sent.append(r.path);
        }
        QStringList expected;
        for (const QString &id : wereEnabled)
            expected.append("/cron/" + id + "/pause");
        expected.append("/state");
        QCOMPARE(sent, expected);

        m_bridge->clearFaults();
        // One enabled automation is enough to keep the label at pause, so the one that failed has
        // to be paused before it turns to resume.
        QCoro::waitFor(m_app->work.toggleAutomation(wereEnabled.first()));
        QCOMPARE(m_app->work.pauseAllLabel(), QStringLiteral("\u25B6 RESUME EVERYTHING"));

        // Resuming asks nothing and resumes every automation of the list.
        QCoro::waitFor(m_app->work.pauseOrResumeEverything());
        QVERIFY(!m_app->dialogs.shown());
        QCOMPARE(enabledIds().size(), m_app->work.automations().size());
        QCOMPARE(m_app->work.pauseAllLabel(), QStringLiteral("\u23F8 PAUSE EVERYTHING"));
    }

    void declinedPauseSendsNothing()
    {
        QVERIFY(m_app->open());
        m_bridge->clearRequests();
        auto task = m_app->work.pauseOrResumeEverything();
        QVERIFY(waitUntil([&] { return m_app->dialogs.shown(); }));
        m_app->dialogs.cancel();
        QCoro::waitFor(std::move(task));
        // Counts requests of every kind, so a refresh after a declined question would fail too.
        QCOMPARE(m_bridge->requests().size(), 0);
    }

    void noAutomationsOnlyRefreshes()
    {
        // Replaces the Bridge's list of automations with an empty one, which reaches the
        // controller through the refresh that follows.
        m_bridge->setFault("GET", "/cron", Fault{200, 0, "[]"});
        QVERIFY(m_app->refreshed());
        QCOMPARE(m_app->work.pauseAllLabel(), QStringLiteral("\u25B6 RESUME EVERYTHING"));
        m_bridge->clearRequests();
        QCoro::waitFor(m_app->work.pauseOrResumeEverything());
        QVERIFY(!m_app->dialogs.shown());
        QStringList paths;
        for (const auto &r : m_bridge->requests())
            paths.append(r.path);
        // The two reads of a refresh may arrive in either order, so the paths are sorted and
        // refresh=1 is accepted on either one.
        paths.sort();
        QCOMPARE(paths, (QStringList{"/cron", "/state"}));
        QVERIFY(m_bridge->requests().first().rawTarget.contains("refresh=1")
                || m_bridge->requests().last().rawTarget.contains("refresh=1"));
    }

    void newAutomationClosesAndOpensTheChat()
    {
        m_app->frame.toggleView(QStringLiteral("work"));
        m_app->work.newAutomation();
        QCOMPARE(m_app->frame.openView(), QString());
        // The prefilled text ends in a space so that typing can go straight on.
        QCOMPARE(m_app->chats, (QList<std::pair<QString, int>>{{QStringLiteral("Create an automation that "), 60}}));
    }
};

// Needs no GUI application, only an event loop. The moc file is included below because the class
// with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestWorkController)
#include "tst_workcontroller.moc"
