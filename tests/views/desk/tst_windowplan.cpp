// Where each window of a specialist's set opens, for the default and the smallest window.
#include "roster.h"
#include "windowplan.h"

#include <QTest>

using namespace kelvo;

namespace {

// For built-in ids only: the iterator is dereferenced without looking at the end, so the
// user-created specialist has its own helper.
Specialist builtin(const QString &id)
{
    return *std::find_if(Roster::builtins().begin(), Roster::builtins().end(),
                         [&id](const Specialist &s) { return s.id == id; });
}

// The final true is what marks this specialist as user-created; the test at the end of the class
// changes the id and relies on this value staying as it is.
Specialist custom()
{
    return Specialist{QStringLiteral("agency-scout"), QStringLiteral("Agency Scout"), 150, std::nullopt,
                      QStringLiteral("Finds agencies."), false, true};
}

// Returns a copy of the first window with that key, or nothing when the set has none. Callers must
// test the result before using it.
std::optional<WindowPlacement> windowOf(const Specialist &s, QSizeF size, const QString &key)
{
    for (const WindowPlacement &w : WindowPlan::forSpecialist(s, size)) {
        if (w.key == key)
            return w;
    }
    return std::nullopt;
}

const QSizeF kDefault{1280, 820};
// Small enough that several windows reach their minimum size here, which the default size does not
// show.
const QSizeF kSmallest{980, 640};

} // namespace

