// The Sources view against the development Bridge: catalog loading, the install flow with
// its prompts, the actions on tiles and the custom-source sheet.
#include "dialoghost.h"
#include "framestate.h"
#include "settingsrig.h"
#include "snapshotrefresher.h"
#include "sourcesheet.h"
#include "sourcesview.h"
#include "statusline.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;
using devbridge::Fault;
using testsupport::waitUntil;

namespace {

// Used for the Bridge in init() and for the settings from pointed(), so the two agree.
const QString kKey = QStringLiteral("sources-key");

// What the application root builds for the Sources view.
struct Rig : testsupport::SettingsRig {
    // Members are built in the order written: the refresher takes the status line, and the view
    // takes the refresher, the frame and the dialogs. The view must therefore stay last, which
    // also makes it the first to be destroyed.
    StatusLine status;
    SnapshotRefresher refresher{bridge, settings, status};
    FrameState frame{true, {}, {}};
    DialogHost dialogs;
    SourcesView view{SourcesView::Services{bridge, settings, refresher, frame, &dialogs}};

    Rig(QNetworkAccessManager &network, const Settings &initial) : SettingsRig(network, initial) {}

    // Keeps the order of the tiles, so comparing the list checks the layout of the grid as well as
    // what is in it.
    QStringList keys() const
    {
        QStringList list;
        for (const QVariant &t : view.tiles())
            list.append(t.toMap().value("key").toString());
        return list;
    }
    // Gives an empty map for an unknown key, and toBool() on a missing value is false. A check
    // such as !connected therefore also passes when the tile itself is absent, so pair it with a
    // check that needs the tile.
    QVariantMap tile(const QString &key) const
    {
        for (const QVariant &t : view.tiles()) {
            if (t.toMap().value("key") == key)
                return t.toMap();
        }
        return {};
    }
    // Opens the view and waits for its catalog load.
    bool open()
    {
        // The spy must exist before the view opens, or a signal sent early would be missed. Each
        // call makes a new spy and so waits for a new load.
        QSignalSpy loaded(&view, &SourcesView::catalogLoaded);
        frame.toggleView("sources");
        return waitUntil([&] { return loaded.size() == 1; });
    }
    // Loads the snapshot, which is where the custom sources come from. Tests that deal just with
    // catalog entries leave this out and call open() alone.
    bool refresh()
    {
        QCoro::waitFor(refresher.refreshSnapshot(true));
        return refresher.hasSnapshot();
    }
};

// Only what a test asks for is checked: an empty expectation is not compared.
struct PromptSeen {
    QString title;
    QString body;
    QString placeholder;
};

} // namespace

// Each test builds its own Rig as a local and calls the view or the sheet directly, with no QML.
// Calls that reach the Bridge return before its answer is in, so a test waits for a state it can
// see, such as a notice or an empty installing(), and then reads the tiles or the requests the
// Bridge has recorded.
class TestSourcesView : public QObject {
    Q_OBJECT

    std::unique_ptr<devbridge::DevBridge> m_bridge;
    // Outlives the Rigs, which are locals of the tests and borrow it.
    QNetworkAccessManager m_network;

    // Reads the running Bridge, so it can be called between init() and cleanup() and not outside
    // them.
    Settings pointed() const { return testsupport::pointedAt(*m_bridge, kKey); }
    int requestsTo(const QString &path) const { return testsupport::requestsTo(*m_bridge, path); }
    // Later requests overwrite earlier ones, so the last match is returned. With no match the
    // result is an empty object, which still differs from a body that was sent as {"keys":{}}.
    QJsonObject lastBodyTo(const QString &path) const
    {
        QJsonObject body;
        for (const auto &r : m_bridge->requests()) {
            if (r.path == path)
                body = QJsonDocument::fromJson(r.body).object();
        }
        return body;
    }

