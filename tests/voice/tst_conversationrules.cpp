/*
 * Pins down the text rules of a spoken conversation: which words answer an approval, how a failure
 * is worded, where a growing reply is cut for speech, which specialists go with a tool, and what
 * subtitle a reply gets. Qt Test runs a test once for each row added by the slot of the same name
 * ending in _data, so a changed rule shows up as one named row. The last test has no rows and
 * checks random texts against a slower, plainer way to the same answer. The tests share no state
 * and can run alone or in any order.
 */
#include "conversationrules.h"
#include "speechsplit.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace kelvo;

class TestConversationRules : public QObject {
    Q_OBJECT
private slots:
    void approvalWords_data()
    {
        QTest::addColumn<QString>("text");
        // The empty string stands for "no answer", because the test turns a missing optional into
        // an empty QString before comparing.
        QTest::addColumn<QString>("answer"); // empty: an ordinary turn
        // Case and closing punctuation make no difference ("OK!", "Yes please"), and English and
        // Dutch words count alike. fromUtf8 keeps the accent in "Oké" intact.
        for (const char *yes : {"Yes please", "okay", "Oké", "Go ahead", "approved", "ok", "OK!", "sure thing",
                                "allow it", "ja", "akkoord", "yes"})
            QTest::newRow(yes) << QString::fromUtf8(yes) << "once";
        for (const char *no : {"No.", "don't", "Stop that", "annuleer", "nee", "deny", "refuse", "weiger",
                               "cancel it", "NO"})
            QTest::newRow(no) << QString::fromUtf8(no) << "deny";
        // These rows mark the edges of the match. The word must open the text ("say yes" is no
        // answer) and must end there: "yesterday's", "okayish" and "stopwatch" only begin with
        // one, and in "yes_please" the underscore counts as part of the word. "go" needs its
        // "ahead".
        for (const char *neither : {"nope", "yesterday's numbers", "approves it", "allowance", "okayish",
                                    "noted", "stopwatch", "How are we doing?", "say yes", "go", "yes_please"})
            QTest::newRow(neither) << QString::fromUtf8(neither) << "";
    }
    void approvalWords()
    {
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QCOMPARE(approvalAnswer(text).value_or(QString()), answer);
    }

    void failureTexts_data()
    {
        // Expected in full, dashes and arrows included, so rewording one of these in the rules
        // means changing it here too.
        const QString rateLimit = "Rate limit reached on the AI account — try again in a minute.";
        const QString noConnection = "No connection to the Core — check that it is running (Settings → Account).";
        const QString badKey = "The Core rejected the API key — check it in Settings → Account.";
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("transport");
        QTest::addColumn<QString>("text");
        QTest::newRow("429 start") << "Core antwoordde 429" << false << rateLimit;
        QTest::newRow("429 in run.failed") << "upstream said 429 Too Many Requests" << false << rateLimit;
        // The order of the checks matters: a message holding both numbers is a rate limit, even
        // though 401 comes first in the text.
        QTest::newRow("429 wins over 401") << "401 then 429" << false << rateLimit;
        QTest::newRow("transport") << "Connection refused" << true << noConnection;
        // Without the transport flag the wording alone must give a lost connection away, in upper
        // or lower case, as the two rows after this one show.
        QTest::newRow("fetch words") << "TypeError: failed to fetch" << false << noConnection;
        QTest::newRow("NetworkError") << "networkerror when attempting" << false << noConnection;
        QTest::newRow("ECONN") << "connect econnrefused 127.0.0.1" << false << noConnection;
        // The digits 401 are in this host address, so the transport flag has to be looked at
        // before the search for a rejected key.
        QTest::newRow("transport beats 401") << "Host 10.0.0.401 unreachable" << true << noConnection;
        QTest::newRow("401") << "Core antwoordde 401" << false << badKey;
        QTest::newRow("403") << "Core antwoordde 403" << false << badKey;
        // What matches no rule is passed on word for word; a 500 gets no text of its own.
        QTest::newRow("events status") << "Core events 500" << false << "Core events 500";
        QTest::newRow("run.failed text") << "model overloaded" << false << "model overloaded";
    }
    void failureTexts()
    {
        QFETCH(QString, message);
        QFETCH(bool, transport);
        QFETCH(QString, text);
        // The second member is false in every row, so these rows say nothing about failures where
        // it is set.
        QCOMPARE(failureText(Failure{message, false, transport}), text);
    }

