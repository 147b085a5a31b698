#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace kelvo {

/// One desktop notification at a time, shown by the session's notification service
/// (org.freedesktop.Notifications on D-Bus). Showing again replaces what is shown; the
/// service's answers arrive as signals. Without a service nothing is sent.
class DesktopNotification : public QObject {
    Q_OBJECT

public:
    /// An action button: key is reported back, label is shown. The key "default" is the
    /// click on the notification itself.
    struct Action {
        QString key;
        QString label;
    };

    explicit DesktopNotification(QObject *parent = nullptr);

    /// Whether a notification service runs on the session bus or can be started by it.
    [[nodiscard]] static bool serviceAvailable();

    /// Shows summary and body with the actions, replacing the one shown before. Returns
    /// false, sending nothing, when no notification service answers on the session bus.
    bool show(const QString &summary, const QString &body, const QList<Action> &actions);
    /// Takes the shown notification away; nothing happens when none is shown.
    void close();

signals:
    /// The service showed the notification and reported its id.
    void displayed();
    /// The user chose an action (or clicked the notification: key "default").
    void actionInvoked(const QString &key);

private slots:
    void onActionInvoked(uint id, const QString &key);
    void onClosed(uint id, uint reason);

private:
    void closeId(uint id);

    uint m_id = 0;           // the service's id of what is shown; 0 while none is
    bool m_waiting = false;  // a Notify call is on its way and its id not yet known
    bool m_closeWhenShown = false;
    quint64 m_generation = 0; // counts Notify calls, so that a late answer is recognised
};

} // namespace kelvo
