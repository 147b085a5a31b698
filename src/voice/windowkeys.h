#pragma once

#include "keyhold.h"

#include <QObject>

class QKeyEvent;
class QWindow;

namespace kelvo {

class ConversationController;

/// The keys that work anywhere in the window: Ctrl/Cmd+K opens the chat, Ctrl/Cmd+J
/// toggles talk mode, Escape closes everything, and Space talks while talk mode is on
/// (unless the user is typing in a one-line input). A key held down acts once, from its
/// press to its release, however the platform repeats it.
class WindowKeys : public QObject {
    Q_OBJECT
public:
    WindowKeys(QWindow &window, ConversationController &conversation, QObject *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyPressed(const QKeyEvent &key);
    bool keyReleased(const QKeyEvent &key);
    void talkKeyReleased();
    [[nodiscard]] bool typingInLineInput() const;

    QWindow &m_window;
    ConversationController &m_conversation;
    KeyHold m_talkKey;   // Space, while it records
    KeyHold m_chatKey;   // K with Ctrl/Cmd
    KeyHold m_talkModeKey; // J with Ctrl/Cmd
};

} // namespace kelvo
