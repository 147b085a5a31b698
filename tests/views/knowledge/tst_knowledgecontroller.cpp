// The Knowledge view's requests and actions against a development Bridge.
#include "knowledgerig.h"
#include "testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvo;
using devbridge::Fault;
using testsupport::KnowledgeRig;
using testsupport::memoriesReply;
using testsupport::requestsTo;
using testsupport::waitUntil;

namespace {

// The Bridge's own key; a rig given another one, or none, plays the refused or unconfigured case.
const QString kKey = QStringLiteral("knowledge-key");

// Keeps the order of the rows, which the upload tests rely on to see where a new document lands.
QStringList namesOf(const QVariantList &rows)
{
    QStringList names;
    for (const QVariant &row : rows)
        names.append(row.toMap().value(QStringLiteral("name")).toString());
    return names;
}

} // namespace

// The tests share one Bridge, and each builds its own rig. Most results arrive through the event
// loop, so a test acts, waits for a visible effect and only then compares. Checks made directly
// after a call are there to prove that the effect is immediate.
class TestKnowledgeController : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}}};
    QNetworkAccessManager m_network;
    // Holds the files to upload and removes them when the test object goes.
    QTemporaryDir m_files;

    // Called from the tests, so after initTestCase has started the Bridge it points at.
    Settings pointed() const { return testsupport::pointedAt(m_bridge, kKey); }

    // Returns the full path, or an empty string if the file cannot be opened. Opening for writing
    // truncates, so a second call with the same name replaces the content. The file is closed on
    // return, which puts the bytes on disk before an upload reads them.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return file.fileName();
    }

    // Opens the view and waits for both lists.
    static bool openView(KnowledgeRig &rig)
    {
        // The spy has to exist before the view opens, or an early signal would be missed. It
        // counts signals and does not tell the lists apart; a failed list signals as well, so this
        // also succeeds when both requests fail.
        QSignalSpy changed(&rig.model(), &KnowledgeModel::changed);
        rig.frame.toggleView(QStringLiteral("knowledge"));
        return waitUntil([&] { return changed.size() >= 2; });
    }

    // Returns at once if no upload is running, so it has to follow uploadFiles, which sets the
    // state before it returns.
    static bool waitForUploads(KnowledgeRig &rig)
    {
        return waitUntil([&] { return !rig.model().uploading(); });
    }

