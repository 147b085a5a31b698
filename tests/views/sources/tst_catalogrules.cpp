// The rules of the Sources grid, read against small catalogs.
#include "brandtable.h"
#include "catalogrules.h"

#include <QTest>

using namespace kelvo;

namespace {

// Small hand-made catalogs go through the brand lookup, the filter, the sort, the tile rules and
// the text builders, and the results are compared with fixed values. No Bridge, network or window
// is involved, so a failure points at the rule itself. Functions ending in _data fill the rows
// that the test of the same name fetches one at a time. Entries made by this helper count as not
// installed unless told otherwise; the filter and the connected count share kCatalog, while the
// ordering tests build their own lists.
CatalogEntry entry(const QString &name, bool installed = false, const QString &description = {},
                   const QString &auth = {})
{
    CatalogEntry e;
    e.name = name;
    e.installed = installed;
    e.description = description;
    e.auth = auth;
    return e;
}

QStringList namesOf(const QList<CatalogEntry> &entries)
{
    // The order is kept, so comparing names also checks the sorting.
    QStringList names;
    for (const CatalogEntry &e : entries)
        names.append(e.name);
    return names;
}

// Listed out of display order on purpose of the sort checks: stripe is the one installed entry,
// zapier has no row in the brand table, and miro carries a capitalised word for the case-blind
// search.
const QList<CatalogEntry> kCatalog{
    entry("figma", false, "Design files, comments and exports"),
    entry("stripe", true, "Payments, payouts, refunds and subscriptions"),
    entry("zapier", false, "Automations between apps"),
    entry("miro", false, "Whiteboards and STRATEGY boards"),
    entry("linear", false, "Issues, cycles and roadmaps"),
};

} // namespace

