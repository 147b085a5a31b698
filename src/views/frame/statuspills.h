#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace kelvo {

class ConnectionController;
class SettingsController;

/// The texts of the status pills at the top right: the company, the wake phrase with the
/// wake status, and whether the Core answers. (The view-mode pill reads the FrameState.)
class StatusPills : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    /// Upper case; empty hides the pill.
    Q_PROPERTY(QString companyText READ companyText NOTIFY changed)
    Q_PROPERTY(bool wakeShown READ wakeShown NOTIFY changed)
    Q_PROPERTY(QString wakeText READ wakeText NOTIFY changed)
    /// The wake-word stream's status line, shown as the wake pill's tooltip.
    Q_PROPERTY(QString wakeStatus READ wakeStatus WRITE setWakeStatus NOTIFY changed)
    Q_PROPERTY(bool wakeListening READ wakeListening NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString coreText READ coreText NOTIFY changed)

public:
    explicit StatusPills(QObject *parent = nullptr);

    /// Follows the settings (assistant name, wake word) and the connection (state, company).
    void attach(SettingsController &settings, ConnectionController &connection);

    void setCompany(const QString &company);
    void setAssistantName(const QString &name);
    void setWakeWord(bool on);
    void setConnected(bool connected);
    void setWakeStatus(const QString &status);

    [[nodiscard]] QString companyText() const { return m_company.toUpper(); }
    [[nodiscard]] bool wakeShown() const { return m_wakeWord && m_connected; }
    [[nodiscard]] QString wakeText() const { return QStringLiteral("HEY ") + m_assistantName.toUpper(); }
    [[nodiscard]] QString wakeStatus() const { return m_wakeStatus; }
    [[nodiscard]] bool wakeListening() const { return m_wakeStatus.startsWith(QLatin1String("listening")); }
    [[nodiscard]] bool connected() const { return m_connected; }
    [[nodiscard]] QString coreText() const;

signals:
    void changed();

private:
    template <typename T>
    void update(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    QString m_company;
    QString m_assistantName = QStringLiteral("Kelvo");
    bool m_wakeWord = false;
    bool m_connected = false;
    QString m_wakeStatus;
};

} // namespace kelvo
