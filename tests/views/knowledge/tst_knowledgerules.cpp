// The Knowledge view's pure rules and the state the left and right panes read.
#include "knowledgemodel.h"
#include "knowledgerules.h"

#include <QSignalSpy>
#include <QTest>

using namespace kelvo;
using namespace kelvo::knowledge;

namespace {

// Checks the pure rules for memories and documents, and the KnowledgeModel state behind both
// panes, without a window, a Bridge or a network. The helpers at the top build items from as few
// values as a case needs and reduce lists of row maps to plain keys, so that expectations stay
// short. Table tests pair a _data function with a slot that runs once per row. The remaining slots
// each create a fresh KnowledgeModel, fill it through its setters and read back the list, the card
// and the upload texts. Nothing is shared between slots, so none relies on another having run.
MemoryItem memory(const QString &key, const QString &text = QString())
{
    return {key, text, {}};
}

// The second member is the upper-cased text after the last dot, so "deck.pdf" gives "PDF"; a name
// without a dot would give the whole name. A size left out stays nullopt, which is a different
// case from a size of 0.
DocumentRecord document(const QString &name, std::optional<qint64> size = std::nullopt)
{
    return {name, name.section(u'.', -1).toUpper(), size, {}};
}

// Keeps the row order and adds one key per row. A row without a "key" adds an empty string, so the
// length still matches the number of rows.
QStringList keysOf(const QVariantList &rows)
{
    QStringList keys;
    for (const QVariant &row : rows)
        keys.append(row.toMap().value(QStringLiteral("key")).toString());
    return keys;
}

// Collects every highlighted key rather than stopping at the first, so comparing with a
// one-element list also proves that no second row is lit.
QStringList highlightedKeys(const QVariantList &rows)
{
    QStringList keys;
    for (const QVariant &row : rows) {
        if (row.toMap().value(QStringLiteral("highlighted")).toBool())
            keys.append(row.toMap().value(QStringLiteral("key")).toString());
    }
    return keys;
}

} // namespace

