#pragma once

#include <QStringView>
#include <QVector3D>

#include <optional>

namespace kelvo::world {

/// The standard sRGB transfer function, one channel 0…1 to its linear value.
float srgbToLinear(float channel);

/// A colour code to linear RGB, the space every blend of the world happens in. Accepts
/// "#RGB", "#RRGGBB" and "hsl(h, s%, l%)"; anything else is no colour.
std::optional<QVector3D> linearColour(QStringView code);

/// HSL (hue in degrees, saturation and lightness 0…1) to sRGB channels 0…1.
QVector3D hslToSrgb(double hue, double saturation, double lightness);

} // namespace kelvo::world