    void splitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("final");
        QTest::addColumn<bool>("early");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("rest");

        // With early on, a clause may be spoken before its sentence is complete. The cut at the
        // comma also takes the blank after it, so the rest starts at "revenue"; a cut after a
        // sentence leaves that blank in the rest (" How are" below).
        QTest::newRow("early clause") << "Looking at the numbers, revenue is up" << false << true
                                      << QStringList{"Looking at the numbers,"} << "revenue is up";
        QTest::newRow("clause too short for early") << "Hi, there you go now" << false << true
                                                    << QStringList{} << "Hi, there you go now";
        QTest::newRow("early off") << "Looking at the numbers, revenue is up" << false << false
                                   << QStringList{} << "Looking at the numbers, revenue is up";
        QTest::newRow("sentence") << "Hi. How are" << false << true << QStringList{"Hi."} << " How are";
        QTest::newRow("decimal point is no cut") << "It costs 3.5 euros. Next" << false << true
                                                 << QStringList{"It costs 3.5 euros."} << " Next";
        // Each mark is replaced by one blank, not removed: the two stars after "Revenue" and the
        // blank that was there make three. The blanks from the leading stars are trimmed off the
        // piece.
        QTest::newRow("markdown marks become blanks") << "**Revenue** is up. " << false << false
                                                      << QStringList{"Revenue   is up."} << " ";
        QTest::newRow("line feed ends a piece") << "Line one\nLine two" << false << false
                                                << QStringList{"Line one"} << "Line two";
        QTest::newRow("several cuts") << "One! Two? Three. Fo" << false << true
                                      << QStringList{"One!", "Two?", "Three."} << " Fo";
        QTest::newRow("ten words") << "one two three four five six seven eight nine ten eleven" << false << true
                                   << QStringList{"one two three four five six seven eight nine ten"} << "eleven";
        // At the end of a growing text the tenth word may still be getting longer, so the cut
        // waits for the blank that shows it is complete.
        QTest::newRow("ten words need the blank after") << "one two three four five six seven eight nine ten"
                                                        << false << true << QStringList{}
                                                        << "one two three four five six seven eight nine ten";
        QTest::newRow("ten words must start the text") << " one two three four five six seven eight nine ten eleven"
                                                       << false << true << QStringList{}
                                                       << " one two three four five six seven eight nine ten eleven";
        // Nothing in this text allows a cut, so only final releases it; the next row has the same
        // text still growing, and there it stays in the rest.
        QTest::newRow("short reply spoken only at the end") << "Sure thing" << true << false
                                                            << QStringList{"Sure thing"} << "";
        QTest::newRow("short reply waits") << "Sure thing" << false << true << QStringList{} << "Sure thing";
        QTest::newRow("a lone point is not spoken") << "." << true << false << QStringList{} << "";
        QTest::newRow("final keeps white space as rest") << "Done. " << true << false << QStringList{"Done."} << " ";
        QTest::newRow("final with a list") << "- first\n- second" << true << false
                                           << QStringList{"first", "second"} << "";
    }
    void splitting()
    {
        QFETCH(QString, text);
        QFETCH(bool, final);
        QFETCH(bool, early);
        QFETCH(QStringList, pieces);
        QFETCH(QString, rest);
        const SpeechCut cut = splitForSpeech(text, final, early);
        QCOMPARE(cut.pieces, pieces);
        QCOMPARE(cut.rest, rest);
    }

    void toolsToSpecialists_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("ids");
        // Lists are compared in order, so the rules must return these two ids in this sequence.
        const QStringList business{"financien", "ops-plumora"};
        QTest::newRow("kpis") << "plumora_kpis" << business;
        QTest::newRow("sql") << "business_sql" << business;
        QTest::newRow("schema") << "business_db_schema" << business;
        // Three kinds of match are told apart here: whole names for the business tools, so that a
        // "_v2" finds nothing; the start of the name for mail, where "my_" in front spoils it; and
        // a part anywhere in the name for "subagent".
        QTest::newRow("only the exact names") << "plumora_kpis_v2" << QStringList{};
        QTest::newRow("gmail") << "gmail_send" << QStringList{"communicatie"};
        QTest::newRow("calendar") << "calendar_list_events" << QStringList{"communicatie"};
        QTest::newRow("prefix only") << "my_gmail_send" << QStringList{};
        QTest::newRow("delegate") << "delegate_task" << QStringList{"chief-of-staff"};
        QTest::newRow("subagent inside") << "run_subagent_now" << QStringList{"chief-of-staff"};
        QTest::newRow("tts") << "text_to_speech" << QStringList{"ochtendbriefing"};
        QTest::newRow("cronjob") << "cronjob_create" << QStringList{"ochtendbriefing"};
        QTest::newRow("case matters") << "Gmail_send" << QStringList{};
        // A tool that no rule knows gives an empty list, not a default specialist.
        QTest::newRow("unknown") << "web_search" << QStringList{};
    }
    void toolsToSpecialists()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, ids);
        QCOMPARE(specialistsForTool(tool), ids);
    }

    void subtitles_data()
    {
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("subtitle");
        // Whatever white space stood between two sentences, here a line feed, becomes a single
        // blank.
        QTest::newRow("last two sentences") << "One. Two!  Three?\nFour" << "Three? Four";
        QTest::newRow("one sentence") << "Just this" << "Just this";
        QTest::newRow("points inside words stay") << "It is 3.5 now. Yes" << "It is 3.5 now. Yes";
        const QString longSentence = QString(200, u'x');
        // The last two sentences are 207 characters together ("Short. " and 200 times x). Cutting
        // from the front to 170 leaves only x's.
        QTest::newRow("last 170 characters") << "Short. " + longSentence << longSentence.right(170);
    }
    void subtitles()
    {
        QFETCH(QString, preview);
        QFETCH(QString, subtitle);
        QCOMPARE(subtitleFor(preview), subtitle);
    }

    // The subtitle is found from the end of the reply; it must still be the last two
    // sentences of the whole text, cut to 170 characters, whatever the blanks and marks.
    void subtitlesMatchSplittingTheWholeText()
    {
        // The yardstick: split the whole text at white space that follows a mark, join the last
        // two parts with one blank, then keep the right-hand 170 characters. White space at the
        // very end leaves an empty last part, so "One. Two. " gives "Two. " with its blank, and
        // subtitleFor has to agree.
        const auto whole = [](const QString &text) {
            static const QRegularExpression gap(QStringLiteral("(?<=[.!?])\\s+"));
            const QStringList sentences = text.split(gap);
            // With a single sentence, size - 2 is -1; the lower bound of 0 keeps the whole list.
            const QString lastTwo = sentences.mid(std::max<qsizetype>(0, sentences.size() - 2)).join(u' ');
            return lastTwo.size() > 170 ? lastTwo.right(170) : lastTwo;
        };
        // Four of the ten characters are white space and three are marks, so sentence ends, runs
        // of marks and blanks without a mark before them all turn up often.
        const QString alphabet = QStringLiteral("ab. !?\n  x");
        // The fixed seed makes every run try the same texts, so a failure can be repeated.
        QRandomGenerator random(20261215);
        for (int round = 0; round < 3000; ++round) {
            QString text;
            // The upper bound is exclusive: lengths run from 0 to 599 or from 0 to 199, which puts
            // texts on both sides of the 170 limit and allows an empty one.
            const int length = random.bounded(round % 3 == 0 ? 600 : 200);
            for (int i = 0; i < length; ++i)
                text += alphabet.at(random.bounded(alphabet.size()));
            // A run of up to 299 characters can be longer than the 170 kept, so the cut may fall
            // inside one long word or one long gap. Odd rounds insert blanks, even rounds letters.
            if (round % 5 == 0) // long runs of blanks and of letters
                text.insert(random.bounded(text.size() + 1), QString(random.bounded(300), round % 2 ? u' ' : u'w'));
            QCOMPARE(subtitleFor(text), whole(text));
        }
    }
};

// The rules need no window, so a core application is enough. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestConversationRules)
#include "tst_conversationrules.moc"
