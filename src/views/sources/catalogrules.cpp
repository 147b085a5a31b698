/*
 * Decides which tiles the Sources grid shows and in what order, and words its labels and notices.
 * Nothing here keeps state: entries and query arrive as arguments, and brand data comes from the
 * brand table. Catalog entries are filtered first and only the survivors sorted, while custom
 * sources and Telegram have tests of their own that do not look at the connected tab.
 */
#include "catalogrules.h"

#include "brandtable.h"

#include <algorithm>

namespace kelvo::catalogrules {

namespace {

const QString kTelegram = QStringLiteral("telegram");

} // namespace

bool passes(const CatalogEntry &entry, const SourcesQuery &query)
{
    // Comes before the search, so that searching on the connected tab still finds installed
    // entries only.
    if (query.connectedTab && !entry.installed)
        return false;
    if (!query.search.isEmpty()) {
        // The space keeps a match from running straight from the name into the description: for
        // "craft" and "docs", "ftdo" finds nothing.
        const QString haystack = (entry.name + u' ' + entry.description).toLower();
        return haystack.contains(query.search.toLower());
    }
    // An entry missing from the brand table passes here only under "Overig".
    if (!query.allCategories())
        return brands::brandOf(entry.name).category == query.category;
    return true;
}

QList<CatalogEntry> ordered(QList<CatalogEntry> entries, const QCollator &collator)
{
    // Each step answers only when the two entries differ, which keeps this a valid strict
    // ordering. An installed "asana" leads an uninstalled "stripe", but when both are uninstalled
    // "stripe" wins with rank 1 against 99.
    std::stable_sort(entries.begin(), entries.end(), [&collator](const CatalogEntry &a, const CatalogEntry &b) {
        if (a.installed != b.installed)
            return a.installed;
        const int rankA = brands::featuredRank(a.name);
        const int rankB = brands::featuredRank(b.name);
        if (rankA != rankB)
            return rankA < rankB;
        return collator.compare(a.name, b.name) < 0;
    });
    return entries;
}

QList<CatalogEntry> visible(const QList<CatalogEntry> &entries, const SourcesQuery &query, const QCollator &collator)
{
    QList<CatalogEntry> shown;
    for (const CatalogEntry &entry : entries) {
        if (passes(entry, query))
            shown.append(entry);
    }
    return ordered(std::move(shown), collator);
}

bool customSourceShown(const SourceRecord &source, const SourcesQuery &query)
{
    // An empty search text is contained in every name, so it hides nothing.
    return query.allCategories() && source.name.contains(query.search, Qt::CaseInsensitive);
}

bool telegramShown(const SourcesQuery &query)
{
    // The test runs the other way round from the custom one: "gram" shows the tile, "telegram bot"
    // does not.
    return query.allCategories() && kTelegram.contains(query.search.toLower());
}

int connectedCount(const QList<CatalogEntry> &catalog, qsizetype customSources)
{
    const auto installed = std::count_if(catalog.begin(), catalog.end(), [](const CatalogEntry &e) { return e.installed; });
    // With 3 installed entries and 2 custom sources this gives 6; with nothing at all it still
    // gives 1.
    return int(installed + customSources + 1);
}

QString connectedTabLabel(int count)
{
    return QStringLiteral("CONNECTED (%1)").arg(count);
}

QString countLine(qsizetype entries, const QString &assistantName)
{
    return QString::number(entries)
           + QStringLiteral(" integrations \u00B7 official MCP servers, approved by Vesk \u00B7 missing an app? Say "
                            "\u201Cconnect <name>\u201D to ")
           + assistantName + u'.';
}

QString customSourceTooltip(const QString &type)
{
    if (type == QLatin1String("db"))
        return QStringLiteral("Database \u00B7 read-only role");
    if (type == QLatin1String("google"))
        return QStringLiteral("Google account \u00B7 sends after approval");
    // Every type other than the two above ends up here, an empty one included.
    return QStringLiteral("Website/API \u00B7 read-only");
}

QString failed(const QString &message)
{
    return QStringLiteral("\u2717 ") + message;
}

QString tested(const QString &id, const QString &detail)
{
    return QStringLiteral("\u2713 ") + id + QStringLiteral(": ") + detail;
}

QString loginStarted(const QString &name)
{
    return QStringLiteral("Browser opened for ") + name + QStringLiteral(" sign-in");
}

QString disconnected(const QString &name)
{
    return QStringLiteral("\u2713 ") + name + QStringLiteral(" disconnected \u2014 the Core restarts briefly");
}

QString keyMissing(const QString &key, const QString &name)
{
    return QStringLiteral("\u2717 ") + key + QStringLiteral(" is required for ") + name;
}

QString connecting(const QString &name)
{
    return QStringLiteral("Connecting ") + name + QStringLiteral("\u2026");
}

QString connected(const CatalogEntry &entry)
{
    QString text = QStringLiteral("\u2713 ") + entry.name + QStringLiteral(" connected \u2014 the Core is restarting briefly");
    // Installing does not sign the user in, so entries that use OAuth get told about the remaining
    // step.
    if (entry.usesOAuth())
        text += QStringLiteral(" \u00B7 browser sign-in follows on first use (or click Sign in)");
    return text;
}

} // namespace kelvo::catalogrules
