// The organisation on the team canvas: who gets a card, where, and what it says.
#include "roster.h"
#include "teamcanvas.h"
#include "teamlayout.h"

#include <QTest>

using namespace kelvo;

namespace {

// The custom specialists are appended after the built-in ones, so the tests can count on built-ins
// taking the first places. Each description has two sentences, which lets the card test see that
// only the first one reaches the card.
QList<Specialist> withCustom(int count)
{
    QList<SpecialistEntry> entries;
    for (int i = 0; i < count; ++i) {
        SpecialistEntry e;
        e.id = QStringLiteral("custom-%1").arg(i);
        e.name = QStringLiteral("Custom %1").arg(i);
        e.desc = QStringLiteral("Watches area %1 every day. Reports changes.").arg(i);
        entries.append(e);
    }
    return Roster::builtins() + Roster::fromEntries(entries);
}

// Keeps the order of layout.cards, so an index in the result also stands for the order in which
// the layout placed cards of that kind.
QList<TeamCard> cardsOf(const TeamLayout &layout, TeamCard::Kind kind)
{
    QList<TeamCard> out;
    for (const TeamCard &c : layout.cards) {
        if (c.kind == kind)
            out.append(c);
    }
    return out;
}

// The schedule is longer than the card's role line can hold, so these fixtures also exercise the
// cut. An empty nextRun stands for a job with no known next run.
Automation automation(const char *name, bool enabled, const char *nextRun = "")
{
    Automation a;
    a.id = QString::fromLatin1(name);
    a.name = QString::fromLatin1(name);
    a.schedule = QStringLiteral("30 8,14 * * 1-5 (weekdays)");
    a.enabled = enabled;
    a.nextRun = QString::fromLatin1(nextRun);
    return a;
}

} // namespace

class TestTeamLayout : public QObject {
    Q_OBJECT

private slots:
    void eightCustomSpecialistsFillTheSixSlots()
    {
        const TeamLayout layout = TeamLayout::build(withCustom(8), {}, {}, QStringLiteral("Kelvo"));
        const QList<TeamCard> team = cardsOf(layout, TeamCard::Kind::Specialist);
        QStringList ids;
        for (const TeamCard &c : team)
            ids.append(c.id);
        // The five built-ins take slots one to five and custom-0 takes the sixth; custom-1 to
        // custom-7 get no card at all.
        QCOMPARE(ids, (QStringList{"financien", "ops-plumora", "ops-quessa", "communicatie", "ochtendbriefing",
                                   "custom-0"}));
        for (qsizetype i = 0; i < team.size(); ++i)
            QCOMPARE(team.at(i).at, TeamLayout::slotPositions().at(i));
        // The number follows the cards drawn, not the roster: six slots plus the Chief of Staff
        // make 7, although eight custom specialists were passed in.
        QCOMPARE(cardsOf(layout, TeamCard::Kind::Assistant).first().footer, QStringLiteral("\u25CD 7 SPECIALISTS"));
        QCOMPARE(cardsOf(layout, TeamCard::Kind::Chief).size(), 1);
        // Only the user-created card can be removed.
        QCOMPARE(team.last().removable, true);
        QCOMPARE(team.first().removable, false);
    }

