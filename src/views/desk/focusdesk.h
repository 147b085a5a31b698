#pragma once

#include "rostermember.h"
#include "windowcontents.h"

#include <QObject>
#include <QSizeF>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>

#include <optional>

namespace kelvo {

class BridgeClient;
class ConversationController;
class FrameState;
class Roster;
class SnapshotRefresher;
class StatusLine;

/// The windows of the focused specialist: where each one opens, what each one shows, the
/// specialist chat, and the actions behind their buttons.
class FocusDesk : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString specialistId READ specialistId NOTIFY specialistChanged)
    Q_PROPERTY(QString name READ name NOTIFY specialistChanged)
    Q_PROPERTY(QString colour READ colour NOTIFY specialistChanged)
    /// The main window's size; the window set is laid out for it.
    Q_PROPERTY(QSizeF windowSize READ windowSize WRITE setWindowSize NOTIFY windowsChanged)
    /// One record per window: key, title, x, y, width, height (negative: fits its content),
    /// entrance, delay, chat.
    Q_PROPERTY(QVariantList windows READ windows NOTIFY windowsChanged)
    /// The blocks of each window by its key.
    Q_PROPERTY(QVariantMap contents READ contents NOTIFY contentsChanged)
    /// The last six messages of the conversation: role, content, author (empty for the user).
    Q_PROPERTY(QVariantList chatMessages READ chatMessages NOTIFY chatChanged)
    /// Neither messages nor a streaming reply: the chat shows its example bubble.
    Q_PROPERTY(bool chatEmpty READ chatEmpty NOTIFY chatEmptyChanged)
    Q_PROPERTY(QString emptyChatText READ emptyChatText NOTIFY specialistChanged)
    Q_PROPERTY(QString chatPlaceholder READ chatPlaceholder NOTIFY chatInputChanged)
    Q_PROPERTY(bool chatEnabled READ chatEnabled NOTIFY chatInputChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY chatInputChanged)

public:
    static constexpr int kChatMessages = 6;

    struct Services {
        FrameState &frame;
        Roster &roster;
        SnapshotRefresher &refresher;
        ConversationController &conversation;
        BridgeClient &bridge;
        StatusLine &status;
    };

    explicit FocusDesk(Services services, QObject *parent = nullptr);

    [[nodiscard]] QString specialistId() const;
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString colour() const;
    [[nodiscard]] QSizeF windowSize() const { return m_size; }
    void setWindowSize(QSizeF size);
    [[nodiscard]] QVariantList windows() const;
    [[nodiscard]] QVariantMap contents() const { return m_contents; }
    [[nodiscard]] QVariantList chatMessages() const;
    [[nodiscard]] bool chatEmpty() const { return m_chatEmpty; }
    [[nodiscard]] QString emptyChatText() const;
    [[nodiscard]] QString chatPlaceholder() const;
    [[nodiscard]] bool chatEnabled() const;
    [[nodiscard]] bool canSend() const;

    /// What the windows read right now.
    [[nodiscard]] DeskData data() const;

    /// Sends the specialist chat's input, addressed to the specialist, without opening
    /// the chat layer.
    Q_INVOKABLE void sendChat();
    /// A quick-action button: the request goes through the chat layer; an empty one opens
    /// the add-source form instead.
    Q_INVOKABLE void quickAction(const QString &request);
    Q_INVOKABLE void addSource();
    Q_INVOKABLE void answer(const QString &choice);
    /// "▶": starts the automation now.
    Q_INVOKABLE void runNow(const QString &id) { runAutomation(id); }
    /// The switch: pauses or resumes the automation.
    Q_INVOKABLE void setEnabled(const QString &id, bool enabled) { switchAutomation(id, enabled); }

    QCoro::Task<> runAutomation(QString id);
    QCoro::Task<> switchAutomation(QString id, bool enabled);

signals:
    void specialistChanged();
    void windowsChanged();
    void contentsChanged();
    void chatChanged();
    void chatEmptyChanged();
    void chatInputChanged();

private:
    [[nodiscard]] std::optional<Specialist> focused() const;
    void rebuild();
    void updateChatEmpty();

    Services m_s;
    QSizeF m_size{1280, 820};
    QVariantMap m_contents;
    bool m_chatEmpty = true;
};

} // namespace kelvo
