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
    connect(&m_talkKey, &KeyHold::released, this, &WindowKeys::talkKeyReleased);
}

bool WindowKeys::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != &m_window)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return keyPressed(static_cast<const QKeyEvent &>(*event));
    case QEvent::KeyRelease:
        return keyReleased(static_cast<const QKeyEvent &>(*event));
    case QEvent::FocusOut:
        // The releases of keys held now go to another window.
        m_talkKey.cancel();
        m_chatKey.cancel();
        m_talkModeKey.cancel();
        return false;
    default:
        return false;
    }
}

bool WindowKeys::keyPressed(const QKeyEvent &key)
{
    if (key.key() == Qt::Key_K && (m_chatKey.held() || withCommandKey(key))) {
        if (m_chatKey.press(key))
            m_conversation.openChat(QString(), kChatFocusDelayMs);
        return true;
    }
    if (key.key() == Qt::Key_J && (m_talkModeKey.held() || withCommandKey(key))) {
        if (m_talkModeKey.press(key))
            m_conversation.toggleTalkMode();
        return true;
    }
    if (key.key() == Qt::Key_Escape) {
        m_conversation.escape();
        return false; // dialogs and fields may close on Escape as well
    }
    if (key.key() == Qt::Key_Space && (m_talkKey.held() || m_conversation.talkMode())) {
        if (!m_talkKey.held() && typingInLineInput())
            return false;
        if (m_talkKey.press(key))
            m_conversation.pushToTalkPress();
        return true;
    }
    return false;
}

bool WindowKeys::keyReleased(const QKeyEvent &key)
{
    if (key.key() == Qt::Key_K && m_chatKey.held()) {
        m_chatKey.release(key);
        return true;
    }
    if (key.key() == Qt::Key_J && m_talkModeKey.held()) {
        m_talkModeKey.release(key);
        return true;
    }
    if (key.key() == Qt::Key_Space && (m_talkKey.held() || m_conversation.talkMode())) {
        m_talkKey.release(key);
        return true;
    }
    return false;
}

void WindowKeys::talkKeyReleased()
{
    if (m_conversation.talkMode())
        m_conversation.pushToTalkRelease();
}

bool WindowKeys::typingInLineInput() const
{
    const QObject *focus = m_window.focusObject();
    return focus && focus->inherits("QQuickTextInput");
}

} // namespace kelvo
