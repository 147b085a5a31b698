#pragma once

#include <QSize>
#include <QString>

namespace kelvo {

/// Who the application is and what its one window looks like; fixed at build time.
struct AppDescription {
    QString productName;
    QString version;
    QString identifier;
    QString executableName;
    QString windowTitle;
    QSize windowSize;
    QSize minimumWindowSize;
};

AppDescription describeApplication();

} // namespace kelvo
