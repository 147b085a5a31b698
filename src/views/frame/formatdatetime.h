#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace kelvo {

/// The short date-time of every view: "09:15" for a time today, "Mar 4 09:15" for another
/// day, in local time. A text without a zone counts as local time; a text that is no date
/// comes back unchanged.
QString formatDateTime(const QString &text, const QDateTime &now = QDateTime::currentDateTime());

/// The formatters for the screens.
class Formats : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString dateTime(const QString &text) { return formatDateTime(text); }
};

} // namespace kelvo
