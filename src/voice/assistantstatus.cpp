#include "assistantstatus.h"

namespace kelvo {

QString assistantStateName(AssistantState state)
{
    switch (state) {
    case AssistantState::Offline: return QStringLiteral("offline");
    case AssistantState::Idle: return QStringLiteral("idle");
    case AssistantState::Listening: return QStringLiteral("listening");
    case AssistantState::Thinking: return QStringLiteral("thinking");
    case AssistantState::Speaking: return QStringLiteral("speaking");
    }
    return QStringLiteral("offline");
}

void AssistantStatus::setState(AssistantState state)
{
    if (state == m_state)
        return;
    m_state = state;
    emit stateChanged();
}

} // namespace kelvo
