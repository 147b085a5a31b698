#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace kelvo {

/// One of the assistant's domain agents as the user sees it: an orb in the world, a set of
/// windows, an entry of the team.
struct Specialist {
    /// A light and a dark colour code ("#RRGGBB").
    using Palette = std::pair<QString, QString>;

    QString id;
    QString name;
    double hue = 0; // degrees; the colour source when there is no palette
    std::optional<Palette> palette;
    QString desc;
    bool dim = false;    // announced, not yet active
    bool custom = false; // created by the user through the assistant

    /// The light palette colour, or the house mint when there is no palette.
    [[nodiscard]] QString windowColour() const;
    /// The palette, or the hue as HSL codes ("hsl(190, 90%, 66%)", "hsl(190, 70%, 14%)"),
    /// which the world decodes like any other colour code.
    [[nodiscard]] Palette orbColours() const;
};

} // namespace kelvo
