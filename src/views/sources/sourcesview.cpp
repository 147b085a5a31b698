/*
 * Backs the Sources screen: it holds the filter, the last catalog and the name being installed,
 * and builds the tile records from these and the snapshot each time they are read. Changes to any
 * of those sources are announced through tilesChanged, after which the screen reads the whole list
 * again. The actions are coroutines that ask the user where needed, call the Bridge and then
 * update the notice or the data. The view may be destroyed while one is suspended, so a QPointer
 * taken beforehand is checked before any member is used again.
 */
#include "sourcesview.h"

#include "bridgeclient.h"
#include "brandtable.h"
#include "dialoghost.h"
#include "framestate.h"
#include "settingscontroller.h"
#include "snapshotrefresher.h"
#include "sourcesheet.h"

#include <QPointer>

namespace kelvo {

namespace {

const QString kSources = QStringLiteral("sources");

// Every record carries the full set of keys, with all actions off, so callers only switch on what
// applies to their kind of tile.
QVariantMap tile(const QString &kind, const QString &key, const QString &name, const QString &colour,
                 const QString &letter, bool connected, const QString &tooltip)
{
    return {{QStringLiteral("kind"), kind},       {QStringLiteral("key"), key},
            {QStringLiteral("name"), name},       {QStringLiteral("colour"), colour},
            {QStringLiteral("letter"), letter},   {QStringLiteral("connected"), connected},
            {QStringLiteral("tooltip"), tooltip}, {QStringLiteral("canTest"), false},
            {QStringLiteral("canRemove"), false}, {QStringLiteral("canLogin"), false},
            {QStringLiteral("canConnect"), false}, {QStringLiteral("connectLabel"), QString()},
            {QStringLiteral("connectEnabled"), false}};
}

} // namespace

// The sheet reports an added source through this callback; the forced refresh then brings the new
// tile in by way of snapshotChanged.
SourcesView::SourcesView(Services services, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_sheet(new SourceSheet(services.bridge, [this] { m_services.refresher.refresh(true); }, this))
{
    // Starting a running timer restarts it, so two changes within 1500 ms cause a single reload,
    // timed from the later one.
    m_reload.setSingleShot(true);
    m_reload.setInterval(kReloadDelayMs);
    connect(&m_reload, &QTimer::timeout, this, [this] { reloadCatalog(); });

    // The signal also fires when another view opens, hence the comparison. Without an API key no
    // catalog is requested.
    connect(&m_services.frame, &FrameState::openViewChanged, this, [this] {
        if (m_services.frame.openView() == kSources && !m_services.settings.apiKey().isEmpty())
            loadCatalog();
    });
    // Tiles and the connected count read the snapshot, while the count line and assistant line
    // read the assistant's name from the settings. All of them notify through tilesChanged.
    connect(&m_services.refresher, &SnapshotRefresher::snapshotChanged, this, &SourcesView::tilesChanged);
    connect(&m_services.settings, &SettingsController::recordChanged, this, &SourcesView::tilesChanged);
}

SourcesView::~SourcesView() = default;

void SourcesView::setTab(const QString &tab)
{
    // Any text other than "connected" selects the browse tab.
    const bool connected = tab == QLatin1String("connected");
    if (connected == m_query.connectedTab)
        return;
    m_query.connectedTab = connected;
    emit queryChanged();
    emit tilesChanged();
}

void SourcesView::setSearch(const QString &text)
{
    if (m_query.search == text)
        return;
    m_query.search = text;
    emit queryChanged();
    emit tilesChanged();
}

void SourcesView::setCategory(const QString &category)
{
    if (m_query.category == category)
        return;
    m_query.category = category;
    emit queryChanged();
    emit tilesChanged();
}

QVariantList SourcesView::categoryOptions()
{
    // This value must stay equal to the text SourcesQuery::allCategories compares with; the label
    // is for display only.
    QVariantList options{QVariantMap{{QStringLiteral("value"), QStringLiteral("All")},
                                     {QStringLiteral("label"), QStringLiteral("ALL CATEGORIES")}}};
    // The value keeps the table's spelling because the filter compares it exactly: "Dev & Infra"
    // is stored, "DEV & INFRA" is shown.
    for (const QString &name : brands::categories())
        options.append(QVariantMap{{QStringLiteral("value"), name}, {QStringLiteral("label"), name.toUpper()}});
    return options;
}

QList<SourceRecord> SourcesView::customSources() const
{
    const auto &snapshot = m_services.refresher.snapshot();
    // Before the first snapshot there is nothing to read, which counts as no custom sources.
    return snapshot ? snapshot->sources() : QList<SourceRecord>();
}

QString SourcesView::connectedTabLabel() const
{
    // Counts the whole catalog, not the filtered tiles, so typing in the search field leaves the
    // number alone.
    return catalogrules::connectedTabLabel(catalogrules::connectedCount(m_catalog, customSources().size()));
}

QVariantList SourcesView::tiles() const
{
    QVariantList list;
    for (const SourceRecord &source : customSources()) {
        if (!catalogrules::customSourceShown(source, m_query))
            continue;
        // The key of a custom tile is its id, which testing and removing expect; catalog tiles use
        // the name as key.
        QVariantMap t = tile(QStringLiteral("custom"), source.id, source.name, brands::kFallbackColour,
                             source.name.left(1).toUpper(), true, catalogrules::customSourceTooltip(source.type));
        t[QStringLiteral("canTest")] = true;
        t[QStringLiteral("canRemove")] = true;
        list.append(t);
    }
    if (catalogrules::telegramShown(m_query)) {
        list.append(tile(QStringLiteral("telegram"), QStringLiteral("telegram"), QStringLiteral("Telegram"),
                         QStringLiteral("#2AABEE"), QStringLiteral("T"), true,
                         QStringLiteral("Briefing and approvals on your phone \u2014 click to open the Telegram channel.")));
    }
    for (const CatalogEntry &entry : catalogrules::visible(m_catalog, m_query)) {
        const Brand brand = brands::brandOf(entry.name);
        QVariantMap t = tile(QStringLiteral("catalog"), entry.name, entry.name, brand.colour, brand.letter,
                             entry.installed, entry.description);
        if (entry.installed) {
            t[QStringLiteral("canLogin")] = entry.usesOAuth();
            t[QStringLiteral("canRemove")] = true;
        } else {
            t[QStringLiteral("canConnect")] = true;
            // While "stripe" is being installed its own tile shows the ellipsis, and the connect
            // buttons of all uninstalled tiles are disabled, since only one install may run.
            t[QStringLiteral("connectLabel")] = m_installing == entry.name ? QStringLiteral("\u2026") : QStringLiteral("CONNECT");
            t[QStringLiteral("connectEnabled")] = m_installing.isEmpty();
        }
        list.append(t);
    }
    return list;
}

QString SourcesView::countLine() const
{
    return m_catalog.isEmpty() ? QString() : catalogrules::countLine(m_catalog.size(), m_services.settings.assistantName());
}

QString SourcesView::assistantLine() const
{
    return m_services.settings.assistantName() + QStringLiteral(" reads freely, and never sends anything without your approval.");
}

void SourcesView::setCatalog(QList<CatalogEntry> catalog)
{
    m_catalog = std::move(catalog);
    emit tilesChanged();
    emit catalogLoaded();
}

void SourcesView::setInstalling(const QString &name)
{
    if (m_installing == name)
        return;
    m_installing = name;
    // The label and enabled state of the connect buttons derive from this name, so the tiles have
    // to be read again.
    emit tilesChanged();
}

void SourcesView::setNotice(const QString &text)
{
    m_services.frame.setNotice(text);
}

// Returns a copy, so a coroutine can keep its entry across a suspension even if a reload replaces
// the catalog meanwhile.
std::optional<CatalogEntry> SourcesView::entryNamed(const QString &name) const
{
    for (const CatalogEntry &entry : m_catalog) {
        if (entry.name == name)
            return entry;
    }
    return std::nullopt;
}

QCoro::Task<> SourcesView::loadCatalog()
{
    const QPointer<SourcesView> alive(this);
    Result<QList<CatalogEntry>> loaded = co_await m_services.bridge.fetchCatalog();
    // A cancelled request leaves the present catalog standing; only a real failure empties it
    // below.
    if (!alive || loaded.isCancelled())
        co_return;
    setCatalog(loaded.ok() ? std::move(loaded).value() : QList<CatalogEntry>());
}

QCoro::Task<> SourcesView::reloadCatalog()
{
    const QPointer<SourcesView> alive(this);
    Result<QList<CatalogEntry>> loaded = co_await m_services.bridge.fetchCatalog();
    // The Core may still be restarting when the timer fires, so a failed read keeps the tiles on
    // screen instead of clearing them.
    if (!alive || !loaded.ok())
        co_return;
    setCatalog(std::move(loaded).value());
}

// The name is taken by value because the coroutine outlives the call that started it; a reference
// could dangle after the first suspension. The other actions do the same.
QCoro::Task<> SourcesView::connectEntry(QString name)
{
    const std::optional<CatalogEntry> entry = entryNamed(name);
    if (!m_installing.isEmpty() || !entry || entry->installed)
        co_return;
    const QPointer<SourcesView> alive(this);

    // The values are secrets: they live in this map until the request is sent.
    QJsonObject keys;
    for (const QString &key : entry->needs) {
        PromptOptions prompt;
        prompt.body = name + QStringLiteral(" needs a value for ") + key + u'.';
        prompt.placeholder = key;
        prompt.confirmLabel = QStringLiteral("Connect");
        const std::optional<QString> value =
            co_await promptDialog(m_services.dialogs, QStringLiteral("Connect ") + name, std::move(prompt));
        if (!alive)
            co_return;
        // Dismissing one prompt abandons the whole install, and the values already entered go with
        // the coroutine.
        if (!value) {
            setNotice(catalogrules::keyMissing(key, name));
            co_return;
        }
        keys.insert(key, *value);
    }
    // Another install may have started while the prompts were open.
    if (!m_installing.isEmpty())
        co_return;

    // Nothing suspends between the check above and this line, so two flows that finish their
    // prompts together cannot both start installing.
    setInstalling(name);
    setNotice(catalogrules::connecting(name));
    const Result<> installed = co_await m_services.bridge.installIntegration(name, std::move(keys));
    if (!alive)
        co_return;
    if (installed.ok()) {
        setNotice(catalogrules::connected(*entry));
        m_reload.start();
    } else if (!installed.isCancelled()) {
        setNotice(catalogrules::failed(installed.message()));
    }
    // Reached after success, failure and cancellation alike. Skipping it on any of these would
    // leave every connect button disabled.
    setInstalling(QString());
}

QCoro::Task<> SourcesView::disconnectEntry(QString name)
{
    const QPointer<SourcesView> alive(this);
    ConfirmOptions options;
    options.body = QStringLiteral("The Core restarts briefly.");
    options.confirmLabel = QStringLiteral("Disconnect");
    options.danger = true;
    const bool confirmed = co_await confirmDialog(m_services.dialogs, QStringLiteral("Disconnect ") + name + u'?', options);
    // A declined dialog ends the flow without a notice, as nothing has changed.
    if (!alive || !confirmed)
        co_return;
    const Result<> removed = co_await m_services.bridge.removeIntegration(name);
    if (!alive)
        co_return;
    if (removed.ok()) {
        setNotice(catalogrules::disconnected(name));
        // The tile stays marked as installed until the delayed reload brings in the new catalog.
        m_reload.start();
    } else if (!removed.isCancelled()) {
        setNotice(catalogrules::failed(removed.message()));
    }
}

// Success means only that the sign-in has begun in the browser, so the catalog is not read again.
QCoro::Task<> SourcesView::loginEntry(QString name)
{
    const QPointer<SourcesView> alive(this);
    const Result<> started = co_await m_services.bridge.loginIntegration(name);
    if (!alive || started.isCancelled())
        co_return;
    setNotice(started.ok() ? catalogrules::loginStarted(name) : catalogrules::failed(started.message()));
}

QCoro::Task<> SourcesView::testSource(QString id)
{
    const QPointer<SourcesView> alive(this);
    const Result<QString> tested = co_await m_services.bridge.testSource(id);
    if (!alive || tested.isCancelled())
        co_return;
    setNotice(tested.ok() ? catalogrules::tested(id, tested.value()) : catalogrules::failed(tested.message()));
}

QCoro::Task<> SourcesView::removeSource(QString id)
{
    // The dialog shows the source's name and falls back to the id if the snapshot no longer lists
    // it. The request itself goes by id.
    QString name = id;
    for (const SourceRecord &source : customSources()) {
        if (source.id == id)
            name = source.name;
    }
    const QPointer<SourcesView> alive(this);
    ConfirmOptions options;
    options.confirmLabel = QStringLiteral("Disconnect");
    options.danger = true;
    const bool confirmed =
        co_await confirmDialog(m_services.dialogs, QStringLiteral("Disconnect '") + name + QStringLiteral("'?"), options);
    if (!alive || !confirmed)
        co_return;
    // A failure is not reported: the refresh shows whether the source is still there.
    co_await m_services.bridge.removeSource(id);
    if (!alive)
        co_return;
    // Custom sources come from the snapshot, not the catalog, so this refresh takes the place of
    // the reload timer.
    co_await m_services.refresher.refreshSnapshot(true);
}

void SourcesView::openTelegram()
{
    m_services.frame.openInbox(QStringLiteral("telegram"));
}

void SourcesView::openSheet()
{
    // Whether the sheet is open is kept by the frame; this view only owns the sheet's form.
    m_services.frame.setAddSourceOpen(true);
}

void SourcesView::close()
{
    // The call below is a toggle, so it must run only while Sources is the open view.
    if (m_services.frame.openView() == kSources)
        m_services.frame.toggleView(kSources);
}

} // namespace kelvo
