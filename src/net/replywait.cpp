#include "replywait.h"

#include <QNetworkReply>

#include <memory>

namespace kelvo {

bool ReplyWait::await_ready() const noexcept
{
    if (!m_reply || m_reply->isFinished())
        return true;
    return m_until == Until::DataOrEnd && m_reply->bytesAvailable() > 0;
}

void ReplyWait::await_suspend(std::coroutine_handle<> handle)
{
    struct Wait {
        bool woken = false;
        QMetaObject::Connection data, finished, destroyed;
    };
    auto wait = std::make_shared<Wait>();
    auto wake = [handle, wait] {
        if (wait->woken)
            return;
        wait->woken = true;
        QObject::disconnect(wait->data);
        QObject::disconnect(wait->finished);
        QObject::disconnect(wait->destroyed);
        handle.resume();
    };
    QNetworkReply *reply = m_reply.data();
    if (m_until == Until::DataOrEnd)
        wait->data = QObject::connect(reply, &QNetworkReply::readyRead, reply, wake, Qt::QueuedConnection);
    wait->finished = QObject::connect(reply, &QNetworkReply::finished, reply, wake, Qt::QueuedConnection);
    // Direct: once the reply is gone, nothing queued on it is delivered any more.
    wait->destroyed = QObject::connect(reply, &QObject::destroyed, wake);
}

} // namespace kelvo