class TestKnowledgeRules : public QObject {
    Q_OBJECT

private slots:
    void filedByTheStartOfTheKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("briefing");
        QTest::newRow("capitalised with a date") << "Briefing 2025-03-01" << true;
        QTest::newRow("hyphenated") << "briefing-weekly" << true;
        QTest::newRow("upper case") << "BRIEFINGS" << true;
        // Only the start of the key counts; the word further along leaves the memory unfiled.
        QTest::newRow("only later in the key") << "Daily briefing" << false;
        QTest::newRow("shorter than the word") << "brief" << false;
        // The empty key counts as unfiled, and the slot below also expects its row to carry the
        // title "note".
        QTest::newRow("empty") << "" << false;
    }
    // Tests the rule twice for each key: directly through isBriefing, then through the counts and
    // the row the model derives for a single memory.
    void filedByTheStartOfTheKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, briefing);
        QCOMPARE(isBriefing(memory(key)), briefing);

        KnowledgeModel model;
        model.setMemories({memory(key)});
        QCOMPARE(model.briefingCount(), briefing ? 1 : 0);
        QCOMPARE(model.unfiledCount(), briefing ? 0 : 1);
        // Briefings are not in the list a new model shows, so their folder has to be opened before
        // the single row can appear in entries().
        if (briefing)
            model.openBriefings();
        const QVariantList rows = model.entries();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toMap().value("label").toString(), briefing ? "md" : "note");
        QCOMPARE(rows.first().toMap().value("title").toString(), key.isEmpty() ? "note" : key);
    }

    void searchJoinsKeyAndTextWithASpace_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("key, other case") << "PLUMORA" << true;
        QTest::newRow("text") << "twelve" << true;
        // The key ends in "pricing" and the text begins with "Twelve", so this search can only
        // match across the joint. The next row leaves out the space and must fail.
        QTest::newRow("across the joining space") << "pricing twelve" << true;
        QTest::newRow("joined without the space") << "pricingtwelve" << false;
        QTest::newRow("absent") << "quessa" << false;
    }
    void searchJoinsKeyAndTextWithASpace()
    {
        QFETCH(QString, search);
        QFETCH(bool, matches);
        QCOMPARE(matchesSearch(memory("plumora.pricing", "Twelve percent of Stars"), search), matches);
    }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The change to MB comes above 1,048,576 bytes, not at it: this value is still 1024 KB,
        // and one more byte reads as 1.0 MB.
        QTest::newRow("exactly one mebibyte") << qint64(1'048'576) << "1024 KB";
        QTest::newRow("one byte more") << qint64(1'048'577) << "1.0 MB";
        QTest::newRow("one and a half") << qint64(1'572'864) << "1.5 MB";
        // 300 / 1024 is about 0.29 and rounds down to 0, so a file that is not empty can still
        // read as 0 KB.
        QTest::newRow("300 bytes") << qint64(300) << "0 KB";
        // 512 / 1024 is exactly 0.5. It must become 1, which rules out both truncation and
        // rounding halves to the even number.
        QTest::newRow("half a kilobyte rounds up") << qint64(512) << "1 KB";
        QTest::newRow("nothing") << qint64(0) << "0 KB";
        // 2,483,112 / 1,048,576 is about 2.37, shown with one decimal as 2.4.
        QTest::newRow("deck") << qint64(2'483'112) << "2.4 MB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatSize(bytes), text);
    }

    void previewIsCutAfter4000Characters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString full(4000, u'a');
        // Exactly at the limit nothing is cut and no ellipsis is added; one character more drops
        // the surplus and appends a line break and the ellipsis.
        QTest::newRow("4,000 kept whole") << full << full;
        QTest::newRow("4,001 cut") << full + u'b' << full + "\n\u2026";
        // A character outside the basic plane is one character and is never split.
        const QString smile = QString::fromUcs4(U"\U0001F600");
        // This is 4,001 characters but 4,003 UTF-16 units, because each smile takes two. The
        // expected text keeps 3,999 letters and one whole smile, which is 4,000 characters. A cut
        // at 4,000 units would leave half of a surrogate pair.
        const QString wide = QString(3999, u'a') + smile + smile;
        QTest::newRow("wide characters count once") << wide << QString(3999, u'a') + smile + "\n\u2026";
        QTest::newRow("line breaks and spaces kept") << "a\n\n   b" << "a\n\n   b";
    }
    void previewIsCutAfter4000Characters()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(previewText(text), shown);
    }

    void chatTexts()
    {
        // The letter changes after 90 characters, so a limit that is off by one shows up as a
        // missing x or a stray y.
        const QString text200 = QString(90, u'x') + QString(110, u'y');
        // Of the 200 characters of text the first 90 remain. The quote closes right after them,
        // with no ellipsis to mark the cut.
        QCOMPARE(forgetRequest(memory("contacts.mara", text200)),
                 "Forget this memory: \"contacts.mara: " + QString(90, u'x') + "\"");
        QCOMPARE(forgetRequest(memory("short", "kept whole")), "Forget this memory: \"short: kept whole\"");
        // Keys are quoted as they are, placeholders and all.
        QCOMPARE(askAboutMemoryPrefill(memory("50%1 off")), "Tell me more about \"50%1 off\": ");
        // The trailing space belongs to the expected text, here and in the other prefills.
        QCOMPARE(askAboutDocumentPrefill("Board update #4.md"), "Read the document \"Board update #4.md\" and ");
        QCOMPARE(rememberPrefill(), "Remember this: ");
    }

    void acceptedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("pdf") << "Q3 plan.pdf" << true;
        QTest::newRow("upper-case ending") << "NOTES.TXT" << true;
        QTest::newRow("markdown") << "readme.markdown" << true;
        QTest::newRow("yml") << "ci.yml" << true;
        QTest::newRow("image") << "brand book.png" << false;
        // Without a dot there is no ending to look up, so the file is refused.
        QTest::newRow("no ending") << "Makefile" << false;
        // Only the part after the last dot decides: here that is "exe", and the ".txt" before it
        // does not help.
        QTest::newRow("ending in the middle") << "notes.txt.exe" << false;
    }
    void acceptedFiles()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(isAcceptedFile(name), accepted);
    }

    // The model: what the left pane lists and what the right pane shows.

    void listShowsAtMost60ButCountsAll()
    {
        KnowledgeModel model;
        // The two briefings come first on purpose for the check below: if they took up places in
        // the unfiled list, its last key would be note-58 and not note-60.
        QList<MemoryItem> memories{memory("briefing-1"), memory("briefing-2")};
        for (int i = 1; i <= 75; ++i)
            memories.append(memory(QStringLiteral("note-%1").arg(i)));
        model.setMemories(memories);
        QCOMPARE(model.entries().size(), 60);
        QCOMPARE(keysOf(model.entries()).last(), "note-60");
        QCOMPARE(model.unfiledCount(), 75);
        QCOMPARE(model.briefingCount(), 2);
        // The footer adds both folders, 75 + 2, and ignores the limit of 60 rows.
        QCOMPARE(model.footerCount(), "77 ITEMS \u00B7 ENCRYPTED LOCALLY");
    }

    // The search filters entries() alone. Folder counts and document rows keep describing
    // everything that is stored, whatever has been typed.
    void searchNarrowsEntriesOnly()
    {
        KnowledgeModel model;
        model.setMemories({memory("briefing-a", "revenue"), memory("plumora.pricing", "Stars"),
                           memory("quessa.billing", "CCBill"), memory("finance.vat", "quarterly")});
        model.setDocuments({document("Plumora deck.pdf", 10), document("other.md", 10)});
        model.setSearchText("QUESSA");
        QCOMPARE(keysOf(model.entries()), QStringList{"quessa.billing"});
        QCOMPARE(model.unfiledCount(), 3);
        QCOMPARE(model.briefingCount(), 1);
        QCOMPARE(model.documentRows().size(), 2);

        // With no row left the card turns "empty" although four memories are stored, so the card
        // follows the filtered list and not the full one.
        model.setSearchText("nothing like it");
        QVERIFY(model.entries().isEmpty());
        QVERIFY(model.entriesEmpty());
        QCOMPARE(model.card(), "empty");
        QCOMPARE(model.documentRows().size(), 2);
    }

    void firstEntryShownUntilOneIsChosen()
    {
        KnowledgeModel model;
        model.setAssistantName("Kelvo");
        QCOMPARE(model.card(), "empty");
        QCOMPARE(model.emptyText(), "Select an entry to preview \u2014 or say \"remember this: \u2026\" to Kelvo.");
        QVERIFY(model.entriesEmpty());

        // "c.two" appears twice with different texts, which shows what a selection by key does
        // with a duplicate: the first one in the list wins.
        model.setMemories({memory("b.one", "first text"), memory("c.two", "second text"), memory("c.two", "duplicate")});
        QCOMPARE(model.card(), "memory");
        QCOMPARE(model.cardTitle(), "b.one");
        QCOMPARE(model.cardMeta(), "MEMORY \u00B7 SEARCHABLE BY EVERY SPECIALIST");
        QCOMPARE(model.cardBody(), "first text");
        QCOMPARE(highlightedKeys(model.entries()), QStringList{"b.one"});

        model.selectEntry("c.two");
        QCOMPARE(model.cardBody(), "second text");
        // Only the shown row lights up, even where a key repeats.
        QCOMPARE(highlightedKeys(model.entries()), QStringList{"c.two"});
        QCOMPARE(model.entries().at(2).toMap().value("highlighted").toBool(), false);

        // A search that hides the chosen entry shows the first one left.
        model.setSearchText("first");
        QCOMPARE(model.cardTitle(), "b.one");
    }

    // The open folder decides which card is shown. While it is "docs", choosing an entry moves the
    // highlight in the list but leaves the document on the right.
    void documentCardStaysWhileAnEntryIsHighlighted()
    {
        KnowledgeModel model;
        model.setAssistantName("Kelvo");
        model.setMemories({memory("a.note", "one"), memory("b.note", "two")});
        model.setDocuments({document("deck.pdf", 1'572'864)});
        // The spy is attached after the lists are set, so it counts only what opening the document
        // and the later steps emit.
        QSignalSpy selected(&model, &KnowledgeModel::selectedDocumentChanged);

        model.openDocument("deck.pdf");
        QCOMPARE(selected.size(), 1);
        QCOMPARE(model.card(), "document");
        QCOMPARE(model.cardTitle(), "deck.pdf");
        QCOMPARE(model.cardMeta(), "DOCUMENT \u00B7 1.5 MB \u00B7 KELVO CAN READ THIS VIA read_document");
        QVERIFY(model.documentRows().first().toMap().value("highlighted").toBool());

        model.selectEntry("b.note");
        QCOMPARE(model.folder(), "docs");
        QCOMPARE(model.card(), "document");
        QCOMPARE(highlightedKeys(model.entries()), QStringList{"b.note"});

        // Opening the folder also drops the chosen entry: the card shows a.note, the first in the
        // list, and not b.note, which was highlighted until now.
        model.openUnfiled();
        QCOMPARE(model.folder(), "notes");
        QCOMPARE(model.card(), "memory");
        QCOMPARE(model.cardTitle(), "a.note");
        QVERIFY(!model.documentRows().first().toMap().value("highlighted").toBool());
        QCOMPARE(selected.size(), 1); // the document stays selected for the next visit
    }

    void foldersAndVault()
    {
        KnowledgeModel model;
        model.setMemories({memory("note.x", "x"), memory("Briefing 2025-03-01", "b1"), memory("briefing-weekly", "b2")});
        // An entry is chosen first so that the next step can be seen clearing it; on a new model
        // an empty selectedKey would prove nothing.
        model.selectEntry("note.x");
        model.openBriefings();
        QCOMPARE(model.selectedKey(), QString());
        QCOMPARE(keysOf(model.entries()), (QStringList{"Briefing 2025-03-01", "briefing-weekly"}));
        QCOMPARE(model.cardTitle(), "Briefing 2025-03-01");

        model.selectEntry("briefing-weekly");
        // Unlike opening the briefings, opening the vault keeps the selected key, as the last
        // check of this test confirms.
        model.openVault();
        QCOMPARE(model.card(), "vault");
        QCOMPARE(model.cardTitle(), "Vault");
        QCOMPARE(model.cardMeta(), "SECURITY & RECOVERY");
        QVERIFY(model.entries().isEmpty());
        // The vault lists no entries, yet entriesEmpty() stays false. It is therefore not the same
        // as entries().isEmpty(), and replacing one with the other would change the vault.
        QVERIFY(!model.entriesEmpty());
        QCOMPARE(model.selectedKey(), "briefing-weekly");
    }

    void documentSizeAndPreviewText()
    {
        KnowledgeModel model;
        model.setAssistantName("Nova");
        model.setDocuments({document("small.txt", 300), document("unsized.md")});
        model.showDocument("small.txt");
        QCOMPARE(model.cardMeta(), "DOCUMENT \u00B7 0 KB \u00B7 NOVA CAN READ THIS VIA read_document");
        // The text passes through the same limit as previewText: the 4,001st character is replaced
        // by the line break and ellipsis.
        model.setDocumentText(QString(4001, u'z'));
        QCOMPARE(model.cardBody(), QString(4000, u'z') + "\n\u2026");

        model.showDocument("unsized.md");
        QCOMPARE(model.cardMeta(), "DOCUMENT \u00B7 0 KB \u00B7 NOVA CAN READ THIS VIA read_document");
        // A name the list does not hold (the server stored it otherwise) still gets its card.
        model.showDocument("elsewhere.pdf");
        QCOMPARE(model.card(), "document");
        QCOMPARE(model.cardMeta(), "DOCUMENT \u00B7 0 KB \u00B7 NOVA CAN READ THIS VIA read_document");

        // Removes the one listed document that is not selected. The selected "elsewhere.pdf" was
        // never in the list, so the count goes from 2 to 1 and forgetting the selection does not
        // lower it further.
        model.removeDocument("small.txt");
        model.forgetSelectedDocument();
        QCOMPARE(model.documentCount(), 1);
        QCOMPARE(model.folder(), "notes");
        QCOMPARE(model.selectedDocument(), QString());
    }

    void uploadTexts()
    {
        KnowledgeModel model;
        QCOMPARE(model.uploadButtonText(), "\u21EA UPLOAD FILES");
        model.setUploading("Q3 plan.pdf");
        QCOMPARE(model.uploadButtonText(), "\u21E1 UPLOADING\u2026");
        QCOMPARE(model.uploadingText(), "\u21E1 Uploading Q3 plan.pdf\u2026");
        model.setUploadSent(50, 200);
        QCOMPARE(model.uploadProgress(), -1.0); // not yet: most uploads are over before it would show
        model.showUploadProgress();
        QCOMPARE(model.uploadProgress(), 0.25);
        QCOMPARE(model.uploadingText(), "\u21E1 Uploading Q3 plan.pdf\u2026 25%");
        // An empty name means that no upload is running.
        model.setUploading(QString());
        QVERIFY(!model.uploading());
        QCOMPARE(model.uploadingText(), QString());
        // Asking for progress has no effect without a running upload: the value stays at -1.0,
        // which stands for nothing to show, and the earlier 0.25 does not return.
        model.showUploadProgress();
        QCOMPARE(model.uploadProgress(), -1.0);
    }
};

QTEST_GUILESS_MAIN(TestKnowledgeRules)
#include "tst_knowledgerules.moc"