class TestCatalogRules : public QObject {
    Q_OBJECT

private slots:
    void brands_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Brand>("brand");
        // A brand is compared as colour, sign and category together.
        QTest::newRow("featured") << "stripe" << Brand{"#635BFF", "S", "Payments"};
        QTest::newRow("glyph") << "vercel" << Brand{"#9aa3b2", "\u25B2", "Dev & Infra"};
        QTest::newRow("square glyph") << "square" << Brand{"#8b94a5", "\u25A2", "Payments"};
        QTest::newRow("underscore name") << "hugging_face" << Brand{"#F0A93B", "H", "AI"};
        QTest::newRow("last row") << "microsoft-learn" << Brand{"#00A4EF", "M", "AI"};
        // A name without a row gets the fallback colour, its first letter in upper case and the
        // category "Overig": "zapier" becomes "Z".
        QTest::newRow("unknown") << "zapier" << Brand{"#7FE3B6", "Z", "Overig"};
        QTest::newRow("unknown, upper-cased letter kept") << "Ünite" << Brand{"#7FE3B6", "Ü", "Overig"};
        // The sign would be "S" either way; the colour and the category show that "Stripe" did not
        // find the row of "stripe".
        QTest::newRow("names are exact") << "Stripe" << Brand{"#7FE3B6", "S", "Overig"};
    }
    void brands()
    {
        QFETCH(QString, name);
        QFETCH(Brand, brand);
        QCOMPARE(brands::brandOf(name), brand);
    }

    void categoriesAndRanks()
    {
        // The order of the list is part of the check, with the fallback category "Overig" at the
        // end.
        QCOMPARE(brands::categories(), (QStringList{"Payments", "Productivity", "Dev & Infra", "Analytics", "Design",
                                                    "CRM", "AI", "Overig"}));
        QCOMPARE(brands::featuredRank("stripe"), 1);
        QCOMPARE(brands::featuredRank("airtable"), 15);
        // 99 is the rank of a name that is not featured, which puts it behind ranks such as 1 and
        // 15.
        QCOMPARE(brands::featuredRank("asana"), 99);
    }

    void filter_data()
    {
        QTest::addColumn<bool>("connectedTab");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("shown"); // in catalog order

        // The result comes back sorted, not as kCatalog lists it: stripe leads because it is
        // installed, and linear stands before figma against the alphabet, so rank counts before
        // name.
        QTest::newRow("everything") << false << "" << "All" << QStringList{"stripe", "linear", "figma", "miro", "zapier"};
        QTest::newRow("connected tab") << true << "" << "All" << QStringList{"stripe"};
        QTest::newRow("category") << false << "" << "Design" << QStringList{"figma", "miro"};
        QTest::newRow("unknown names are Overig") << false << "" << "Overig" << QStringList{"zapier"};
        // The search overrides the category: "str" finds stripe (Payments) under Design.
        QTest::newRow("search ignores category") << false << "str" << "Design" << QStringList{"stripe", "miro"};
        QTest::newRow("search is case-blind") << false << "STRAT" << "All" << QStringList{"miro"};
        // The match runs across the join of name and description: "stripe" followed by a space and
        // "Payments" contains "stripe pay".
        QTest::newRow("search spans name and description") << false << "stripe pay" << "All" << QStringList{"stripe"};
        // The search does not override the tab: figma mentions design but is not installed, and
        // stripe is installed but does not mention it.
        QTest::newRow("search inside connected tab") << true << "design" << "All" << QStringList{};
        QTest::newRow("nothing matches") << false << "xyz" << "All" << QStringList{};
    }
    void filter()
    {
        QFETCH(bool, connectedTab);
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(QStringList, shown);
        const SourcesQuery query{connectedTab, search, category};
        // The collator is fixed to English so that the order does not depend on the locale of the
        // machine.
        QCOMPARE(namesOf(catalogrules::visible(kCatalog, query, QCollator(QLocale(QLocale::English)))), shown);
    }

    void order()
    {
        // Among those not installed, stripe (rank 1) comes before airtable (rank 15) against the
        // alphabet; asana has rank 99 and follows.
        const QList<CatalogEntry> catalog{entry("asana"), entry("airtable"), entry("Zeta"), entry("stripe"),
                                          entry("beta"), entry("zapier", true), entry("notion", true)};
        // Installed first (notion is featured, zapier is not), then by rank, then by name
        // as the locale sorts it (beta before Zeta, where code points would not).
        QCOMPARE(namesOf(catalogrules::ordered(catalog, QCollator(QLocale(QLocale::English)))),
                 (QStringList{"notion", "zapier", "stripe", "airtable", "asana", "beta", "Zeta"}));
    }

    void orderIsStable()
    {
        // The three entries tie on installed state, rank and name, so their descriptions are the
        // one way to tell whether the sort kept their order.
        const QList<CatalogEntry> catalog{entry("gitlab", false, "first"), entry("gitlab", false, "second"),
                                          entry("gitlab", false, "third")};
        const QList<CatalogEntry> sorted = catalogrules::ordered(catalog);
        // With first and third in place, second can only be in the middle.
        QCOMPARE(sorted.at(0).description, QStringLiteral("first"));
        QCOMPARE(sorted.at(2).description, QStringLiteral("third"));
    }

    void telegramTile_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no search") << "" << "All" << true;
        QTest::newRow("prefix") << "tele" << "All" << true;
        QTest::newRow("upper case") << "TELE" << "All" << true;
        QTest::newRow("inside the word") << "gram" << "All" << true;
        QTest::newRow("the word") << "telegram" << "All" << true;
        // The search must be contained in the word, not the other way round, so a longer text
        // hides the tile.
        QTest::newRow("longer than the word") << "telegram bot" << "All" << false;
        QTest::newRow("other word") << "stripe" << "All" << false;
        // An empty search matches, so it is the category that hides the tile here.
        QTest::newRow("a category") << "" << "Design" << false;
    }
    void telegramTile()
    {
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(bool, shown);
        QCOMPARE(catalogrules::telegramShown(SourcesQuery{false, search, category}), shown);
    }

    void customSourceTile_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no search") << "" << "All" << true;
        // "DATA" is found in "Quessa database" once case is ignored.
        QTest::newRow("part of the name, any case") << "DATA" << "All" << true;
        QTest::newRow("not in the name") << "stripe" << "All" << false;
        QTest::newRow("a category") << "" << "Payments" << false;
    }
    void customSourceTile()
    {
        QFETCH(QString, search);
        QFETCH(QString, category);
        QFETCH(bool, shown);
        // The name is the one field set, so a match cannot come from anywhere else.
        SourceRecord source;
        source.name = "Quessa database";
        QCOMPARE(catalogrules::customSourceShown(source, SourcesQuery{true, search, category}), shown);
    }

    void connectedCount()
    {
        // stripe is installed; two custom sources; the Telegram channel always counts.
        QCOMPARE(catalogrules::connectedCount(kCatalog, 2), 4);
        // Nothing installed and no custom sources still gives 0 + 0 + 1 = 1.
        QCOMPARE(catalogrules::connectedCount({}, 0), 1);
        QCOMPARE(catalogrules::connectedTabLabel(4), QStringLiteral("CONNECTED (4)"));
    }

    // The texts are built here, while the rows are filled; the test function merely compares two
    // strings.
    void texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("count line") << catalogrules::countLine(12, "Kelvo")
                                    << "12 integrations \u00B7 official MCP servers, approved by Vesk \u00B7 missing an "
                                       "app? Say \u201Cconnect <name>\u201D to Kelvo.";
        QTest::newRow("tooltip db") << catalogrules::customSourceTooltip("db") << "Database \u00B7 read-only role";
        QTest::newRow("tooltip google") << catalogrules::customSourceTooltip("google")
                                        << "Google account \u00B7 sends after approval";
        // "ftp" stands for a kind without a text of its own, which falls back to the Website/API
        // line.
        QTest::newRow("tooltip other") << catalogrules::customSourceTooltip("ftp") << "Website/API \u00B7 read-only";
        QTest::newRow("tested") << catalogrules::tested("quessa-db", "OK") << "\u2713 quessa-db: OK";
        QTest::newRow("failed") << catalogrules::failed("Install failed (500)") << "\u2717 Install failed (500)";
        QTest::newRow("login") << catalogrules::loginStarted("notion") << "Browser opened for notion sign-in";
        QTest::newRow("disconnected") << catalogrules::disconnected("stripe")
                                      << "\u2713 stripe disconnected \u2014 the Core restarts briefly";
        QTest::newRow("key missing") << catalogrules::keyMissing("CLOUDFLARE_ACCOUNT_ID", "cloudflare")
                                     << "\u2717 CLOUDFLARE_ACCOUNT_ID is required for cloudflare";
        QTest::newRow("connecting") << catalogrules::connecting("linear") << "Connecting linear\u2026";
        QTest::newRow("connected") << catalogrules::connected(entry("linear"))
                                   << "\u2713 linear connected \u2014 the Core is restarting briefly";
        // The auth value "oauth" adds the sentence about signing in; the row above, without an
        // auth value, ends after the restart notice.
        QTest::newRow("connected, oauth")
            << catalogrules::connected(entry("notion", false, {}, "oauth"))
            << "\u2713 notion connected \u2014 the Core is restarting briefly \u00B7 browser sign-in follows on first "
               "use (or click Sign in)";
    }
    void texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }
};

// These rules need no window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCatalogRules)
#include "tst_catalogrules.moc"
