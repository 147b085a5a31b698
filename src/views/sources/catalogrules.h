#pragma once

#include "records.h"

#include <QCollator>
#include <QList>
#include <QString>

namespace kelvo {

/// What the Sources grid is narrowed to: the tab, the search text and the category.
struct SourcesQuery {
    bool connectedTab = false;
    QString search;
    QString category = QStringLiteral("All");

    [[nodiscard]] bool allCategories() const { return category == QLatin1String("All"); }
};

/// The rules of the Sources grid: which tiles show, in what order, and the texts that
/// depend on them.
namespace catalogrules {

/// Whether a catalog entry passes the tab, then the search text (which, when present,
/// overrides the category), then the category.
bool passes(const CatalogEntry &entry, const SourcesQuery &query);
/// Installed first, then by featured rank, then by name in the collator's order; entries
/// equal on all three keep their order.
QList<CatalogEntry> ordered(QList<CatalogEntry> entries, const QCollator &collator = QCollator());
/// The entries that pass, in catalog order.
QList<CatalogEntry> visible(const QList<CatalogEntry> &entries, const SourcesQuery &query,
                            const QCollator &collator = QCollator());

/// Custom sources show only under "All", when their name contains the search text.
bool customSourceShown(const SourceRecord &source, const SourcesQuery &query);
/// The Telegram tile shows only under "All", when the search text occurs within "telegram".
bool telegramShown(const SourcesQuery &query);

/// Installed catalog entries, plus the custom sources, plus the Telegram channel.
int connectedCount(const QList<CatalogEntry> &catalog, qsizetype customSources);
QString connectedTabLabel(int count);
/// The line under a loaded catalog.
QString countLine(qsizetype entries, const QString &assistantName);
QString customSourceTooltip(const QString &type);

// The notices of the actions.
QString failed(const QString &message);
QString tested(const QString &id, const QString &detail);
QString loginStarted(const QString &name);
QString disconnected(const QString &name);
QString keyMissing(const QString &key, const QString &name);
QString connecting(const QString &name);
QString connected(const CatalogEntry &entry);

} // namespace catalogrules

} // namespace kelvo
