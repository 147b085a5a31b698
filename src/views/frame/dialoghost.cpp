/*
 * Lets a coroutine ask the user a question and wait for the answer. confirm and prompt hand their
 * texts to show, which installs a new request and announces it, and then suspend in ask. accept
 * and cancel both end in finish, which takes the request off the screen and passes the result to
 * answer, where the waiting coroutine is resumed. The request is shared between the host and the
 * awaiter, so it outlives the host's own pointer to it.
 */
#include "dialoghost.h"

#include <utility>

namespace kelvo {

DialogHost::DialogHost(QObject *parent)
    : QObject(parent)
{
    m_focusTimer.setSingleShot(true);
    m_focusTimer.setInterval(kFocusDelayMs);
    connect(&m_focusTimer, &QTimer::timeout, this, &DialogHost::focusFieldRequested);
}

// A caller still waiting hears "cancelled" rather than nothing at all.
DialogHost::~DialogHost()
{
    if (m_pending)
        answer(std::move(m_pending), Answer{});
}

// Suspends the asking coroutine until its request is answered; the answer resumes it
// at once, on the same stack.
struct DialogHost::AnswerAwaiter {
    std::shared_ptr<Pending> pending;
    bool await_ready() const noexcept { return pending->answer.has_value(); }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { pending->waiter = waiter; }
    Answer await_resume() const { return *pending->answer; }
};

QCoro::Task<bool> DialogHost::confirm(QString title, ConfirmOptions options)
{
    auto pending = show(false, std::move(title), std::move(options.body), QString(), QString(),
                        std::move(options.confirmLabel), options.danger);
    // The answer can arrive from the host's destructor, so what follows this wait uses only locals
    // and no members; the same holds in prompt.
    const Answer answer = co_await ask(std::move(pending));
    co_return answer.yes;
}

QCoro::Task<std::optional<QString>> DialogHost::prompt(QString title, PromptOptions options)
{
    auto pending = show(true, std::move(title), std::move(options.body), std::move(options.placeholder),
                        std::move(options.initialValue), std::move(options.confirmLabel), false);
    const Answer answer = co_await ask(std::move(pending));
    // accept does not test canConfirm, so a blank field can be confirmed and is turned into
    // nothing here. "  plan " comes back as "plan".
    const QString text = answer.text.trimmed();
    if (!answer.yes || text.isEmpty())
        co_return std::nullopt;
    co_return text;
}

QCoro::Task<DialogHost::Answer> DialogHost::ask(std::shared_ptr<Pending> pending)
{
    // Named: GCC 12 destroys a braced temporary in a co_await expression twice, which
    // would release the request while the host still holds it.
    AnswerAwaiter awaiter{std::move(pending)};
    co_return co_await awaiter;
}

void DialogHost::answer(std::shared_ptr<Pending> pending, Answer answer)
{
    // The answer must be stored before the resume, because await_resume reads it. The handle is
    // cleared first, so that no request resumes its caller twice.
    pending->answer = std::move(answer);
    if (pending->waiter)
        std::exchange(pending->waiter, nullptr).resume();
}

std::shared_ptr<DialogHost::Pending> DialogHost::show(bool prompt, QString title, QString body, QString placeholder,
                                                      QString initialValue, QString confirmLabel, bool danger)
{
    // The older request is set aside here and answered after the fields describe the new dialog,
    // since its caller runs on this same stack.
    std::shared_ptr<Pending> replaced = std::exchange(m_pending, std::make_shared<Pending>());
    m_prompt = prompt;
    m_title = std::move(title);
    m_body = std::move(body);
    m_placeholder = std::move(placeholder);
    m_confirmLabel = std::move(confirmLabel);
    m_danger = danger;
    m_text = std::move(initialValue);
    // Stopping matters when a confirmation replaces a prompt within the delay: the prompt's timer
    // would otherwise ask for focus on a field that is gone.
    if (prompt)
        m_focusTimer.start();
    else
        m_focusTimer.stop();
    emit dialogChanged();
    // Sent even if the text is the same, because canConfirm also depends on m_prompt and is
    // notified through this signal.
    emit textChanged();
    if (replaced)
        answer(std::move(replaced), Answer{});
    return m_pending;
}

void DialogHost::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}

void DialogHost::accept()
{
    finish(true);
}

void DialogHost::cancel()
{
    finish(false);
}

void DialogHost::finish(bool yes)
{
    // A second accept or cancel, or one with no dialog open, ends here.
    if (!m_pending)
        return;
    // Moving the pointer out makes shown() false before the signals go out. The answer comes last,
    // because the resumed caller may open its next dialog at once.
    std::shared_ptr<Pending> pending = std::move(m_pending);
    const QString text = std::exchange(m_text, QString());
    m_focusTimer.stop();
    emit dialogChanged();
    emit textChanged();
    answer(std::move(pending), Answer{yes, text});
}

QCoro::Task<bool> confirmDialog(DialogHost *host, QString title, ConfirmOptions options)
{
    if (!host)
        co_return false;
    co_return co_await host->confirm(std::move(title), std::move(options));
}

QCoro::Task<std::optional<QString>> promptDialog(DialogHost *host, QString title, PromptOptions options)
{
    if (!host)
        co_return std::nullopt;
    co_return co_await host->prompt(std::move(title), std::move(options));
}

} // namespace kelvo
