/*
 * Turns optional numbers into display text for amounts and percentage changes. Both formatters
 * turn away absent and non-finite values, then pass the absolute value to one decimal rounding
 * routine and add sign, thousands commas and unit themselves. Rounding and grouping work on digit
 * text, so no binary arithmetic adds errors of its own.
 */
#include "formatters.h"

#include <charconv>
#include <cmath>
#include <string>

namespace kelvo {

namespace {

struct DecimalText {
    QString integerPart;  ///< at least "0"
    QString fractionPart; ///< exactly the requested number of digits
};

// Rounds a non-negative finite number to `fractionDigits` decimals, halves away from zero.
// The rounding works on the shortest decimal text that reads back as the same double, so
// 1.005 rounds to 1.01 as a person reading "1.005" expects.
DecimalText roundHalfAwayFromZero(double value, int fractionDigits)
{
    char buffer[64];
    // Scientific form gives one digit, an optional fraction and an exponent: 1.005 becomes
    // "1.005e+00". Infinity and NaN have no exponent, so callers must filter them out first.
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, ec == std::errc() ? end : buffer);
    const auto ePos = text.find('e');
    std::string digits;
    for (std::size_t i = 0; i < ePos; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    int pointPos = std::stoi(text.substr(ePos + 1)) + 1; // digits before the decimal point
    // 0.05 is "5e-02", so pointPos is -1: one zero goes in front, giving "05" with the point
    // before it.
    if (pointPos <= 0) {
        digits.insert(0, static_cast<std::size_t>(-pointPos), '0');
        pointPos = 0;
    }
    // Pads so that digits[keep], the digit that decides the rounding, exists: 5 with two decimals
    // becomes "5000".
    if (static_cast<int>(digits.size()) < pointPos + fractionDigits + 1)
        digits.resize(static_cast<std::size_t>(pointPos + fractionDigits + 1), '0');

    const std::size_t keep = static_cast<std::size_t>(pointPos + fractionDigits);
    const bool roundUp = digits[keep] >= '5';
    std::string kept = digits.substr(0, keep);
    // The carry runs through trailing nines: 9.999 to two decimals keeps "999", which turns into
    // "000", gains a leading 1 and, with the point moved along, reads 10.00.
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0)
            ++kept[static_cast<std::size_t>(i)];
        else {
            kept.insert(0, 1, '1');
            ++pointPos;
        }
    }
    DecimalText out;
    out.integerPart = QString::fromStdString(kept.substr(0, static_cast<std::size_t>(pointPos)));
    out.fractionPart = QString::fromStdString(kept.substr(static_cast<std::size_t>(pointPos)));
    // Leading zeros only appear when the number had none before the point.
    while (out.integerPart.size() > 1 && out.integerPart.front() == u'0')
        out.integerPart.remove(0, 1);
    if (out.integerPart.isEmpty())
        out.integerPart = QStringLiteral("0");
    return out;
}

QString groupThousands(const QString &integerDigits)
{
    QString grouped;
    const qsizetype n = integerDigits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Counts from the right: with seven digits, commas fall before indexes 1 and 4, as in
        // 1,234,567.
        if (i > 0 && (n - i) % 3 == 0)
            grouped += u',';
        grouped += integerDigits[i];
    }
    return grouped;
}

} // namespace

QString formatEuro(std::optional<double> amount)
{
    if (!amount || !std::isfinite(*amount))
        return QStringLiteral("—");
    const double value = *amount;
    const int decimals = value < 100 ? 2 : 0;
    const DecimalText rounded = roundHalfAwayFromZero(std::fabs(value), decimals);
    QString text = (value < 0 ? QStringLiteral("-€") : QStringLiteral("€")) + groupThousands(rounded.integerPart);
    if (decimals > 0)
        text += u'.' + rounded.fractionPart;
    return text;
}

QString formatChange(std::optional<double> percent)
{
    if (!percent || !std::isfinite(*percent))
        return {};
    const double value = *percent;
    DecimalText rounded = roundHalfAwayFromZero(std::fabs(value), 3);
    // 12.500 shrinks to 12.5 and 3.000 to 3, whose empty fraction then drops the point as well.
    while (rounded.fractionPart.endsWith(u'0'))
        rounded.fractionPart.chop(1);
    QString number = groupThousands(rounded.integerPart);
    if (!rounded.fractionPart.isEmpty())
        number += u'.' + rounded.fractionPart;
    // Zero counts as a rise and gives "▲ 0%".
    return (value >= 0 ? QStringLiteral("▲ ") : QStringLiteral("▼ ")) + number + u'%';
}

} // namespace kelvo