    // Waits for the prompt, checks it and answers it with text (nothing = cancel).
    static PromptSeen answerPrompt(DialogHost &dialogs, std::optional<QString> text)
    {
        // When no prompt comes, the marker title makes the caller's comparison fail with a
        // readable text.
        if (!waitUntil([&] { return dialogs.shown(); }))
            return {"<no prompt>", {}, {}};
        // Copied before the answer is given, because accepting one prompt may bring up the next in
        // the same DialogHost.
        const PromptSeen seen{dialogs.title(), dialogs.body(), dialogs.placeholder()};
        // No value and an empty value are different cases: the first presses cancel, the second
        // accepts the dialog with empty text.
        if (text) {
            dialogs.setText(*text);
            dialogs.accept();
        } else {
            dialogs.cancel();
        }
        return seen;
    }

private slots:
    // Each test gets a Bridge with the demo data as it starts.
    void init()
    {
        // Port 0 lets the system choose a free port, so pointed() is used after start() has
        // succeeded.
        m_bridge = std::make_unique<devbridge::DevBridge>(devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}});
        QVERIFY2(m_bridge->start(), qPrintable(m_bridge->errorString()));
    }
    void cleanup() { m_bridge.reset(); }

    void openingLoadsTheCatalogAndLaysOutTheGrid()
    {
        Rig rig(m_network, pointed());
        QVERIFY(rig.refresh());
        // The snapshot alone does not load the catalog. The view counts as loading from the start,
        // before it has ever been opened.
        QVERIFY(rig.view.catalogLoading());
        QVERIFY(rig.open());

        // Custom sources, the Telegram tile, then the catalog: installed first, then by
        // featured rank, then by name.
        QCOMPARE(rig.keys(), (QStringList{"plumora-crm", "quessa-db", "telegram", "stripe", "sentry", "github", "gmail",
                                          "notion", "linear", "figma", "cloudflare", "todoist", "airtable",
                                          "hugging_face", "slack"}));
        QVERIFY(!rig.view.catalogLoading());
        // The count covers the catalog alone: of the 15 tiles above, two are custom sources and
        // one is Telegram, which leaves 12.
        QVERIFY(rig.view.countLine().startsWith("12 integrations \u00B7 "));
        QVERIFY(rig.view.countLine().endsWith(" to Kelvo."));
        // Counts the two custom sources, Telegram and the four installed entries (stripe, sentry,
        // github and gmail): 2 + 1 + 4 = 7.
        QCOMPARE(rig.view.connectedTabLabel(), QStringLiteral("CONNECTED (7)"));

        const QVariantMap db = rig.tile("quessa-db");
        QCOMPARE(db.value("letter").toString(), QStringLiteral("Q"));
        QCOMPARE(db.value("colour").toString(), QStringLiteral("#7FE3B6"));
        QCOMPARE(db.value("tooltip").toString(), QStringLiteral("Database \u00B7 read-only role"));
        // A custom source counts as connected and can be tested and removed.
        QVERIFY(db.value("connected").toBool() && db.value("canTest").toBool() && db.value("canRemove").toBool());
        const QVariantMap slack = rig.tile("slack");
        QCOMPARE(slack.value("colour").toString(), QStringLiteral("#7FE3B6")); // not in the brand table
        QVERIFY(!slack.value("connected").toBool() && slack.value("canConnect").toBool());
        QCOMPARE(slack.value("connectLabel").toString(), QStringLiteral("CONNECT"));
        const QVariantMap stripe = rig.tile("stripe");
        QCOMPARE(stripe.value("colour").toString(), QStringLiteral("#635BFF"));
        QVERIFY(stripe.value("connected").toBool() && stripe.value("canRemove").toBool());
        // An installed entry offers no connect action, and stripe has no sign-in either.
        QVERIFY(!stripe.value("canLogin").toBool() && !stripe.value("canConnect").toBool());

        // The connected tab keeps the custom sources and Telegram beside the installed entries.
        rig.view.setTab("connected");
        QCOMPARE(rig.keys(),
                 (QStringList{"plumora-crm", "quessa-db", "telegram", "stripe", "sentry", "github", "gmail"}));

        // The view keeps its state when it closes and opens again.
        rig.view.setSearch("tele");
        // Closed with the connected tab and the search "tele" both set. After reopening, the two
        // together leave the Telegram tile alone.
        rig.view.close();
        QVERIFY(rig.frame.openView().isEmpty());
        QVERIFY(rig.open());
        QCOMPARE(rig.view.tab(), QStringLiteral("connected"));
        QCOMPARE(rig.keys(), QStringList{"telegram"});
    }

    void failedLoadShowsLoadingButKeepsOtherTiles()
    {
        // Set before the view opens, so the first read of the catalog already fails. The snapshot
        // is not affected and still brings the custom sources.
        m_bridge->setFault("GET", "/mcp", Fault{500, 0, R"({"detail":"Core down"})"});
        Rig rig(m_network, pointed());
        QVERIFY(rig.refresh());
        // open() succeeds here too, because catalogLoaded is sent at the end of a load whether or
        // not it worked.
        QVERIFY(rig.open());
        // After a failed load the view goes on showing itself as loading, with no count line and
        // no notice. The detail from the Bridge does not reach the user.
        QVERIFY(rig.view.catalogLoading());
        QVERIFY(rig.view.countLine().isEmpty());
        QVERIFY(rig.frame.notice().isEmpty());
        QCOMPARE(rig.keys(), (QStringList{"plumora-crm", "quessa-db", "telegram"}));
        // With no catalog entries, the two custom sources and Telegram remain: 2 + 1 = 3.
        QCOMPARE(rig.view.connectedTabLabel(), QStringLiteral("CONNECTED (3)"));
    }

    // cloudflare needs two keys: one prompt each, in order; the keys go out trimmed; every
    // other install waits until this one is over.
    void installAsksForEachKeyThenConnects()
    {
        Rig rig(m_network, pointed());
        QVERIFY(rig.open());
        rig.view.connectTile("cloudflare");

        // The blanks around the key are there on purpose: the request checked further down must
        // carry "cf-token-1" without them.
        const PromptSeen first = answerPrompt(rig.dialogs, "  cf-token-1 ");
        QCOMPARE(first.title, QStringLiteral("Connect cloudflare"));
        QCOMPARE(first.body, QStringLiteral("cloudflare needs a value for CLOUDFLARE_API_TOKEN."));
        QCOMPARE(first.placeholder, QStringLiteral("CLOUDFLARE_API_TOKEN"));
        QCOMPARE(rig.dialogs.confirmLabel(), QStringLiteral("Connect"));
        const PromptSeen second = answerPrompt(rig.dialogs, "acct-9");
        QCOMPARE(second.placeholder, QStringLiteral("CLOUDFLARE_ACCOUNT_ID"));

        // The install is under way: every CONNECT is disabled, this one reads "…".
        QCOMPARE(rig.view.installing(), QStringLiteral("cloudflare"));
        // Read without waiting: accepting the last prompt sets the notice and installing() before
        // it returns.
        QCOMPARE(rig.frame.notice(), QStringLiteral("Connecting cloudflare\u2026"));
        QCOMPARE(rig.tile("cloudflare").value("connectLabel").toString(), QStringLiteral("\u2026"));
        // The other tiles are disabled but keep their label. The ellipsis is for the entry being
        // installed.
        QVERIFY(!rig.tile("linear").value("connectEnabled").toBool());
        QCOMPARE(rig.tile("linear").value("connectLabel").toString(), QStringLiteral("CONNECT"));
        // These calls go past the disabled buttons, so the view itself has to refuse them. Neither
        // may open a prompt, and the count of requests for linear below must stay at 0.
        rig.view.connectTile("linear");
        rig.view.connectTile("cloudflare");
        QVERIFY(!rig.dialogs.shown());

        QVERIFY(waitUntil([&] { return rig.view.installing().isEmpty(); }));
        QCOMPARE(rig.frame.notice(), QStringLiteral("\u2713 cloudflare connected \u2014 the Core is restarting briefly"));
        // Compared as JSON objects, so the order of the keys in the text does not matter.
        QCOMPARE(lastBodyTo("/mcp/cloudflare/install"),
                 QJsonDocument::fromJson(R"({"keys":{"CLOUDFLARE_API_TOKEN":"cf-token-1","CLOUDFLARE_ACCOUNT_ID":"acct-9"}})")
                     .object());
        QCOMPARE(requestsTo("/mcp/linear/install"), 0);
        // The other tiles are free again as soon as the install has ended, before the catalog has
        // been read again.
        QVERIFY(rig.tile("linear").value("connectEnabled").toBool());

        // The catalog is read again once the Core has restarted.
        QSignalSpy loaded(&rig.view, &SourcesView::catalogLoaded);
        // The spy is made right after the install has ended, with no event loop running in
        // between, so the reload that follows is the one signal it counts.
        QVERIFY(waitUntil([&] { return loaded.size() == 1; }));
        QVERIFY(rig.tile("cloudflare").value("connected").toBool());
    }

    void missingKeySendsNothing_data()
    {
        // The column holds an optional so that a row can tell a cancelled prompt from an accepted
        // one. Blanks are accepted by the dialog but trimmed to nothing, and must end the same way
        // as a cancel.
        QTest::addColumn<std::optional<QString>>("second");
        QTest::newRow("cancelled") << std::optional<QString>();
        QTest::newRow("only blanks") << std::optional<QString>("   ");
    }
    void missingKeySendsNothing()
    {
        QFETCH(std::optional<QString>, second);
        Rig rig(m_network, pointed());
        QVERIFY(rig.open());
        rig.view.connectTile("cloudflare");
        // The first key is good, so the flow stops at the second. What was already typed must not
        // be sent on its own.
        answerPrompt(rig.dialogs, "cf-token-1");
        answerPrompt(rig.dialogs, second);
        QCOMPARE(rig.frame.notice(), QStringLiteral("\u2717 CLOUDFLARE_ACCOUNT_ID is required for cloudflare"));
        // A stopped install must leave no entry marked as installing, or the other tiles would
        // stay disabled.
        QVERIFY(rig.view.installing().isEmpty());
        QVERIFY(rig.tile("linear").value("connectEnabled").toBool());
        QCOMPARE(requestsTo("/mcp/cloudflare/install"), 0);
    }

    void entryWithoutKeysInstallsAtOnce()
    {
        Rig rig(m_network, pointed());
        QVERIFY(rig.open());
        rig.view.connectTile("notion");
        QVERIFY(!rig.dialogs.shown());
        // With no keys to ask for, the install starts inside connectTile() itself, so this holds
        // without a wait.
        QCOMPARE(rig.view.installing(), QStringLiteral("notion"));
        QVERIFY(waitUntil([&] { return rig.view.installing().isEmpty(); }));
        QCOMPARE(rig.frame.notice(), QStringLiteral("\u2713 notion connected \u2014 the Core is restarting briefly \u00B7 "
                                                    "browser sign-in follows on first use (or click Sign in)"));
        // The body still carries an empty "keys" object. Since lastBodyTo() gives {} when nothing
        // was sent, this also shows that a request went out.
        QCOMPARE(lastBodyTo("/mcp/notion/install"), QJsonDocument::fromJson(R"({"keys":{}})").object());
    }

    void failedInstallShowsTheBridgesDetail()
    {
        Rig rig(m_network, pointed());
        QVERIFY(rig.open());
        rig.view.connectTile("slack");
        answerPrompt(rig.dialogs, "xoxb-1");
        // Waits for the end of the install and not for a notice, because starting it already puts
        // up a "Connecting" notice.
        QVERIFY(waitUntil([&] { return rig.view.installing().isEmpty(); }));
        // Checks the start of the text alone and prints the whole notice when it differs.
        QVERIFY2(rig.frame.notice().startsWith("\u2717 slack rejected the token"), qPrintable(rig.frame.notice()));
        QVERIFY(!rig.tile("slack").value("connected").toBool());
    }

    void disconnectingAnEntryAsksFirst()
    {
        Rig rig(m_network, pointed());
        QVERIFY(rig.open());
        rig.view.disconnectTile("stripe");
        // The question is up as soon as disconnectTile() returns, so no wait is needed.
        QVERIFY(rig.dialogs.shown());
        QCOMPARE(rig.dialogs.title(), QStringLiteral("Disconnect stripe?"));
        QCOMPARE(rig.dialogs.body(), QStringLiteral("The Core restarts briefly."));
        QCOMPARE(rig.dialogs.confirmLabel(), QStringLiteral("Disconnect"));
        QVERIFY(rig.dialogs.danger());
        rig.dialogs.accept();
        // The Rig is new and its notice starts empty, so the first text to appear is the outcome.
        QVERIFY(waitUntil([&] { return !rig.frame.notice().isEmpty(); }));
        QCOMPARE(rig.frame.notice(), QStringLiteral("\u2713 stripe disconnected \u2014 the Core restarts briefly"));
        QSignalSpy loaded(&rig.view, &SourcesView::catalogLoaded);
        // The notice comes before the reload. The tile keeps its old state until the catalog has
        // been read again, so the last check has to wait for this signal.
        QVERIFY(waitUntil([&] { return loaded.size() == 1; }));
        QVERIFY(!rig.tile("stripe").value("connected").toBool());
    }

    void loginAndTestReportTheirOutcome_data()
    {
        // Each row names the action, the tile's key and the notice expected. A "%1" in the notice
        // stands for a part that is not compared.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("notice");
        QTest::newRow("login") << "login" << "notion" << "Browser opened for notion sign-in";
        QTest::newRow("login refused") << "login" << "stripe" << "\u2717 Login failed (400)";
        QTest::newRow("test database")
            << "test" << "quessa-db" << "\u2713 quessa-db: OK \u2014 %1 tables readable with the read-only role kelvo_ro_quessa_db";
        // A key the Bridge does not know is still sent, and its refusal becomes the notice.
        QTest::newRow("test gone") << "test" << "nope" << "\u2717 unknown source";
    }
    void loginAndTestReportTheirOutcome()
    {
        QFETCH(QString, action);
        QFETCH(QString, key);
        QFETCH(QString, notice);
        Rig rig(m_network, pointed());
        // Neither the snapshot nor the catalog is loaded here: both actions work from the key
        // alone.
        if (action == "login")
            rig.view.loginTile(key);
        else
            rig.view.testTile(key);
        QVERIFY(waitUntil([&] { return !rig.frame.notice().isEmpty(); }));
        // The number of tables is the Bridge's to say.
        const QString shown = rig.frame.notice();
        if (notice.contains("%1")) {
            const QStringList parts = notice.split("%1");
            QVERIFY2(shown.startsWith(parts.first()) && shown.endsWith(parts.last()), qPrintable(shown));
        } else {
            QCOMPARE(shown, notice);
        }
    }

    void removingACustomSourceAsksThenRefreshes()
    {
        Rig rig(m_network, pointed());
        QVERIFY(rig.refresh());
        rig.view.removeTile("quessa-db");
        // The title uses the source's name and not its key, which is why the snapshot had to be
        // loaded first.
        QCOMPARE(rig.dialogs.title(), QStringLiteral("Disconnect 'Quessa database'?"));
        QVERIFY(rig.dialogs.body().isEmpty());
        QVERIFY(rig.dialogs.danger());
        QCOMPARE(rig.dialogs.confirmLabel(), QStringLiteral("Disconnect"));
        rig.dialogs.accept();
        // The tile goes once the removal is done and the sources have been refreshed. That is the
        // sign of success, as no notice is shown.
        QVERIFY(waitUntil([&] { return !rig.keys().contains("quessa-db"); }));
        QVERIFY(rig.keys().contains("plumora-crm"));
        QVERIFY(rig.frame.notice().isEmpty());
    }

    void telegramTileOpensTheInboxOnTelegram()
    {
        Rig rig(m_network, pointed());
        rig.frame.toggleView("sources");
        // The spy comes before the call, because openTelegram() switches the view and requests the
        // channel before it returns.
        QSignalSpy requested(&rig.frame, &FrameState::inboxChannelRequested);
        rig.view.openTelegram();
        QCOMPARE(rig.frame.openView(), QStringLiteral("inbox"));
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.first().first().toString(), QStringLiteral("telegram"));
    }

    void sheetLowerCasesTheIdAndNeedsOne()
    {
        Rig rig(m_network, pointed());
        SourceSheet &sheet = *rig.view.sheet();
        QCOMPARE(sheet.type(), QStringLiteral("db"));
        sheet.setName("Quessa");
        sheet.setAdminUrl("postgresql://admin:pw@db:5432/q");
        // A name and an admin URL are not enough without an id. submit() checks this for itself,
        // so the direct call below must not make the sheet busy.
        QVERIFY(!sheet.canSubmit());
        sheet.submit();
        QVERIFY(!sheet.busy());
        sheet.setSourceId("Quessa_DB");
        QCOMPARE(sheet.sourceId(), QStringLiteral("quessa_db"));
        QVERIFY(sheet.canSubmit());
        QCOMPARE(sheet.submitLabel(), QStringLiteral("Add & test"));

        // Typing an upper-case letter over the same id still tells the field to show it lowered.
        QSignalSpy changed(&sheet, &SourceSheet::formChanged);
        // The id is "quessa_db" before and after, so a setter that signals just on a changed value
        // would give 0 here. The field would then go on showing the capitals that were typed.
        sheet.setSourceId("QUESSA_DB");
        QCOMPARE(changed.size(), 1);
        QCOMPARE(sheet.sourceId(), QStringLiteral("quessa_db"));

        rig.view.openSheet();
        QVERIFY(rig.frame.addSourceOpen());
    }

    void addingASourceClearsItsSecretsAndShowsTheTile()
    {
        Rig rig(m_network, pointed());
        QVERIFY(rig.refresh());
        SourceSheet &sheet = *rig.view.sheet();
        sheet.setName("Shop");
        sheet.setSourceId("shop-db");
        sheet.setAdminUrl("postgresql://admin:pw@db:5432/shop");
        // The base URL and the header belong to the other type of source. They are filled in to
        // show that the request carries the whole form and that a success clears them as well.
        sheet.setBaseUrl("https://api.shop.example");
        sheet.setHeaderName("X-Key");
        sheet.setHeaderValue("hv-secret");
        sheet.setAccount("tessel");

        sheet.submit();
        // The sheet turns busy before submit() returns, and canSubmit() is false while it lasts,
        // so a second press cannot send the form twice.
        QVERIFY(sheet.busy());
        QVERIFY(!sheet.canSubmit());
        QCOMPARE(sheet.submitLabel(), QStringLiteral("Working\u2026"));
        QVERIFY(waitUntil([&] { return !sheet.busy(); }));

        // The id keeps its hyphen, while the role name carries an underscore in its place: shop-db
        // gives kelvo_ro_shop_db.
        QCOMPARE(sheet.message(), QStringLiteral("\u2713 shop-db: Connected: Shop through the read-only role kelvo_ro_shop_db"));
        // The whole form went out, business empty.
        const QJsonObject sent{{"type", "db"},
                               {"id", "shop-db"},
                               {"name", "Shop"},
                               {"business", ""},
                               {"admin_url", "postgresql://admin:pw@db:5432/shop"},
                               {"base_url", "https://api.shop.example"},
                               {"header_name", "X-Key"},
                               {"header_value", "hv-secret"},
                               {"account", "tessel"}};
        QCOMPARE(lastBodyTo("/sources"), sent);
        // Cleared on success: what identifies this source, its two URLs and the header's value.
        // The admin URL and the header value are the ones that hold secrets.
        for (const QString &gone : {sheet.sourceId(), sheet.name(), sheet.adminUrl(), sheet.baseUrl(), sheet.headerValue()})
            QVERIFY(gone.isEmpty());
        QCOMPARE(sheet.type(), QStringLiteral("db"));
        // The type, the header's name and the account stay for the next source.
        QCOMPARE(sheet.headerName(), QStringLiteral("X-Key"));
        QCOMPARE(sheet.account(), QStringLiteral("tessel"));
        // The new tile comes with a later refresh, not with the answer to the request, so it needs
        // a wait of its own.
        QVERIFY(waitUntil([&] { return rig.keys().contains("shop-db"); }));
    }

    void failedAddKeepsTheWholeForm()
    {
        Rig rig(m_network, pointed());
        SourceSheet &sheet = *rig.view.sheet();
        sheet.setType("api");
        sheet.setName("Shop");
        sheet.setSourceId("shop");
        sheet.setAdminUrl("postgresql://admin:pw@db:5432/shop");
        // The .invalid ending is reserved and never resolves, so the address cannot belong to a
        // real host.
        sheet.setBaseUrl("https://shop.invalid/v1");
        sheet.setHeaderValue("hv-secret");
        sheet.submit();
        QVERIFY(waitUntil([&] { return !sheet.busy(); }));
        QCOMPARE(sheet.message(), QStringLiteral("\u2717 Could not reach shop.invalid: connection timed out after 10 s"));
        // After a failure the secrets stay as well, so the user can correct one field and submit
        // again without retyping the rest.
        QCOMPARE(sheet.sourceId(), QStringLiteral("shop"));
        QCOMPARE(sheet.name(), QStringLiteral("Shop"));
        QCOMPARE(sheet.adminUrl(), QStringLiteral("postgresql://admin:pw@db:5432/shop"));
        QCOMPARE(sheet.baseUrl(), QStringLiteral("https://shop.invalid/v1"));
        QCOMPARE(sheet.headerValue(), QStringLiteral("hv-secret"));
        // The sheet is no longer busy and the id is still there, which is what allows the next
        // try.
        QVERIFY(sheet.canSubmit());
    }
};

// Needs no GUI application, because these tests call the C++ objects directly and open no window.
QTEST_GUILESS_MAIN(TestSourcesView)
#include "tst_sourcesview.moc"
