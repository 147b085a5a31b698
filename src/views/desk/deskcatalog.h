#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo {

/// A ready-made request under a button of a specialist's windows.
struct QuickAction {
    QString label;
    QString detail;  ///< the small line under the label
    QString request; ///< empty: opens the add-source form instead of asking anything
};

/// The fixed texts of the built-in specialists: quick actions, about lines and card tags.
/// A user-created specialist has none of them; its windows bring their own.
namespace deskcatalog {

[[nodiscard]] QList<QuickAction> quickActions(const QString &id);
/// The three requests of a user-created specialist's mission window, addressed to it.
[[nodiscard]] QList<QuickAction> customActions(const QString &name);
/// Each line without its "· " prefix.
[[nodiscard]] QStringList aboutLines(const QString &id);
[[nodiscard]] QStringList cardTags(const QString &id);
/// What every message to a specialist begins with.
[[nodiscard]] QString addressTo(const QString &name);

} // namespace deskcatalog

} // namespace kelvo
