#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

namespace kelvo {

/// What the assistant is doing, as every indicator shows it.
enum class AssistantState { Offline, Idle, Listening, Thinking, Speaking };

/// "offline", "idle", "listening", "thinking" or "speaking".
QString assistantStateName(AssistantState state);

/// The one AssistantState of the program. The connection cycle, the conversation, the
/// speech queue and the captures all write it; the world, the voice dock and the command
/// bar read it.
class AssistantStatus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString state READ stateName NOTIFY stateChanged)

public:
    using QObject::QObject;

    [[nodiscard]] AssistantState state() const { return m_state; }
    [[nodiscard]] QString stateName() const { return assistantStateName(m_state); }
    void setState(AssistantState state);

signals:
    void stateChanged();

private:
    AssistantState m_state = AssistantState::Offline;
};

} // namespace kelvo
