#pragma once

#include <QPointer>

#include <coroutine>

class QNetworkReply;

namespace kelvo {

/// Suspends a coroutine until a reply has news: its end, or (when asked) bytes to read.
/// The coroutine resumes from the event loop, never from inside whoever emitted the signal
/// (a cancel, for instance).
///
/// A reply that its network manager deletes unfinished (the manager going away at
/// shutdown) never sends finished. The wait then ends as the reply is deleted, so that the
/// coroutine runs to its end and frees what it holds.
class ReplyWait {
public:
    enum class Until { End, DataOrEnd };

    ReplyWait(QNetworkReply *reply, Until until) : m_reply(reply), m_until(until) {}

    [[nodiscard]] bool await_ready() const noexcept;
    void await_suspend(std::coroutine_handle<> handle);
    void await_resume() const noexcept {}

private:
    QPointer<QNetworkReply> m_reply;
    Until m_until;
};

} // namespace kelvo
