// The Inbox: its texts from small snapshots, which channel an opening selects, and the
// turns its actions send.
#include "conversationrig.h"
#include "framestate.h"
#include "inboxrules.h"
#include "inboxview.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;
using devbridge::Fault;
using testsupport::waitUntil;

namespace {

// Given both to the Bridge's options and to the settings rigWith builds, so the two sides hold the
// same key.
const QString kKey = QStringLiteral("inbox-key");

// Two accounts, the second without "@"; a briefing, two alerts, one approval on the Bridge.
const QByteArray kState = R"({
    "mail": [
        {"account": "dorrin@plumoralabs.com", "unread": 7, "items": [
            {"from": "Mara Velden <mara@northwind.eu>", "subject": "Q4 numbers", "date": "2026-12-14 09:12:33"},
            {"from": "<billing@shop.example>", "subject": "Invoice 118", "date": "2026-12-14 08:01:00"}]},
        {"account": "support", "items": []}
    ],
    "briefing": {"modified": "2026-12-14T08:03:11Z", "text": "# Morning\n**Stars** up"},
    "alerts": [{"tone": "bad", "text": "Payout rejected"}, {"tone": "info", "text": "New agency"}],
    "approvals": [{"id": "a1"}]
})";

// The same without the first account.
const QByteArray kStateWithoutFirst = R"({"mail": [{"account": "support", "unread": 2, "items": []}]})";

// Keeps the order of the rows, and a row without a key adds an empty string instead of being
// skipped, so a comparison with a full list checks order and number at once.
QStringList keysOf(const QVariantList &rows)
{
    QStringList keys;
    for (const QVariant &r : rows)
        keys.append(r.toMap().value("key").toString());
    return keys;
}

// An unknown key gives an empty map, whose values read as false or as an empty string. A check
// that something is off or blank therefore needs a separate proof that the row exists, which the
// comparison of keysOf gives.
QVariantMap rowOf(const InboxView &inbox, const QString &key)
{
    for (const QVariant &r : inbox.channels()) {
        if (r.toMap().value("key") == key)
            return r.toMap();
    }
    return {};
}

// Joins number, label and colour with single blanks. A figure without a colour ends in a blank,
// which is why the expected "3 CHANNELS " keeps one.
QStringList figuresOf(const InboxView &inbox)
{
    QStringList shown;
    for (const QVariant &f : inbox.figures()) {
        const QVariantMap m = f.toMap();
        shown.append(m.value("number").toString() + " " + m.value("label").toString() + " " + m.value("colour").toString());
    }
    return shown;
}

// Leaves the date empty, since the texts checked with these items use the sender and the subject.
MailItem mail(const QString &from, const QString &subject = {})
{
    return MailItem{from, subject, {}};
}

} // namespace

// One Bridge serves all the tests, while a test that needs the view builds its own rig. The usual
// path is rigWith to load a snapshot, then an opening through the frame, then a look at what the
// view offers or what the Bridge received.
class TestInbox : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}}};
    // Shared by the rigs, which are locals of the test functions and so are gone before it is
    // destroyed.
    QNetworkAccessManager m_network;

    // What the application root builds for the Inbox.
    struct Rig : testsupport::ConversationRig {
        // Has to stand before inbox, whose initialiser takes it: members are built in the order of
        // declaration and destroyed in reverse, so the view never outlives its frame.
        FrameState frame{true, {}, {}};
        InboxView inbox{refresher, conversation, frame};

        using ConversationRig::ConversationRig;

        // Answers whether a snapshot is held afterwards, which is not the same as whether this
        // particular request succeeded.
        bool refresh()
        {
            // waitFor runs an event loop until the coroutine has finished, so the reply is already
            // processed when the next line reads the refresher.
            QCoro::waitFor(refresher.refreshSnapshot(true));
            return refresher.hasSnapshot();
        }
    };

    // Hands out a rig whose snapshot is loaded but whose Inbox has not been opened yet. A failing
    // QVERIFY returns without a value and cannot stand in a function with a result, so failure is
    // told by nullptr and each caller verifies the pointer before using it.
    std::unique_ptr<Rig> rigWith(const QByteArray &state)
    {
        // The fault mechanism serves here to supply data: status 200 with the given body becomes
        // the answer to /state. It must be in place before the refresh below asks for it.
        m_bridge.setFault("GET", "/state", Fault{200, 0, state});
        auto rig = std::make_unique<Rig>(m_network, testsupport::pointedAt(m_bridge, kKey));
        if (!rig->refresh())
            return nullptr;
        return rig;
    }

    // Only the choices vary, as they decide whether "always" is offered. The run id is fixed
    // because the answering test looks for it in the request path.
    static ApprovalRequest approval(QStringList choices)
    {
        // The escape takes exactly four hex digits, so the 49 after it stays plain text.
        return ApprovalRequest{"run-7", "req-1", "Send the refund of \u20AC49 to Lena", QJsonValue::Undefined,
                               std::move(choices)};
    }

