#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace kelvo {

/// The one line of the most recent background status or error text; every write replaces
/// the previous one.
class StatusLine : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY statusMessageChanged)

public:
    using QObject::QObject;

    [[nodiscard]] QString statusMessage() const { return m_text; }
    void setStatusMessage(const QString &text);
    void clear() { setStatusMessage(QString()); }

signals:
    void statusMessageChanged();

private:
    QString m_text;
};

} // namespace kelvo