class TestWindowPlan : public QObject {
    Q_OBJECT

private slots:
    void rightColumn_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("xr");
        // The column takes 31% of the width and leaves a margin of 26 on the right: 1280 × 0.31 =
        // 396.8, and 1280 − 396.8 − 26 = 857.2.
        QTest::newRow("default") << 1280.0 << 396.8 << 857.2;
        QTest::newRow("smallest") << 980.0 << 303.8 << 650.2;
        // 31% of 2000 would be 620, so the cap of 470 applies, and the left edge follows from the
        // capped width: 2000 − 470 − 26 = 1504.
        QTest::newRow("wide: capped at 470") << 2000.0 << 470.0 << 1504.0;
    }
    void rightColumn()
    {
        QFETCH(double, w);
        QFETCH(double, r);
        QFETCH(double, xr);
        QCOMPARE(WindowPlan::rightWidth(w), r);
        QCOMPARE(WindowPlan::rightX(w), xr);
    }

    void windows_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QRectF>("rect"); // height −1: as tall as the content
        QTest::addColumn<QString>("entrance");
        QTest::addColumn<int>("delay");

        // Lets each line below give its rectangle in braces and its texts as plain literals; the
        // conversion to the column types has to happen here, since QTest checks the type of every
        // value streamed into a row.
        const auto row = [](const char *name, const char *id, QSizeF size, const char *key, QRectF rect,
                            const char *entrance, int delay) {
            QTest::newRow(name) << QString::fromLatin1(id) << size << QString::fromLatin1(key) << rect
                                << QString::fromLatin1(entrance) << delay;
        };
        row("finance overview", "financien", kDefault, "overview", {96, 108, 620, -1}, "top", 0);
        row("finance revenue", "financien", kDefault, "revenue", {857.2, 108, 396.8, -1}, "right", 120);
        // Windows that reach down end 92 above the bottom edge: 820 − 92 = 728, so a top of 480
        // leaves 248. The work window follows the same sum: 728 − 438 = 290.
        row("finance chat", "financien", kDefault, "chat", {96, 480, 430, 248}, "left", 60);
        row("finance work", "financien", kDefault, "work", {857.2, 438, 396.8, 290}, "right", 200);
        // The width shrinks with the window: 96 + 496.2 = 592.2, which is 58 left of the right
        // column at 650.2. At the default size the same sum would give 703.2, but the width stays
        // at 620.
        row("finance overview small", "financien", kSmallest, "overview", {96, 108, 496.2, -1}, "top", 0);
        // At a height of 640 only 640 − 92 − 480 = 68 would be left, so the minimum of 240 takes
        // over. The work window would get 110 and is held at 220.
        row("finance chat small: floor", "financien", kSmallest, "chat", {96, 480, 430, 240}, "left", 60);
        row("finance work small: floor", "financien", kSmallest, "work", {650.2, 438, 303.8, 220}, "right", 200);

        row("plumora status", "ops-plumora", kDefault, "status", {96, 108, 320, 620}, "left", 0);
        // The middle column begins 18 after the status window, 96 + 320 + 18 = 434, and ends 34
        // before the right column: 857.2 − 34 − 434 = 389.2.
        row("plumora systems", "ops-plumora", kDefault, "systems", {434, 108, 389.2, 300}, "top", 100);
        row("plumora chat", "ops-plumora", kDefault, "chat", {434, 428, 389.2, 300}, "top", 160);
        row("plumora today", "ops-plumora", kDefault, "today", {857.2, 108, 396.8, 620}, "right", 220);
        // The same sum gives 650.2 − 34 − 434 = 182.2 here, so the minimum width of 380 applies
        // instead.
        row("plumora systems small: floor", "ops-plumora", kSmallest, "systems", {434, 108, 380, 300}, "top", 100);
        row("plumora chat small: floor", "ops-plumora", kSmallest, "chat", {434, 428, 380, 220}, "top", 160);

        row("quessa ops", "ops-quessa", kDefault, "ops", {120, 130, 620, -1}, "top", 0);
        row("quessa chat", "ops-quessa", kDefault, "chat", {794, 130, 460, 520}, "right", 140);
        row("quessa ops small: floor", "ops-quessa", kSmallest, "ops", {110, 130, 620, -1}, "top", 0);
        // The chat keeps its width of 460 and stays 26 from the right edge: 980 − 26 − 460 = 494,
        // against 794 at the default width. Its height drops from 520 to 380.
        row("quessa chat small", "ops-quessa", kSmallest, "chat", {494, 130, 460, 380}, "right", 140);

        row("communications chat", "communicatie", kDefault, "chat", {96, 108, 400, 620}, "left", 0);
        row("communications mailroom", "communicatie", kDefault, "mailroom", {514, 108, 380, 620}, "top", 100);
        row("communications calendar", "communicatie", kDefault, "calendar", {894, 108, 360, -1}, "right", 180);
        row("communications actions", "communicatie", kDefault, "actions", {894, 400, 360, -1}, "right", 240);
        // The fixed width of 360 moves the left edge to 980 − 26 − 360 = 594. The top also rises
        // from 400 to 300 in the lower window.
        row("communications actions small", "communicatie", kSmallest, "actions", {594, 300, 360, -1}, "right", 240);

        row("chief team", "chief-of-staff", kDefault, "team", {96, 108, 340, 620}, "left", 0);
        row("chief matters", "chief-of-staff", kDefault, "matters", {454, 108, 400, -1}, "top", 100);
        row("chief chat", "chief-of-staff", kDefault, "chat", {814, 108, 440, 620}, "right", 180);
        // No minimum is reached here: 640 − 92 − 108 = 440 is the height, and 980 − 26 − 440 = 514
        // is the left edge.
        row("chief chat small", "chief-of-staff", kSmallest, "chat", {514, 108, 440, 440}, "right", 180);

        row("briefing chat", "ochtendbriefing", kDefault, "chat", {96, 108, 420, 620}, "left", 0);
        row("briefing latest", "ochtendbriefing", kDefault, "briefing", {534, 108, 400, 620}, "top", 100);
        row("briefing status", "ochtendbriefing", kDefault, "status", {894, 108, 360, -1}, "right", 160);
        row("briefing actions", "ochtendbriefing", kDefault, "actions", {894, 470, 360, -1}, "right", 220);
        row("briefing actions small", "ochtendbriefing", kSmallest, "actions", {594, 340, 360, -1}, "right", 220);

        row("custom mission", "custom", kDefault, "mission", {96, 108, 560, -1}, "top", 0);
        row("custom activity", "custom", kDefault, "activity", {857.2, 108, 396.8, -1}, "right", 120);
        row("custom chat", "custom", kDefault, "chat", {96, 470, 560, 258}, "left", 80);
        row("custom mission small", "custom", kSmallest, "mission", {96, 108, 496.2, -1}, "top", 0);
        // The chat shares its left edge and width with the mission above it. Its height would be
        // 640 − 92 − 470 = 78, so the minimum of 230 applies; at the default size the sum gives
        // 258.
        row("custom chat small: floor", "custom", kSmallest, "chat", {96, 470, 496.2, 230}, "left", 80);
    }
    void windows()
    {
        QFETCH(QString, id);
        QFETCH(QSizeF, size);
        QFETCH(QString, key);
        QFETCH(QRectF, rect);
        QFETCH(QString, entrance);
        QFETCH(int, delay);
        // "custom" is only a marker in the table and not an id in the roster, so it must not reach
        // builtin().
        const Specialist s = id == QLatin1String("custom") ? custom() : builtin(id);
        const auto w = windowOf(s, size, key);
        // Has to come before the comparisons: it ends the test on an unknown key, and without it
        // the next line would dereference an empty optional.
        QVERIFY(w);
        QCOMPARE(w->x, rect.x());
        QCOMPARE(w->y, rect.y());
        QCOMPARE(w->width, rect.width());
        // A height of −1 is compared as an ordinary number, which is how a window sized by its
        // content is told apart from one with a fixed height.
        QCOMPARE(w->height, rect.height());
        QCOMPARE(w->entrance, entrance);
        QCOMPARE(w->delayMs, delay);
    }

    void setsAndTitles_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QStringList>("titles");
        // The list is compared as a whole, so each row pins which windows a specialist has, how
        // many, and their order.
        QTest::newRow("financien") << "financien"
                                   << QStringList{"Finance \u00B7 overview", "Revenue sources", "Chat \u00B7 Finance",
                                                  "Work \u00B7 Finance"};
        // The display name contains the separator itself, so the chat title holds two dots;
        // splitting a title at the dot would not give the name back.
        QTest::newRow("ops-quessa") << "ops-quessa" << QStringList{"Ops \u00B7 Quessa", "Chat \u00B7 Ops \u00B7 Quessa"};
        QTest::newRow("communicatie") << "communicatie"
                                      << QStringList{"Chat \u00B7 Communications", "Mailroom", "Calendar", "Actions"};
        QTest::newRow("custom") << "custom"
                                << QStringList{"Agency Scout \u00B7 mission", "Activity", "Chat \u00B7 Agency Scout"};
    }
    void setsAndTitles()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, titles);
        const Specialist s = id == QLatin1String("custom") ? custom() : builtin(id);
        QStringList got;
        for (const WindowPlacement &w : WindowPlan::forSpecialist(s, kDefault))
            got.append(w.title);
        QCOMPARE(got, titles);
    }

    // A user-created specialist whose id happens to be a built-in one still gets the
    // windows of a user-created specialist.
    void customFlagDecides()
    {
        Specialist s = custom();
        s.id = QStringLiteral("financien");
        // The first window of the built-in financien is "overview", so "mission" here shows that
        // the id was not used to pick the set.
        QCOMPARE(WindowPlan::forSpecialist(s, kDefault).first().key, QStringLiteral("mission"));
    }
};

// Only geometry and titles are computed, so a core application is enough and no window opens
// during the tests.
QTEST_GUILESS_MAIN(TestWindowPlan)
#include "tst_windowplan.moc"
