#include "windowkeys.h"

#include "conversationcontroller.h"

#include <QKeyEvent>
#include <QWindow>

namespace kelvo {

namespace {
constexpr int kChatFocusDelayMs = 50;

/// Ctrl on every system, and the Command key (which Qt reports as Meta on Linux).
bool withCommandKey(const QKeyEvent &key)
{
    return key.modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
}
} // namespace

WindowKeys::WindowKeys(QWindow &window, ConversationController &conversation, QObject *parent)
    : QObject(parent), m_window(window), m_conversation(conversation)
{
    window.installEventFilter(this);
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window)
        return false;
    if (event->type() == QEvent::KeyPress)
        return keyPressed(static_cast<const QKeyEvent &>(*event));
    if (event->type() == QEvent::KeyRelease)
        return keyReleased(static_cast<const QKeyEvent &>(*event));
    return false;
}

bool WindowKeys::keyPressed(const QKeyEvent &key)
{
    if (withCommandKey(key) && key.key() == Qt::Key_K) {
        m_conversation.openChat(QString(), kChatFocusDelayMs);
        return true;
    }
    if (withCommandKey(key) && key.key() == Qt::Key_J) {
        if (!key.isAutoRepeat())
            m_conversation.toggleTalkMode();
        return true;
    }
    if (key.key() == Qt::Key_Escape) {
        m_conversation.escape();
        return false; // dialogs and fields may close on Escape as well
    }
    if (key.key() == Qt::Key_Space && m_conversation.talkMode()) {
        if (typingInLineInput())
            return false;
        if (!key.isAutoRepeat())
            m_conversation.pushToTalkPress();
        return true;
    }
    return false;
}

bool WindowKeys::keyReleased(const QKeyEvent &key)
{
    if (key.key() == Qt::Key_Space && m_conversation.talkMode()) {
        if (!key.isAutoRepeat())
            m_conversation.pushToTalkRelease();
        return true;
    }
    return false;
}

bool WindowKeys::typingInLineInput() const
{
    const QObject *focus = m_window.focusObject();
    return focus && focus->inherits("QQuickTextInput");
}

} // namespace kelvo
