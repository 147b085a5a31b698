#pragma once

#include <QString>

#include <optional>

namespace kelvo {

/// A euro amount as shown next to the business figures: "€1,235", "€99.50", "-€5.00";
/// "—" when absent. Below 100 two decimals, from 100 whole euros, halves away from zero.
QString formatEuro(std::optional<double> amount);

/// A weekly change in percent: "▲ 12.346%", "▼ 7.5%"; empty when absent.
QString formatChange(std::optional<double> percent);

} // namespace kelvo
