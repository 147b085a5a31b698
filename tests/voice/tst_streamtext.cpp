/*
 * Checks two consumers of a growing reply against a plain recomputation over the same text.
 * Helpers cut a reply into deltas, which then run through cutWhole, calling splitForSpeech on the
 * leftover text each time, and cutStreaming, feeding one SpeechSplitter; the two Spoken results
 * must match delta by delta and at the end. The paragraph tests hand ReplyParagraphs the whole
 * text so far, not the delta, and read its rows back. Splitters and models are local to the test,
 * so no state passes from one test to the next.
 */
#include "replyparagraphs.h"
#include "speechsplit.h"

#include <QSignalSpy>
#include <QTest>

using namespace kelvo;

namespace {

/// How the reply arrives: cut into pieces of these sizes, the last one repeated.
QStringList deltasOf(const QString &reply, QList<qsizetype> sizes)
{
    QStringList deltas;
    qsizetype at = 0;
    for (qsizetype i = 0; at < reply.size(); ++i) {
        // Past the end of the list its last size repeats, and the final piece shrinks to what is
        // left: ten characters with {2, 7} give 2, 7 and 1. The last size must be above zero, or
        // the position would stop moving and the loop never end. A zero before it, as in {5, 0,
        // 4}, yields one empty delta.
        const qsizetype size = std::min(sizes.at(std::min(i, sizes.size() - 1)), reply.size() - at);
        deltas << reply.sliced(at, size);
        at += size;
    }
    return deltas;
}

/// Words with the blank before them, as models send them.
QStringList wordDeltas(const QString &reply)
{
    QStringList deltas;
    qsizetype start = 0;
    for (qsizetype i = 1; i <= reply.size(); ++i) {
        // Cuts only where a blank follows a non-blank, so a run of blanks stays with the word
        // after it: "a  b" gives "a" and "  b". The end test comes first because reply.at(i) would
        // be out of range there.
        if (i == reply.size() || (reply.at(i).isSpace() && !reply.at(i - 1).isSpace())) {
            deltas << reply.sliced(start, i - start);
            start = i;
        }
    }
    return deltas;
}

// One run's result. perDelta gets an entry for each delta, empty lists included, so that two runs
// can be compared position by position.
struct Spoken {
    QList<QStringList> perDelta; // what each delta made speakable
    QStringList atEnd;
};

/// The cut as a whole: the text left over, with the delta appended, cut again after every
/// delta. Early cuts stop once a piece was queued, which only happens with voice replies on.
Spoken cutWhole(const QStringList &deltas, bool voiceReplies)
{
    Spoken spoken;
    QString rest;
    bool queued = false;
    for (const QString &delta : deltas) {
        rest += delta;
        const SpeechCut cut = splitForSpeech(rest, false, !queued);
        rest = cut.rest;
        spoken.perDelta << cut.pieces;
        // Updated after the cut, so the delta that yields the first piece is still cut with early
        // cuts allowed and only later ones are not. With voice replies off it stays false for the
        // whole run.
        queued = queued || (voiceReplies && !cut.pieces.isEmpty());
    }
    // The true marks the end of the reply, so text still waiting for a sentence end is handed out
    // here.
    spoken.atEnd = splitForSpeech(rest, true, false).pieces;
    return spoken;
}

// The same run with a splitter that keeps the leftover itself and sees only the new delta. The
// handling of queued must stay in step with cutWhole, or the two would differ for a reason outside
// the splitter.
Spoken cutStreaming(const QStringList &deltas, bool voiceReplies)
{
    Spoken spoken;
    SpeechSplitter splitter;
    bool queued = false;
    for (const QString &delta : deltas) {
        const QStringList pieces = splitter.feed(delta, !queued);
        spoken.perDelta << pieces;
        queued = queued || (voiceReplies && !pieces.isEmpty());
    }
    spoken.atEnd = splitter.finish();
    return spoken;
}

// Chosen for awkward places: points inside numbers, repeated marks, blanks beyond the plain space,
// a long word without a blank, text with no sentence mark, and a single character.
const QString kReplies[] = {
    QStringLiteral("Looking at the numbers, revenue is up. Costs are down! Next quarter? We will see.\n"
                   "- **Revenue**: 12.5 k\n- Costs: 3.1 k\n\nThat is all for now"),
    QStringLiteral("one two three four five six seven eight nine ten eleven twelve, and then a clause: here. End"),
    QStringLiteral("Well. Looking at the numbers, revenue is up and it keeps going without a stop for a long while"),
    QStringLiteral("  starts with blanks, then a clause mark: that waits. Then it ends."),
    QStringLiteral("A long word: supercalifragilisticexpialidocious-and-more-of-it-without-any-blank and on"),
    QStringLiteral("Lines\nwithout\nany\nsentence\nmark\n\n\nat all\n"),
    QStringLiteral("Ends on a point."),
    QStringLiteral("Points. . . and !? marks?! everywhere... really.  Twice  spaced.   Done"),
    QStringLiteral("Tabs\tand\u00a0other\u2003blanks count, as blanks do. ok"),
    QStringLiteral("x"),
};

} // namespace

