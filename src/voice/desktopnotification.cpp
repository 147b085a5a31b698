/*
 * Shows one desktop notification at a time over the session bus and reports which action the user
 * chose. The service assigns the id only in its asynchronous reply, so show() and close() may both
 * be called before the id is known. m_waiting and m_closeWhenShown put off such a close, and
 * m_generation tells the reply to the latest show() from older ones. An m_id of 0 means that no
 * notification is known to be open.
 */
#include "desktopnotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QVariantMap>

namespace kelvo {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage callOf(const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

DesktopNotification::DesktopNotification(QObject *parent)
    : QObject(parent)
{
    // The service's signals can concern other programs' notifications too, which is why both slots
    // compare the id with m_id.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

bool DesktopNotification::serviceAvailable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(service).value())
        return true;
    // A service that is not running still counts when the bus can start it on the first call.
    const QDBusReply<QStringList> activatable = bus.interface()->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

// True means only that the request was sent; displayed() follows once the service has answered
// with an id.
bool DesktopNotification::show(const QString &summary, const QString &body, const QList<Action> &actions)
{
    if (!serviceAvailable())
        return false;
    QStringList actionList;
    // The protocol wants one flat list in which each key is followed by its label.
    for (const Action &action : actions)
        actionList << action.key << action.label;
    QVariantMap hints;
    // Lets the service show the application's name and icon from its desktop entry.
    if (!QGuiApplication::desktopFileName().isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), QGuiApplication::desktopFileName());
    QDBusMessage call = callOf(QStringLiteral("Notify"));
    // Expiry 0: it stays until answered or taken away, as what it asks for waits too.
    call << QGuiApplication::applicationDisplayName() << m_id << QString() << summary << body << actionList << hints
         << qint32(0);
    m_waiting = true;
    // A new show() overrides a close() that was still waiting for the previous id.
    m_closeWhenShown = false;
    const quint64 generation = ++m_generation;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            // The failure of an older call must not end the wait for the newer one.
            if (generation == m_generation)
                m_waiting = false;
            return; // the service went away: there is nothing to take back later
        }
        // Shown again before this one's id came back: this one is already out of date.
        if (generation != m_generation) {
            // Two quick calls that both replace id 5 may both return 5, and closing that would
            // remove the current notification. Only a different id is a leftover.
            if (reply.value() != m_id)
                closeId(reply.value());
            return;
        }
        m_waiting = false;
        m_id = reply.value();
        // m_waiting and m_id are already set at this point; otherwise close() would just postpone
        // itself again.
        if (m_closeWhenShown) {
            m_closeWhenShown = false;
            close();
            return;
        }
        emit displayed();
    });
    return true;
}

void DesktopNotification::close()
{
    if (m_waiting) {
        m_closeWhenShown = true;
        return;
    }
    if (m_id == 0)
        return;
    closeId(m_id);
    // Forgotten at once, so a late action on the closed notification is ignored and the next
    // show() starts a new one.
    m_id = 0;
}

void DesktopNotification::closeId(uint id)
{
    QDBusMessage call = callOf(QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().asyncCall(call);
}

void DesktopNotification::onActionInvoked(uint id, const QString &key)
{
    if (id != 0 && id == m_id)
        emit actionInvoked(key);
}

void DesktopNotification::onClosed(uint id, uint)
{
    // After this the next show() does not try to replace a notification that is gone.
    if (id != 0 && id == m_id)
        m_id = 0;
}

} // namespace kelvo
