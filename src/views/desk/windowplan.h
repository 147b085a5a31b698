#pragma once

#include "rostermember.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

namespace kelvo {

/// Where one window of a specialist's set first appears and how big it is.
struct WindowPlacement {
    QString key;   ///< names the window's contents ("chat", "overview", …)
    QString title;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = -1; ///< negative: as tall as its content
    QString entrance;   ///< "left", "right" or "top"
    int delayMs = 0;

    [[nodiscard]] bool isChat() const { return key == QStringLiteral("chat"); }
    [[nodiscard]] QVariantMap toVariant() const;
};

/// The window set of a specialist laid out for a main window of the given size: the
/// right column is R = min(470, 0.31·W) wide at XR = W − R − 26, and each set spreads its
/// other windows from there.
class WindowPlan {
public:
    [[nodiscard]] static double rightWidth(double w);
    [[nodiscard]] static double rightX(double w);
    [[nodiscard]] static QList<WindowPlacement> forSpecialist(const Specialist &specialist, QSizeF size);
};

} // namespace kelvo
