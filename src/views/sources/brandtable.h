#pragma once

#include <QString>
#include <QStringList>

namespace kelvo {

/// How a catalog integration looks on its tile and where it is filed.
struct Brand {
    QString colour;
    QString letter;
    QString category;

    friend bool operator==(const Brand &, const Brand &) = default;
};

/// The brands of the integrations the catalog is known to offer, the categories of the
/// drop-down and the featured integrations that lead the grid.
namespace brands {

/// "Payments", "Productivity", "Dev & Infra", "Analytics", "Design", "CRM", "AI", "Overig".
const QStringList &categories();
/// The known brand of a catalog name; a name nobody filed gets the accent colour, its
/// first character upper-cased and the category "Overig".
Brand brandOf(const QString &name);
/// 1-based position in the featured list, or 99 for a name that is not featured.
int featuredRank(const QString &name);

inline const QString kFallbackColour = QStringLiteral("#7FE3B6");
inline const QString kOtherCategory = QStringLiteral("Overig");
constexpr int kUnranked = 99;

} // namespace brands

} // namespace kelvo