private slots:
    void initTestCase() { QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString())); }
    // The tests compare absolute request counts, so each must start from zero and without the
    // faults of the one before.
    void init()
    {
        m_bridge.clearFaults();
        m_bridge.clearRequests();
    }

    void loadsOnEveryEntryOnly()
    {
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        // Lower bounds for the Bridge's own sample data, so that small changes to it do not break
        // the test.
        QVERIFY(rig.model().unfiledCount() > 60);
        QVERIFY(rig.model().briefingCount() >= 3);
        QVERIFY(rig.model().documentRows().size() >= 5);
        QCOMPARE(requestsTo(m_bridge, "/memories"), 1);
        QCOMPARE(requestsTo(m_bridge, "/documents"), 1);

        rig.frame.toggleView(QStringLiteral("work")); // from one view to another: no entry
        // Leaves the views altogether, which makes the next toggle a new entry.
        rig.frame.showWorld();
        QCOMPARE(requestsTo(m_bridge, "/memories"), 1);
        QVERIFY(openView(rig));
        QCOMPARE(requestsTo(m_bridge, "/memories"), 2);
        QCOMPARE(requestsTo(m_bridge, "/documents"), 2);

        // A new key reloads the documents while the view is open, not the memories.
        rig.settings.setApiKey(QStringLiteral("another-key"));
        QVERIFY(waitUntil([&] { return requestsTo(m_bridge, "/documents") == 3; }));
        QVERIFY(waitUntil([&] { return rig.model().documentCount() == 0; })); // refused: the list empties
        QCOMPARE(requestsTo(m_bridge, "/memories"), 2);
    }

    // Without a key neither the opening nor the choice of a document may reach the Bridge, and the
    // card stays empty instead of showing the loading text.
    void withoutKeyNothingIsRequested()
    {
        KnowledgeRig rig(m_network, testsupport::pointedAt(m_bridge, QString()));
        rig.frame.toggleView(QStringLiteral("knowledge"));
        rig.model().openDocument(QStringLiteral("agencies.csv"));
        QCOMPARE(rig.model().cardBody(), QString());
        // Lets queued work run first, so that a request merely postponed would still be counted.
        QCoreApplication::processEvents();
        QCOMPARE(m_bridge.requests().size(), 0);
    }

    // Both lists fail with different codes. The view has to finish loading and show empty lists,
    // and the frame must stay silent.
    void failedListsAreEmptyWithoutNotice()
    {
        m_bridge.setFault("GET", "/memories", Fault{500, 0, "{}"});
        m_bridge.setFault("GET", "/documents", Fault{503, 0, "{}"});
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        QVERIFY(rig.model().entriesEmpty());
        QCOMPARE(rig.model().documentCount(), 0);
        QCOMPARE(rig.frame.notice(), QString());
    }

    // One row for each outcome: a text shown as it is, a type the Bridge refuses to turn into
    // text, and a text beyond the limit.
    void previews_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::newRow("text") << "agencies.csv" << "agency,city,creators,joined\n";
        QTest::newRow("pdf answered with 415") << "Investor deck Q3.pdf" << "\u26A0 no text preview for this file type";
        QTest::newRow("long text cut") << "Creator onboarding handbook.txt" << "CREATOR ONBOARDING HANDBOOK";
    }
    void previews()
    {
        QFETCH(QString, name);
        QFETCH(QString, start);
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        rig.model().openDocument(name);
        // Set within the call, before any reply can arrive, so the wait below can use its
        // disappearance as the signal.
        QCOMPARE(rig.model().cardBody(), "Loading\u2026");
        QVERIFY(waitUntil([&] { return rig.model().cardBody() != "Loading\u2026"; }));
        QVERIFY2(rig.model().cardBody().startsWith(start), qPrintable(rig.model().cardBody()));
        if (name.endsWith(".txt")) {
            QVERIFY(rig.model().cardBody().endsWith("\n\u2026"));
            // 4000 characters of text, a line break and the ellipsis.
            QCOMPARE(rig.model().cardBody().size(), 4002);
        }
    }

    void lateReplyOfAnEarlierSelectionIsDropped()
    {
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        // Makes this one text slow, so that the reply for the document chosen next overtakes it.
        m_bridge.setFault("GET", "/documents/agencies.csv/text", Fault{0, 400, {}, {}});
        rig.model().openDocument(QStringLiteral("agencies.csv"));
        rig.model().openDocument(QStringLiteral("payout-rules.json"));
        QVERIFY(waitUntil([&] { return rig.model().cardBody().contains("schedule_days"); }));
        // A second request for the slow text, sent after the view's own, comes back after it.
        std::optional<Result<QString>> probe;
        // Takes the client and the result as parameters instead of capturing them. They remain
        // references, so rig and probe must live until the coroutine ends, which the wait below
        // ensures.
        auto wait = [](BridgeClient &bridge, std::optional<Result<QString>> &out) -> QCoro::Task<> {
            out = co_await bridge.fetchDocumentText(QStringLiteral("agencies.csv"));
        };
        // The coroutine starts with the call and goes on after its discarded task is gone.
        wait(rig.bridge, probe);
        QVERIFY(waitUntil([&] { return probe.has_value(); }));
        // Gives the view a last chance to handle its own late reply before the body is checked
        // again.
        QCoreApplication::processEvents();
        QVERIFY(rig.model().cardBody().contains("schedule_days"));
        // The view's request and the probe's, which proves that the slow text really was asked
        // for.
        QCOMPARE(requestsTo(m_bridge, "/documents/agencies.csv/text"), 2);
    }

    // The name on disk and the name in the store differ here: ":" and "?" each become "_".
    // Progress and notice speak of the local file, while the selection and the list must use the
    // stored name, or the new document would not be found.
    void uploadSelectsTheStoredName()
    {
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        const QString path = writeFile(QStringLiteral("Q3 plan: final?.pdf"), QByteArray("%PDF-1.4 ...", 12));
        rig.knowledge.uploadFiles({QUrl::fromLocalFile(path)});
        QVERIFY(rig.model().uploading());
        QCOMPARE(rig.model().uploadingText(), "\u21E1 Uploading Q3 plan: final?.pdf\u2026");
        QVERIFY(waitForUploads(rig));

        QCOMPARE(rig.frame.notice(), "\u2713 Q3 plan: final?.pdf uploaded");
        QCOMPARE(rig.model().folder(), "docs");
        QCOMPARE(rig.model().selectedDocument(), "Q3 plan_ final_.pdf");
        // The newest document leads the list.
        QCOMPARE(namesOf(rig.model().documentRows()).first(), "Q3 plan_ final_.pdf");
        // The 12 bytes show as 0 KB.
        QCOMPARE(rig.model().cardMeta(), "DOCUMENT \u00B7 0 KB \u00B7 KELVO CAN READ THIS VIA read_document");
        QVERIFY(waitUntil([&] { return rig.model().cardBody() == "\u26A0 no text preview for this file type"; }));
    }

    // Name and selection are the same after both uploads, so neither can tell the view that the
    // text has changed. A body kept from the first upload would stay on the card.
    void uploadAgainUnderTheSameNameReadsTheNewText()
    {
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        const QString path = writeFile(QStringLiteral("draft.md"), "first version");
        rig.knowledge.uploadFiles({QUrl::fromLocalFile(path)});
        QVERIFY(waitForUploads(rig));
        QVERIFY(waitUntil([&] { return rig.model().cardBody() == "first version"; }));
        writeFile(QStringLiteral("draft.md"), "second version");
        rig.knowledge.uploadFiles({QUrl::fromLocalFile(path)});
        QVERIFY(waitForUploads(rig));
        QVERIFY(waitUntil([&] { return rig.model().cardBody() == "second version"; }));
    }

    // The refused image stands between two accepted files, so the test also shows that a refusal
    // does not stop the rest.
    void severalFilesOneAfterAnother()
    {
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        const QString text = writeFile(QStringLiteral("minutes.txt"), "board minutes");
        const QString image = writeFile(QStringLiteral("photo.png"), "png");
        const QString pdf = writeFile(QStringLiteral("terms.pdf"), "%PDF");
        rig.knowledge.uploadFiles({QUrl::fromLocalFile(text), QUrl::fromLocalFile(image), QUrl::fromLocalFile(pdf)});
        QVERIFY(waitForUploads(rig));
        QCOMPARE(requestsTo(m_bridge, "/documents"), 1 + 2 * 2); // the opening list, then upload and list per file
        const QStringList names = namesOf(rig.model().documentRows());
        // Newest first, so the file uploaded last leads.
        QCOMPARE(names.mid(0, 2), (QStringList{"terms.pdf", "minutes.txt"}));
        QVERIFY(!names.contains("photo.png"));
        QCOMPARE(rig.model().selectedDocument(), "terms.pdf");
        // The refused file's notice is not covered by the later successes.
        QVERIFY2(rig.frame.notice().startsWith("\u2717 upload: not a document this view takes: photo.png"),
                 qPrintable(rig.frame.notice()));
    }

    // Upload and list share one path, so the method decides which half fails. The notice names
    // that half.
    void uploadFailures_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("notice");
        QTest::newRow("upload refused") << QByteArray("POST") << "\u2717 upload: upload failed (500)";
        QTest::newRow("only the reload failed") << QByteArray("GET") << "\u2717 upload: documents failed (500)";
    }
    void uploadFailures()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, notice);
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        const QStringList before = namesOf(rig.model().documentRows());
        // Set after the opening, whose own list must succeed to give the rows compared below.
        m_bridge.setFault(method, "/documents", Fault{500, 0, "{}"});
        rig.knowledge.uploadFiles({QUrl::fromLocalFile(writeFile(QStringLiteral("fails.txt"), "x"))});
        QVERIFY(waitForUploads(rig));
        QCOMPARE(rig.frame.notice(), notice);
        // Holds in both cases: even when only the reload fails, the old rows stay instead of being
        // emptied.
        QCOMPARE(namesOf(rig.model().documentRows()), before);
        // Success would have moved to "docs"; a failure leaves the user where they were.
        QCOMPARE(rig.model().folder(), "notes");
    }

    void slowUploadShowsProgress()
    {
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        // Holds back the reply, so that the finished transfer can be seen while the upload still
        // counts as running.
        m_bridge.setFault("POST", "/documents", Fault{0, 1500, {}, {}});
        rig.knowledge.uploadFiles({QUrl::fromLocalFile(writeFile(QStringLiteral("big.log"), QByteArray(300'000, 'l')))});
        // -1 means that no progress is known, both before the first report and after the end.
        QCOMPARE(rig.model().uploadProgress(), -1.0);
        QVERIFY(waitUntil([&] { return rig.model().uploadProgress() >= 0; }));
        // All bytes are sent, but the upload ends only with the reply.
        QVERIFY(waitUntil([&] { return rig.model().uploadingText() == "\u21E1 Uploading big.log\u2026 100%"; }));
        QVERIFY(waitForUploads(rig));
        QCOMPARE(rig.model().uploadProgress(), -1.0);
        QCOMPARE(rig.frame.notice(), "\u2713 big.log uploaded");
    }

    void deleteAsksFirst()
    {
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        rig.model().openDocument(QStringLiteral("agencies.csv"));
        // Taken as a baseline, so the later check counts only what the deletion adds.
        const int lists = requestsTo(m_bridge, "/documents");

        rig.knowledge.deleteSelectedDocument();
        QVERIFY(rig.dialogs.shown());
        QCOMPARE(rig.dialogs.title(), "Delete 'agencies.csv'?");
        QCOMPARE(rig.dialogs.confirmLabel(), "Delete");
        QVERIFY(rig.dialogs.danger());
        rig.dialogs.cancel();
        // A request sent in spite of the cancel would get its chance here and show in the count
        // below.
        QCoreApplication::processEvents();
        QVERIFY(namesOf(rig.model().documentRows()).contains("agencies.csv"));
        QCOMPARE(requestsTo(m_bridge, "/documents/agencies.csv"), 0);

        rig.knowledge.deleteSelectedDocument();
        rig.dialogs.accept();
        QVERIFY(waitUntil([&] { return !namesOf(rig.model().documentRows()).contains("agencies.csv"); }));
        QCOMPARE(requestsTo(m_bridge, "/documents"), lists); // edited in place, not reloaded
        // With its document gone, the view falls back to the notes and the memory card.
        QCOMPARE(rig.model().selectedDocument(), QString());
        QCOMPARE(rig.model().folder(), "notes");
        QCOMPARE(rig.model().card(), "memory");
    }

    void deleteFailureKeepsTheDocument()
    {
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        rig.model().openDocument(QStringLiteral("Board update #4.md"));
        // The name contains blanks and "#", which would begin a fragment in a URL. The fault
        // applies only if the client encodes the name so that it arrives whole.
        m_bridge.setFault("DELETE", "/documents/Board update #4.md", Fault{500, 0, "{}"});
        rig.knowledge.deleteSelectedDocument();
        rig.dialogs.accept();
        QVERIFY(waitUntil([&] { return !rig.frame.notice().isEmpty(); }));
        QCOMPARE(rig.frame.notice(), "delete failed (500)");
        // The document leaves the view only after a successful reply, so selection and card are
        // unchanged.
        QCOMPARE(rig.model().selectedDocument(), "Board update #4.md");
        QCOMPARE(rig.model().card(), "document");
    }

    void forgetSendsKeyAndFirst90Characters()
    {
        // The limit falls exactly between the two letters: one character too many would show as
        // "-". The key is not counted, and no ellipsis marks the cut.
        const QString text = QString(90, u'k') + QString(110, u'-');
        m_bridge.setFault("GET", "/memories", Fault{200, 0, memoriesReply({{"contacts.mara", text}})});
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        // The only memory is shown without being chosen.
        QCOMPARE(rig.model().card(), "memory");
        rig.knowledge.forgetShown();
        QVERIFY(rig.frame.openView().isEmpty());
        QVERIFY(rig.conversation.chatOpen());
        // The chat opens at once, but the run reaches the Bridge later.
        QVERIFY(waitUntil([&] { return !m_bridge.coreRuns().isEmpty(); }));
        QCOMPARE(m_bridge.coreRuns().last().input, "Forget this memory: \"contacts.mara: " + QString(90, u'k') + "\"");
    }

    // An empty document name leaves the memory card showing, so the question is about the memory.
    // The prefilled texts end in a blank, ready for the user to type on.
    void askAndRememberPrefillTheChat_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("remember");
        QTest::addColumn<QString>("input");
        QTest::newRow("memory") << QString() << false << "Tell me more about \"plumora.pricing\": ";
        QTest::newRow("document") << "agencies.csv" << false << "Read the document \"agencies.csv\" and ";
        QTest::newRow("remember") << QString() << true << "Remember this: ";
    }
    void askAndRememberPrefillTheChat()
    {
        QFETCH(QString, document);
        QFETCH(bool, remember);
        QFETCH(QString, input);
        m_bridge.setFault("GET", "/memories", Fault{200, 0, memoriesReply({{"plumora.pricing", "tiers"}})});
        KnowledgeRig rig(m_network, pointed());
        QVERIFY(openView(rig));
        if (!document.isEmpty())
            rig.model().openDocument(document);
        QSignalSpy focus(&rig.conversation, &ConversationController::focusInputRequested);
        if (remember)
            rig.knowledge.remember();
        else
            rig.knowledge.askAboutShown();
        QVERIFY(rig.frame.openView().isEmpty());
        QVERIFY(rig.conversation.chatOpen());
        QCOMPARE(rig.conversation.inputText(), input);
        // wait() counts only signals emitted while it runs, so the request for focus has to come
        // from the event loop, after the action has returned.
        QVERIFY(focus.wait());
        // The text is only prefilled, not sent. Other runs are tolerated, and the prefix is
        // compared without its last blank in case that is trimmed on the way.
        QVERIFY(m_bridge.coreRuns().isEmpty() || !m_bridge.coreRuns().last().input.startsWith(input.trimmed()));
    }
};

// No display is needed, as the rig tests the controller and its model without any window.
QTEST_GUILESS_MAIN(TestKnowledgeController)
#include "tst_knowledgecontroller.moc"
