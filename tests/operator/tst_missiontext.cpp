/*
 * Checks, with tables of inputs and expected results, the text functions that fill prompt
 * templates, read a plan out of a free-form reply and cut the final deliverable out of a review.
 * The functions take text and return values, so the tests share no state and can run in any order.
 * Much of the weight is on malformed input, where a fallback is expected instead of an error.
 */
#include "missiontext.h"

#include <QTest>

using namespace kelvo;

// The test slots have the same names as the functions they test. Calls must therefore be written
// with kelvo::, or the name would resolve to the slot itself.
class TestMissionText : public QObject {
    Q_OBJECT

private slots:
    void fillTemplate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("names") << "{{user}} on {{business}}" << "Dorrin on Plumora";
        // A name may start with a letter, a digit or an underscore, and a hyphen may only follow.
        // Text that does not form a name is left as it stands, while a well-formed unknown name is
        // replaced by nothing.
        QTest::newRow("hyphen, digit and underscore") << "{{a-b}}{{2nd}}{{_x}}" << "AB2X";
        QTest::newRow("hyphen cannot start a name") << "{{-x}}" << "{{-x}}";
        QTest::newRow("spaces keep it literal") << "{{ user }}" << "{{ user }}";
        QTest::newRow("unknown name becomes empty") << "[{{unknown}}]" << "[]";
        QTest::newRow("null value becomes empty") << "[{{nothing}}]" << "[]";
        // Filling is a single pass: the value of "nested" is itself a placeholder and must come
        // out untouched.
        QTest::newRow("inserted braces are not expanded") << "{{nested}}" << "{{user}}";
        QTest::newRow("single braces stay") << "{user} {{user}" << "{user} {{user}";
        // The innermost pairs form the placeholder, so one brace on each side is left over as
        // plain text.
        QTest::newRow("extra outer braces") << "{{{user}}}" << "{Dorrin}";
        QTest::newRow("same name twice") << "{{user}}/{{user}}" << "Dorrin/Dorrin";
        QTest::newRow("empty name") << "{{}}" << "{{}}";
    }

    void fillTemplate()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const TemplateVariables variables{{"user", "Dorrin"},      {"business", "Plumora"}, {"a-b", "AB"},
                                          {"2nd", "2"},           {"_x", "X"},             {"nothing", QString()},
                                          {"nested", "{{user}}"}};
        QCOMPARE(kelvo::fillTemplate(text, variables), expected);
    }

    void extractPlan_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("title");
        // A null and an empty text would look alike in a QString column, so an absent task is
        // written as a marker.
        QTest::addColumn<QString>("researcher"); // "<null>" for null
        QTest::addColumn<QString>("strategist");
        QTest::addColumn<QString>("builder");
        QTest::addColumn<QString>("deliverable");
        QTest::addColumn<QString>("reviewer");

        // Must stay equal to the brief in extractPlan(), because the fallback rows expect it back.
        // It is shorter than fifty characters, so it also appears uncut as the title.
        const QString brief = "Write the spring newsletter for Plumora";
        const QString defaultReview = "Check that the deliverable meets the brief completely.";
        QTest::newRow("prose around one object")
            << "Sure! Here it is:\n```json\n{\"title\":\" Spring \",\"researcher\":\"dig\",\"strategist\":null,"
               "\"builder\":\"  write it \",\"reviewer\":\"check\",\"deliverable\":\"email\"}\n```\nGood luck."
            << true << "Spring" << "dig" << "<null>" << "write it" << "email" << "check";
        QTest::newRow("defaults for missing members")
            << "{\"builder\":\"write\"}" << true << brief << "<null>" << "<null>" << "write" << "markdown document"
            << defaultReview;
        QTest::newRow("number and empty text count as missing")
            << "{\"title\":42,\"researcher\":\"\",\"strategist\":\"  \",\"builder\":\"write\",\"reviewer\":false}"
            << true << brief << "<null>" << "<null>" << "write" << "markdown document" << defaultReview;
        // Each object alone would be valid. Taken from the first opening to the last closing
        // brace, the text is not JSON, so the whole plan falls back and neither builder is used.
        QTest::newRow("two objects do not parse")
            << "{\"builder\":\"a\"} and {\"builder\":\"b\"}" << false << brief << "<null>" << "<null>" << brief
            << "markdown document" << defaultReview;
        // Without a builder the other members are dropped too: the title becomes the brief and the
        // researcher is null, although the reply gave both.
        QTest::newRow("no builder") << "{\"title\":\"T\",\"researcher\":\"r\"}" << false << brief << "<null>"
                                    << "<null>" << brief << "markdown document" << defaultReview;
        QTest::newRow("builder not a text") << "{\"builder\":{\"task\":\"x\"}}" << false << brief << "<null>"
                                            << "<null>" << brief << "markdown document" << defaultReview;
        QTest::newRow("no braces") << "I could not plan this." << false << brief << "<null>" << "<null>" << brief
                                   << "markdown document" << defaultReview;
        QTest::newRow("closing brace first") << "} oops {" << false << brief << "<null>" << "<null>" << brief
                                             << "markdown document" << defaultReview;
        QTest::newRow("empty reply") << "" << false << brief << "<null>" << "<null>" << brief << "markdown document"
                                     << defaultReview;
    }

    void extractPlan()
    {
        QFETCH(QString, reply);
        const QString brief = "Write the spring newsletter for Plumora";
        const PlanReading reading = kelvo::extractPlan(reply, brief);
        const auto shown = [](const std::optional<QString> &task) { return task.value_or("<null>"); };
        QTEST(reading.usable, "usable");
        QTEST(reading.plan.title, "title");
        QTEST(shown(reading.plan.researcher), "researcher");
        QTEST(shown(reading.plan.strategist), "strategist");
        QTEST(reading.plan.builder, "builder");
        QTEST(reading.plan.deliverable, "deliverable");
        QTEST(reading.plan.reviewer, "reviewer");
        // The summary has no column; it is checked only for the fallback, where it must be empty.
        if (!reading.usable)
            QCOMPARE(reading.plan.summary, QString());
    }

    void fallbackTitleIsTheBriefsFirstFiftyCharacters()
    {
        // 45 letters leave room for five of the six emoji. Counting UTF-16 units instead would
        // stop at 50 units, in the middle of the third emoji. Only the title is cut; the builder
        // gets the full brief.
        const QString brief = QString(45, u'a') + QStringLiteral("🙂🙂🙂🙂🙂🙂") + QString(69, u'b'); // 120 characters
        const PlanReading reading = kelvo::extractPlan(QStringLiteral("no plan"), brief);
        QCOMPARE(reading.plan.title, QString(45, u'a') + QStringLiteral("🙂🙂🙂🙂🙂"));
        QCOMPARE(reading.plan.builder, brief);
    }

    void extractFinalDeliverable_data()
    {
        QTest::addColumn<QString>("review");
        QTest::addColumn<QString>("expected");
        QTest::newRow("below the heading") << "- fixed\n\n## Final deliverable\n\n# Doc\ntext\n" << "# Doc\ntext";
        // The space after the hashes is optional, and trailing blanks and a Windows line end still
        // belong to the heading line.
        QTest::newRow("any case, spacing") << "x\n##final DELIVERABLE  \r\nBody" << "Body";
        QTest::newRow("first heading wins") << "## Final deliverable\nA\n## Final deliverable\nB"
                                            << "A\n## Final deliverable\nB";
        QTest::newRow("three hashes do not count") << "### Final deliverable\nBody" << "### Final deliverable\nBody";
        QTest::newRow("more words on the line do not count") << "## Final deliverable v2\nBody"
                                                             << "## Final deliverable v2\nBody";
        QTest::newRow("no heading: the whole review") << "Just the text" << "Just the text";
        // A heading with nothing below it gives an empty result, unlike a missing heading, which
        // gives back the whole review.
        QTest::newRow("heading as the last line") << "notes\n## Final deliverable" << "";
        QTest::newRow("heading then only blanks") << "notes\n## Final deliverable\n  \n" << "";
    }

    void extractFinalDeliverable()
    {
        QFETCH(QString, review);
        QTEST(kelvo::extractFinalDeliverable(review), "expected");
    }
};

QTEST_GUILESS_MAIN(TestMissionText)
#include "tst_missiontext.moc"
