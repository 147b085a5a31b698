#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>

namespace kelvo {

struct ConfirmOptions {
    QString body;
    QString confirmLabel = QStringLiteral("Confirm");
    bool danger = false;
};

struct PromptOptions {
    QString body;
    QString placeholder;
    QString initialValue;
    QString confirmLabel = QStringLiteral("OK");
};

/// The one place where confirmations and text prompts are shown, above everything else.
/// At most one dialog shows; a newer request takes its place and the older one is answered
/// as cancelled, so that no caller waits for ever.
class DialogHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(bool shown READ shown NOTIFY dialogChanged)
    Q_PROPERTY(bool prompt READ prompt NOTIFY dialogChanged)
    Q_PROPERTY(QString title READ title NOTIFY dialogChanged)
    Q_PROPERTY(QString body READ body NOTIFY dialogChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY dialogChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY dialogChanged)
    Q_PROPERTY(bool danger READ danger NOTIFY dialogChanged)
    /// The prompt's field.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    /// A prompt cannot be confirmed while its field is blank.
    Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY textChanged)

public:
    static constexpr int kFocusDelayMs = 40;

    explicit DialogHost(QObject *parent = nullptr);
    ~DialogHost() override;

    /// Yes or no.
    QCoro::Task<bool> confirm(QString title, ConfirmOptions options = {});
    /// The field's text trimmed at both ends; nothing when that is empty or on cancel.
    QCoro::Task<std::optional<QString>> prompt(QString title, PromptOptions options = {});

    [[nodiscard]] bool shown() const { return m_pending != nullptr; }
    [[nodiscard]] bool prompt() const { return m_prompt; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString body() const { return m_body; }
    [[nodiscard]] QString placeholder() const { return m_placeholder; }
    [[nodiscard]] QString confirmLabel() const { return m_confirmLabel; }
    [[nodiscard]] bool danger() const { return m_danger; }
    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    [[nodiscard]] bool canConfirm() const { return !m_prompt || !m_text.trimmed().isEmpty(); }

    /// The confirm button or Enter.
    Q_INVOKABLE void accept();
    /// "Cancel", Escape, or a press on the backdrop outside the box.
    Q_INVOKABLE void cancel();

signals:
    void dialogChanged();
    void textChanged();
    /// The prompt's field should take the keyboard focus now.
    void focusFieldRequested();

private:
    struct Answer {
        bool yes = false;
        QString text;
    };
    /// One request's answer and the caller waiting for it.
    struct Pending {
        std::optional<Answer> answer;
        std::coroutine_handle<> waiter;
    };
    struct AnswerAwaiter;

    QCoro::Task<Answer> ask(std::shared_ptr<Pending> pending);
    std::shared_ptr<Pending> show(bool prompt, QString title, QString body, QString placeholder,
                                  QString initialValue, QString confirmLabel, bool danger);
    static void answer(std::shared_ptr<Pending> pending, Answer answer);
    void finish(bool yes);

    std::shared_ptr<Pending> m_pending; // the request on screen
    bool m_prompt = false;
    QString m_title;
    QString m_body;
    QString m_placeholder;
    QString m_confirmLabel;
    bool m_danger = false;
    QString m_text;
    QTimer m_focusTimer;
};

/// Asks for a yes or no; without a host the answer is no at once.
QCoro::Task<bool> confirmDialog(DialogHost *host, QString title, ConfirmOptions options = {});
/// Asks for a text; without a host the answer is nothing at once.
QCoro::Task<std::optional<QString>> promptDialog(DialogHost *host, QString title, PromptOptions options = {});

} // namespace kelvo
