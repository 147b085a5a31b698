#include "colourcode.h"

#include <QRegularExpression>
#include <QString>

#include <cctype>
#include <cmath>

namespace kelvo::world {

float srgbToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

QVector3D hslToSrgb(double hue, double s, double l)
{
    const double h = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0) / 60.0;
    const double chroma = (1.0 - std::abs(2.0 * l - 1.0)) * s;
    const double x = chroma * (1.0 - std::abs(std::fmod(h, 2.0) - 1.0));
    const double m = l - chroma / 2.0;
    double r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    return QVector3D(float(r + m), float(g + m), float(b + m));
}

namespace {

QVector3D linear(const QVector3D &srgb)
{
    return {srgbToLinear(srgb.x()), srgbToLinear(srgb.y()), srgbToLinear(srgb.z())};
}

std::optional<QVector3D> fromHex(QStringView digits)
{
    for (QChar c : digits) {
        if (c.unicode() > 0x7f || !std::isxdigit(int(c.unicode())))
            return std::nullopt;
    }
    const uint value = digits.toUInt(nullptr, 16);
    if (digits.size() == 3) {
        const auto nibble = [value](int shift) { return float((value >> shift) & 0xF) * 17.0f / 255.0f; };
        return linear({nibble(8), nibble(4), nibble(0)});
    }
    const auto byte = [value](int shift) { return float((value >> shift) & 0xFF) / 255.0f; };
    return linear({byte(16), byte(8), byte(0)});
}

std::optional<QVector3D> fromHsl(QStringView code)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^hsl\(\s*(-?[0-9]+(?:\.[0-9]+)?)\s*,\s*([0-9]+(?:\.[0-9]+)?)%\s*,\s*([0-9]+(?:\.[0-9]+)?)%\s*\)$)"));
    const auto match = pattern.match(code.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const double hue = match.capturedView(1).toDouble();
    const double saturation = std::min(100.0, match.capturedView(2).toDouble()) / 100.0;
    const double lightness = std::min(100.0, match.capturedView(3).toDouble()) / 100.0;
    return linear(hslToSrgb(hue, saturation, lightness));
}

} // namespace

std::optional<QVector3D> linearColour(QStringView code)
{
    const QStringView trimmed = code.trimmed();
    if (trimmed.startsWith(u'#') && (trimmed.size() == 4 || trimmed.size() == 7))
        return fromHex(trimmed.mid(1));
    if (trimmed.startsWith(u"hsl("))
        return fromHsl(trimmed);
    return std::nullopt;
}

} // namespace kelvo::world