    void cardTexts_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("footer");
        // A long description is cut to its first 38 characters without an ellipsis, even in the
        // middle of a word, which is why the three built-in roles end in a lone "a".
        QTest::newRow("tags joined") << "financien" << "Revenue, MRR, goals, and comparisons a" << "PLM \u00B7 \u20AC";
        QTest::newRow("short description") << "ops-quessa" << "User growth, content, CCBill status, a" << "\u2014";
        QTest::newRow("one tag") << "ochtendbriefing" << "Every morning at 08:00: status, what a" << "ALL";
        // Here the cut comes from the full stop: the first sentence has 24 characters, under the
        // limit of 38, and the second sentence and the stop itself are dropped.
        QTest::newRow("user-created") << "custom-0" << "Watches area 0 every day" << "CUSTOM \u00B7 SKILL READY";
    }
    void cardTexts()
    {
        QFETCH(QString, id);
        QFETCH(QString, role);
        QFETCH(QString, footer);
        const TeamLayout layout = TeamLayout::build(withCustom(1), {}, {}, QStringLiteral("Kelvo"));
        const auto card = std::find_if(layout.cards.begin(), layout.cards.end(), [&id](const TeamCard &c) { return c.id == id; });
        QVERIFY(card != layout.cards.end());
        QCOMPARE(card->role, role);
        QCOMPARE(card->footer, footer);
        // No ids were passed as active, so every row expects IDLE whichever card it looks up.
        QCOMPARE(card->badge, QStringLiteral("IDLE"));
    }

    void activityLightsBadgesAndLines()
    {
        // Activity is passed as a list of ids. The assistant is not in it, yet its badge turns to
        // WORKING because others are active.
        const QStringList active{QStringLiteral("chief-of-staff"), QStringLiteral("ops-quessa")};
        const TeamLayout layout = TeamLayout::build(Roster::builtins(), {}, active, QStringLiteral("Vera"));
        const TeamCard lead = cardsOf(layout, TeamCard::Kind::Assistant).first();
        QCOMPARE(lead.name, QStringLiteral("Vera"));
        QCOMPARE(lead.badge, QStringLiteral("WORKING"));
        // Five built-in specialist cards plus the Chief of Staff give 6.
        QCOMPARE(lead.footer, QStringLiteral("\u25CD 6 SPECIALISTS"));
        QCOMPARE(cardsOf(layout, TeamCard::Kind::Chief).first().badge, QStringLiteral("WORKING"));

        // The first line joins the assistant and the Chief of Staff, then one per slot.
        QCOMPARE(layout.lines.size(), 1 + 5);
        QCOMPARE(layout.lines.at(0).points, (QList<QPointF>{{50, 25}, {50, 34}}));
        QVERIFY(layout.lines.at(0).on);
        // The third slot, at (55, 44), holds Ops · Quessa.
        QCOMPARE(layout.lines.at(3).points, (QList<QPointF>{{50, 44}, {50, 38}, {64, 38}, {64, 43}}));
        QVERIFY(layout.lines.at(3).on);
        QVERIFY(!layout.lines.at(1).on);

        const TeamLayout idle = TeamLayout::build(Roster::builtins(), {}, {}, QStringLiteral("Vera"));
        QCOMPARE(cardsOf(idle, TeamCard::Kind::Assistant).first().badge, QStringLiteral("IDLE"));
    }

    void automationCards()
    {
        // A fixed clock is handed to build() so the result does not depend on the day the test
        // runs; the next run falls on the same day and shows as a bare time.
        const QDateTime now(QDate(2026, 12, 15), QTime(10, 0));
        const QList<Automation> list{automation("A", true, "2026-12-15T14:30:00"), automation("B", false),
                                     automation("C", true), automation("D", true)};
        const TeamLayout layout = TeamLayout::build(Roster::builtins(), list, {}, QStringLiteral("Kelvo"), now);
        const QList<TeamCard> cards = cardsOf(layout, TeamCard::Kind::Automation);
        // Four automations go in and three cards come out: D is the one left without a card.
        QCOMPARE(cards.size(), 3);
        // The schedule is cut to 18 characters, which ends inside "(weekdays)".
        QCOMPARE(cards.at(0).role, QStringLiteral("automation \u00B7 30 8,14 * * 1-5 (w"));
        QCOMPARE(cards.at(0).badge, QStringLiteral("ON"));
        QCOMPARE(cards.at(0).footer, QStringLiteral("\u25F7 NEXT \u2014 14:30"));
        QCOMPARE(cards.at(1).badge, QStringLiteral("PAUSED"));
        QCOMPARE(cards.at(1).footer, QStringLiteral("\u25F7 NEXT \u2014 \u2014"));
        QCOMPARE(cards.at(2).at, QPointF(68, 88));
        // The connector for the third card starts 3 right of and 2 above the card's position at
        // (68, 88), then runs straight up. Automation lines come after those of the team, so the
        // last line belongs to the last card.
        QCOMPARE(layout.lines.last().points, (QList<QPointF>{{71, 86}, {71, 82}}));
    }

    void zoomSteps_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("to");
        QTest::newRow("in") << 1.0 << 1 << 1.1;
        QTest::newRow("out") << 1.0 << -1 << 0.9;
        QTest::newRow("no drift after many steps") << 0.7 << 1 << 0.8;
        // The zoom moves in steps of 0.1 between 0.6 and 1.4; a step beyond either end leaves the
        // value where it is instead of failing.
        QTest::newRow("ceiling") << 1.4 << 1 << 1.4;
        QTest::newRow("floor") << 0.6 << -1 << 0.6;
    }
    void zoomSteps()
    {
        QFETCH(double, from);
        QFETCH(int, direction);
        QFETCH(double, to);
        // Qt Test compares doubles with a small relative tolerance, so the result has to match to
        // about twelve digits and not bit for bit.
        QCOMPARE(TeamCanvas::steppedZoom(from, direction), to);
    }
};

// Runs on a QCoreApplication without a GUI, so these tests must stay with plain values and not
// create widgets. The include that follows brings in the meta-object code that a Q_OBJECT class
// inside a .cpp needs.
QTEST_GUILESS_MAIN(TestTeamLayout)
#include "tst_teamlayout.moc"