class TestStreamText : public QObject {
    Q_OBJECT
private slots:
    // Cutting as the reply streams gives the same pieces, delta for delta, as cutting the
    // whole rest again after every delta, however the reply was cut into deltas.
    void splitterCutsLikeTheWholeRest_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("deltas");
        QTest::addColumn<bool>("voiceReplies");
        int n = 0;
        for (const QString &reply : kReplies) {
            // Ten replies, six ways to cut them and two voice settings make 120 rows.
            const QList<std::pair<const char *, QStringList>> splits = {
                {"one burst", {reply}},
                {"single characters", deltasOf(reply, {1})},
                {"words", wordDeltas(reply)},
                {"pieces of 3", deltasOf(reply, {3})},
                {"pieces of 7 after 2", deltasOf(reply, {2, 7})},
                {"empty deltas between", deltasOf(reply, {5, 0, 4})},
            };
            for (const auto &[name, deltas] : splits) {
                for (const bool voice : {true, false}) {
                    // The number is the reply's index in kReplies, counted from 0, which leads
                    // from a failing row back to its text.
                    QTest::addRow("reply %d, %s, voice %s", n, name, voice ? "on" : "off")
                        << reply << deltas << voice;
                }
            }
            ++n;
        }
    }
    void splitterCutsLikeTheWholeRest()
    {
        QFETCH(QStringList, deltas);
        QFETCH(bool, voiceReplies);
        const Spoken whole = cutWhole(deltas, voiceReplies);
        const Spoken streaming = cutStreaming(deltas, voiceReplies);
        // Compares timing as well as text: a piece that comes one delta late fails here even if
        // the pieces are the same overall.
        QCOMPARE(streaming.perDelta, whole.perDelta);
        QCOMPARE(streaming.atEnd, whole.atEnd);
    }

    // Long replies: the front the splitter drops now and then must not move what it has
    // not cut yet.
    void splitterKeepsItsRestOverLongReplies()
    {
        QString reply;
        for (int i = 0; i < 400; ++i)
            reply += QStringLiteral("Sentence %1 has a few words in it, then ends. ").arg(i);
        reply += QStringLiteral("And a last one without its point");
        for (const bool voice : {true, false}) {
            // Sentences are 45 to 47 characters long and the deltas settle at 13, so the cuts
            // drift through the sentences instead of hitting the same spot each time.
            const QStringList deltas = deltasOf(reply, {1, 2, 3, 5, 8, 13});
            const Spoken whole = cutWhole(deltas, voice);
            const Spoken streaming = cutStreaming(deltas, voice);
            QCOMPARE(streaming.perDelta, whole.perDelta);
            QCOMPARE(streaming.atEnd, whole.atEnd);
        }
        SpeechSplitter splitter;
        for (const QString &delta : deltasOf(reply, {7}))
            splitter.feed(delta, false);
        // finish() is not called, so the open tail is still held, including the blank after the
        // last full stop. Early cuts were off, so nothing of the tail was taken before its end.
        QCOMPARE(splitter.rest(), QStringLiteral(" And a last one without its point"));
    }

    void paragraphsFollowTheGrowingText_data()
    {
        QTest::addColumn<QStringList>("deltas");
        const QString reply = QStringLiteral("First paragraph.\n\nSecond, with\na line break.\nLast one grows");
        QTest::newRow("one burst") << QStringList{reply};
        QTest::newRow("single characters") << deltasOf(reply, {1});
        QTest::newRow("pieces of 4") << deltasOf(reply, {4});
        // A closing line feed opens an empty last row: "One\n" shows "One" and "", then
        // "One\nTwo\n" shows "One", "Two" and "".
        QTest::newRow("ends on a line feed") << QStringList{"One\n", "Two\n"};
        QTest::newRow("line feeds only") << QStringList{"\n", "\n\n"};
    }
    void paragraphsFollowTheGrowingText()
    {
        QFETCH(QStringList, deltas);
        ReplyParagraphs paragraphs;
        QSignalSpy changed(&paragraphs, &QAbstractItemModel::dataChanged);
        QString text;
        for (const QString &delta : deltas) {
            // The last row may still grow, so only the rows before it count as finished. This must
            // be read before follow(): after "One\n" there are two rows, so the next text may
            // change row 1 but not row 0. An empty model would give -1, hence the max.
            const int finishedBefore = std::max(0, paragraphs.rowCount() - 1);
            // Signals from earlier deltas must go, as they would be held against the new, higher
            // bound.
            changed.clear();
            text += delta;
            paragraphs.follow(text);

            QStringList shown;
            for (int row = 0; row < paragraphs.rowCount(); ++row)
                shown << paragraphs.index(row).data(ReplyParagraphs::TextRole).toString();
            QCOMPARE(shown, text.split(u'\n'));
            // Paragraphs finished before this text came are not touched again.
            for (const QList<QVariant> &args : std::as_const(changed))
                QVERIFY(args.at(0).toModelIndex().row() >= finishedBefore);
        }
    }

    void paragraphsStartAgainAfterClear()
    {
        ReplyParagraphs paragraphs;
        paragraphs.follow(QStringLiteral("Old reply\nwith two lines"));
        // Clearing leaves no row at all, unlike a text that ends on a line feed, which keeps an
        // empty one.
        paragraphs.clear();
        QCOMPARE(paragraphs.rowCount(), 0);
        paragraphs.follow(QStringLiteral("New"));
        QCOMPARE(paragraphs.rowCount(), 1);
        QCOMPARE(paragraphs.index(0).data(ReplyParagraphs::TextRole).toString(), QStringLiteral("New"));
        // A shorter text than before can only be a new one.
        paragraphs.follow(QStringLiteral("N"));
        // "N" is also how "New" begins, so the shorter length is what tells the texts apart. The
        // row has to be replaced, neither kept nor joined by a second one.
        QCOMPARE(paragraphs.rowCount(), 1);
        QCOMPARE(paragraphs.index(0).data(ReplyParagraphs::TextRole).toString(), QStringLiteral("N"));
    }
};

QTEST_GUILESS_MAIN(TestStreamText)
#include "tst_streamtext.moc"