private slots:
    // Runs once before the tests. If it fails, Qt Test runs none of them, so they can rely on a
    // started Bridge.
    void initTestCase() { QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString())); }
    // Runs before each test and each data row. Without it the /state body of one test would answer
    // the next one, and old requests would be found by searches through the request list.
    void init()
    {
        m_bridge.clearFaults();
        m_bridge.clearRequests();
    }

    // The name is what stands before "<", trimmed. With nothing there the label falls back to
    // "Unknown" while the turn gets an empty string, so the two columns differ on purpose. They
    // differ for the long name too: the label ends after 34 characters with no mark of the cut.
    void senderLabels_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("sent"); // the sender inside the turns
        QTest::newRow("name and address") << "Mara Velden <mara@northwind.eu>" << "Mara Velden" << "Mara Velden";
        QTest::newRow("address only") << "<billing@shop.example>" << "Unknown" << "";
        QTest::newRow("bare address") << "billing@shop.example" << "billing@shop.example" << "billing@shop.example";
        QTest::newRow("empty") << "" << "Unknown" << "";
        QTest::newRow("blanks around") << "  Ruben  <r@t.nl>  " << "Ruben" << "Ruben";
        QTest::newRow("long name cut, sent whole")
            << "Customer Success Team of Northwind Capital <cs@nw.eu>" << "Customer Success Team of Northwind"
            << "Customer Success Team of Northwind Capital";
    }
    void senderLabels()
    {
        QFETCH(QString, from);
        QFETCH(QString, label);
        QFETCH(QString, sent);
        QCOMPARE(inboxrules::senderLabel(mail(from)), label);
        QCOMPARE(inboxrules::draftReplyTurn(mail(from, "Hi")),
                 "Write a draft reply to the email from " + sent + " with subject \"Hi\" and present it to me for approval.");
    }

    // Pins the turns word for word, because they are sent as they stand. A missing subject keeps
    // its quotes with nothing between them.
    void turnTexts()
    {
        QCOMPARE(inboxrules::triageTurn("dorrin@plumoralabs.com"),
                 QStringLiteral("Triage my inbox dorrin@plumoralabs.com: summarize the unread mail, most urgent first, "
                                "with a proposed action for each message."));
        QCOMPARE(inboxrules::summaryTurn(mail("Lena <l@v.com>", "Refund")),
                 QStringLiteral("Briefly summarize the email from Lena with subject \"Refund\" and tell me whether any "
                                "action is needed."));
        QCOMPARE(inboxrules::summaryTurn(mail("Lena")),
                 QStringLiteral("Briefly summarize the email from Lena with subject \"\" and tell me whether any action "
                                "is needed."));
    }

    void briefingLine()
    {
        // Carries all three markers the preview drops, "#", "*" and the backtick, and enough text
        // to be cut.
        const Briefing b{"2026-12-14T08:03:11Z", "# Morning\n**Stars** `up` " + QString(100, u'x')};
        // The clock time of the UTC stamp, the same whatever zone the machine is set to.
        QCOMPARE(inboxrules::briefingTime(b), QStringLiteral("08:03"));
        const QString preview = inboxrules::briefingPreview(b);
        // 90 characters and the ellipsis. The 90 are counted after the markers are gone: 9 for "
        // Morning" with its line break, 9 for "Stars up " and 72 of the x.
        QCOMPARE(preview.size(), 91);
        QVERIFY(preview.startsWith(" Morning\nStars up xx"));
        QVERIFY(preview.endsWith("x\u2026"));
    }

    // A loaded snapshot alone does not move the selection; the opening does. The rest follows one
    // account with mail and one without through the rows and the mail pane.
    void openingSelectsTheFirstAccount()
    {
        auto rig = rigWith(kState);
        QVERIFY(rig);
        QCOMPARE(rig->inbox.channel(), QStringLiteral("telegram")); // before the first opening
        rig->frame.toggleView("inbox");
        QCOMPARE(rig->inbox.channel(), QStringLiteral("dorrin@plumoralabs.com"));
        QCOMPARE(rig->inbox.pane(), QStringLiteral("mail"));
        QCOMPARE(keysOf(rig->inbox.channels()), (QStringList{"dorrin@plumoralabs.com", "support", "telegram", "whatsapp",
                                                             "slack", "instagram"}));
        QVERIFY(rowOf(rig->inbox, "dorrin@plumoralabs.com").value("selected").toBool());
        // The part of the address before "@".
        QCOMPARE(rowOf(rig->inbox, "dorrin@plumoralabs.com").value("subline").toString(), QStringLiteral("dorrin"));
        // Taken from the account's unread number, not from its items, of which there are two.
        QCOMPARE(rowOf(rig->inbox, "dorrin@plumoralabs.com").value("badge").toString(), QStringLiteral("7"));
        QVERIFY(!rowOf(rig->inbox, "slack").value("enabled").toBool());

        QCOMPARE(rig->inbox.mailTitle(), QStringLiteral("Gmail \u00B7 dorrin"));
        QCOMPARE(rig->inbox.mailUnread(), QStringLiteral("7 unread"));
        QCOMPARE(rig->inbox.triageLabel(), QStringLiteral("\u2726 Ask Kelvo to triage"));
        const QVariantList items = rig->inbox.mailItems();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).toMap().value("sender").toString(), QStringLiteral("Mara Velden"));
        // The seconds of 09:12:33 are dropped.
        QCOMPARE(items.at(0).toMap().value("date").toString(), QStringLiteral("2026-12-14 09:12"));
        QCOMPARE(items.at(1).toMap().value("sender").toString(), QStringLiteral("Unknown"));

        // An account without "@" shows whole, with 0 unread and the empty-list line.
        rig->inbox.select("support");
        QCOMPARE(rig->inbox.mailTitle(), QStringLiteral("Gmail \u00B7 support"));
        QCOMPARE(rig->inbox.mailUnread(), QStringLiteral("0 unread"));
        QVERIFY(rig->inbox.mailItems().isEmpty());
        QCOMPARE(rig->inbox.mailEmptyLine(),
                 QStringLiteral("No recent messages in this view \u2014 ask Kelvo for a triage."));
        // Zero leaves the badge blank instead of showing "0". The snapshot gives this account no
        // unread number at all, which counts as zero.
        QVERIFY(rowOf(rig->inbox, "support").value("badge").toString().isEmpty());

        // Rows announced as coming soon cannot be chosen.
        rig->inbox.select("slack");
        QCOMPARE(rig->inbox.channel(), QStringLiteral("support"));
    }

    // An opening that names a channel takes precedence over the choice of the first account.
    void telegramTileSelectsTelegram()
    {
        auto rig = rigWith(kState);
        QVERIFY(rig);
        rig->frame.openInbox("telegram");
        QCOMPARE(rig->inbox.channel(), QStringLiteral("telegram"));
        QVERIFY(rig->inbox.briefingShown());
        QCOMPARE(rig->inbox.briefingTime(), QStringLiteral("08:03"));
        // Shorter than the limit, yet the ellipsis is still appended.
        QCOMPARE(rig->inbox.briefingText(), QStringLiteral(" Morning\nStars up\u2026"));
        // The texts in snapshot order, without their tones.
        QCOMPARE(rig->inbox.alerts(), (QStringList{"Payout rejected", "New agency"}));
        QVERIFY(!rig->inbox.telegramEmpty());

        // Opened again from the rail, the first account is chosen again.
        rig->frame.toggleView("inbox");
        // Neither of these calls names a channel, so the earlier choice of Telegram does not carry
        // over.
        rig->frame.figureClicked("awaiting");
        QCOMPARE(rig->inbox.channel(), QStringLiteral("dorrin@plumoralabs.com"));
    }

    // The badge and the figures count the pending approval and the Bridge's; the pane
    // offers only the pending one.
    void awaitingCounts()
    {
        auto rig = rigWith(kState);
        QVERIFY(rig);
        // Three channels are the two accounts and one more, though six rows are listed. The one
        // awaiting comes from the snapshot's approvals.
        QCOMPARE(figuresOf(rig->inbox), (QStringList{"7 UNREAD #CFF8E1", "3 CHANNELS ", "1 AWAITING YOU #CFF8E1"}));
        QCOMPARE(rowOf(rig->inbox, "telegram").value("badge").toString(), QStringLiteral("1"));
        QVERIFY(!rig->inbox.approvalPending());

        // Must exist before the approval arrives, since a spy records only later signals. The
        // check follows without a wait, so the view has to signal within the call.
        QSignalSpy changed(&rig->inbox, &InboxView::changed);
        rig->conversation.takeMissionApproval(approval({"once", "deny"}));
        QVERIFY(!changed.isEmpty());
        // One from the snapshot and one pending in the conversation.
        QCOMPARE(rowOf(rig->inbox, "telegram").value("badge").toString(), QStringLiteral("2"));
        QCOMPARE(rig->inbox.awaitingHeading(), QStringLiteral("Awaiting you \u00B7 2"));
        QVERIFY(rig->inbox.approvalPending());
        QCOMPARE(rig->inbox.approvalDescription(), QStringLiteral("Send the refund of \u20AC49 to Lena"));
        QVERIFY(!rig->inbox.approvalOffersAlways());
        // The same run and request with other choices: the offer must follow the newest approval.
        rig->conversation.takeMissionApproval(approval({"once", "always", "deny"}));
        QVERIFY(rig->inbox.approvalOffersAlways());
    }

    void answeringThePendingApproval()
    {
        auto rig = rigWith(kState);
        QVERIFY(rig);
        rig->conversation.takeMissionApproval(approval({"once", "deny"}));
        rig->inbox.answer("deny");
        // The answer travels asynchronously, so the recorded requests are polled. The whole body
        // is compared, and an additional field would fail the test just as a wrong choice would.
        QVERIFY(waitUntil([&] {
            for (const auto &r : m_bridge.requests()) {
                if (r.path.endsWith("/run-7/approval"))
                    return QJsonDocument::fromJson(r.body).object() == QJsonObject{{"choice", "deny"}};
            }
            return false;
        }));
    }

    // Built directly, because rigWith returns nullptr when there is no snapshot. With no account
    // to choose, the opening stays on Telegram.
    void withoutSnapshot()
    {
        Rig rig(m_network, Settings{});
        rig.frame.toggleView("inbox");
        QCOMPARE(rig.inbox.channel(), QStringLiteral("telegram"));
        QVERIFY(rig.inbox.telegramEmpty());
        // Without accounts one channel remains, and the zero figures take a different colour from
        // the counts above zero in awaitingCounts.
        QCOMPARE(figuresOf(rig.inbox), (QStringList{"0 UNREAD #7FE3B6", "1 CHANNELS ", "0 AWAITING YOU #7FE3B6"}));
        QCOMPARE(rig.inbox.awaitingHeading(), QStringLiteral("Awaiting you \u00B7 0"));
    }

    // A refresh may remove the selected account without moving the user elsewhere. The title still
    // comes from the kept address, while count and messages fall back to empty and the row leaves
    // the list.
    void vanishedAccountKeepsItsHead()
    {
        auto rig = rigWith(kState);
        QVERIFY(rig);
        rig->frame.toggleView("inbox");
        // Replaces the body for the next request; the rig keeps the first snapshot until it
        // refreshes.
        m_bridge.setFault("GET", "/state", Fault{200, 0, kStateWithoutFirst});
        QVERIFY(rig->refresh());
        QCOMPARE(rig->inbox.channel(), QStringLiteral("dorrin@plumoralabs.com"));
        QCOMPARE(rig->inbox.mailTitle(), QStringLiteral("Gmail \u00B7 dorrin"));
        QCOMPARE(rig->inbox.mailUnread(), QStringLiteral("0 unread"));
        QVERIFY(rig->inbox.mailItems().isEmpty());
        QCOMPARE(keysOf(rig->inbox.channels()).first(), QStringLiteral("support"));

        // A new opening chooses afresh from the accounts that are left.
        rig->inbox.close();
        rig->frame.toggleView("inbox");
        QCOMPARE(rig->inbox.channel(), QStringLiteral("support"));
    }

    void messageActionsBecomeTurns_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("sent");
        // The expected text comes from the function itself, as turnTexts already pins its wording.
        // The index has no use in this row.
        QTest::newRow("triage") << "triage" << 0 << inboxrules::triageTurn("dorrin@plumoralabs.com");
        QTest::newRow("draft reply")
            << "draft" << 0
            << "Write a draft reply to the email from Mara Velden with subject \"Q4 numbers\" and present it to me for approval.";
        QTest::newRow("summary, empty sender")
            << "summary" << 1
            << "Briefly summarize the email from  with subject \"Invoice 118\" and tell me whether any action is needed.";
    }
    // Each action has to leave the Inbox, open the chat and put the turn there as the first
    // message.
    void messageActionsBecomeTurns()
    {
        QFETCH(QString, action);
        QFETCH(int, index);
        QFETCH(QString, sent);
        auto rig = rigWith(kState);
        QVERIFY(rig);
        // Set by hand before the action, so that the turn is sent from a connected conversation.
        rig->conversation.setConnected(true);
        rig->frame.toggleView("inbox");
        if (action == "triage")
            rig->inbox.triage();
        else if (action == "draft")
            rig->inbox.draftReply(index);
        else
            rig->inbox.summarize(index);
        QVERIFY(rig->frame.openView().isEmpty());
        QVERIFY(rig->conversation.chatOpen());
        QVERIFY(!rig->conversation.messages().isEmpty());
        // Looks at the first message, since others may follow the turn.
        QCOMPARE(rig->conversation.messages().first().content, sent);
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestInbox)
#include "tst_inbox.moc"
