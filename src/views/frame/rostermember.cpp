#include "rostermember.h"

namespace kelvo {

namespace {
QString hslCode(double hue, int saturation, int lightness)
{
    return QStringLiteral("hsl(%1, %2%, %3%)").arg(hue).arg(saturation).arg(lightness);
}
} // namespace

QString Specialist::windowColour() const
{
    return palette ? palette->first : QStringLiteral("#7FE3B6");
}

Specialist::Palette Specialist::orbColours() const
{
    if (palette)
        return *palette;
    return {hslCode(hue, 90, 66), hslCode(hue, 70, 14)};
}

} // namespace kelvo
