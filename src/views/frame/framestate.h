#pragma once

#include "rostermember.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <qqmlintegration.h>

#include <functional>
#include <optional>

namespace kelvo {

class ConversationController;

/// The navigation state of the one screen: which view is open over the world, which
/// specialist's windows are open, the view mode, the stacking counter of the floating
/// windows and the notice line of the workspace views.
class FrameState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")

    /// "team", "operator", "work", "sources", "knowledge", "inbox", "settings", or empty.
    Q_PROPERTY(QString openView READ openView NOTIFY openViewChanged)
    Q_PROPERTY(QString openViewTitle READ openViewTitle NOTIFY openViewChanged)
    Q_PROPERTY(QString focusedSpecialist READ focusedSpecialist NOTIFY focusedSpecialistChanged)
    Q_PROPERTY(QString focusedName READ focusedName NOTIFY focusedSpecialistChanged)
    Q_PROPERTY(QString focusedColour READ focusedColour NOTIFY focusedSpecialistChanged)
    Q_PROPERTY(QString focusedDescription READ focusedDescription NOTIFY focusedSpecialistChanged)
    Q_PROPERTY(bool detailed READ detailed WRITE setDetailed NOTIFY detailedChanged)
    Q_PROPERTY(QString viewModeLabel READ viewModeLabel NOTIFY detailedChanged)
    Q_PROPERTY(QString viewModeTip READ viewModeTip NOTIFY detailedChanged)
    Q_PROPERTY(int windowOrder READ windowOrder NOTIFY windowOrderChanged)
    Q_PROPERTY(QString notice READ notice WRITE setNotice NOTIFY noticeChanged)
    /// The input field of the focused specialist's chat.
    Q_PROPERTY(QString specialistInput READ specialistInput WRITE setSpecialistInput NOTIFY specialistInputChanged)
    Q_PROPERTY(bool worldInFront READ worldInFront NOTIFY coverChanged)
    Q_PROPERTY(bool hintShown READ hintShown NOTIFY coverChanged)
    /// The busy specialists plus the focused one, for the world's pulsing orbs.
    Q_PROPERTY(QStringList worldActiveIds READ worldActiveIds NOTIFY worldActiveIdsChanged)
    /// The six view entries of the rail: id, title, icon.
    Q_PROPERTY(QVariantList navigation READ navigation CONSTANT)

    // Layers that cover the world, reported by whoever shows them.
    Q_PROPERTY(bool chatOpen READ chatOpen WRITE setChatOpen NOTIFY coverChanged)
    Q_PROPERTY(bool connectionDialogOpen READ connectionDialogOpen WRITE setConnectionDialogOpen NOTIFY coverChanged)
    Q_PROPERTY(bool onboardingShowing READ onboardingShowing WRITE setOnboardingShowing NOTIFY coverChanged)
    Q_PROPERTY(bool addSourceOpen READ addSourceOpen WRITE setAddSourceOpen NOTIFY coverChanged)
    Q_PROPERTY(bool subtitleShown READ subtitleShown WRITE setSubtitleShown NOTIFY coverChanged)

public:
    static constexpr int kFirstWindowOrder = 41;

    /// The specialist with an id, or none.
    using Lookup = std::function<std::optional<Specialist>(const QString &id)>;
    /// Writes the view mode back to storage ("kelvo.detailed").
    using StoreMode = std::function<void(bool detailed)>;

    FrameState(bool detailed, StoreMode storeMode, Lookup lookup, QObject *parent = nullptr);

    /// Follows the chat layer, the subtitle and the busy specialists, and closes
    /// everything on Escape.
    void attachConversation(ConversationController &conversation);

    /// The title of a view id ("work" → "Work"); empty for an unknown id.
    static QString viewTitle(const QString &id);

    [[nodiscard]] QString openView() const { return m_openView; }
    [[nodiscard]] QString openViewTitle() const { return viewTitle(m_openView); }
    [[nodiscard]] QString focusedSpecialist() const { return m_focused; }
    [[nodiscard]] QString focusedName() const;
    [[nodiscard]] QString focusedColour() const;
    [[nodiscard]] QString focusedDescription() const;
    [[nodiscard]] bool detailed() const { return m_detailed; }
    void setDetailed(bool detailed);
    [[nodiscard]] QString viewModeLabel() const;
    [[nodiscard]] QString viewModeTip() const;
    [[nodiscard]] int windowOrder() const { return m_windowOrder; }
    [[nodiscard]] QString notice() const { return m_notice; }
    void setNotice(const QString &text);
    [[nodiscard]] QString specialistInput() const { return m_specialistInput; }
    void setSpecialistInput(const QString &text);
    [[nodiscard]] bool worldInFront() const;
    [[nodiscard]] bool hintShown() const { return m_detailed && worldInFront() && !m_subtitleShown; }
    [[nodiscard]] QStringList worldActiveIds() const;
    [[nodiscard]] static QVariantList navigation();

    [[nodiscard]] bool chatOpen() const { return m_chatOpen; }
    void setChatOpen(bool open) { setCover(m_chatOpen, open); }
    [[nodiscard]] bool connectionDialogOpen() const { return m_connectionDialogOpen; }
    void setConnectionDialogOpen(bool open) { setCover(m_connectionDialogOpen, open); }
    [[nodiscard]] bool onboardingShowing() const { return m_onboardingShowing; }
    void setOnboardingShowing(bool showing) { setCover(m_onboardingShowing, showing); }
    [[nodiscard]] bool addSourceOpen() const { return m_addSourceOpen; }
    void setAddSourceOpen(bool open) { setCover(m_addSourceOpen, open); }
    [[nodiscard]] bool subtitleShown() const { return m_subtitleShown; }
    void setSubtitleShown(bool shown) { setCover(m_subtitleShown, shown); }
    void setBusySpecialists(const QStringList &ids);

    /// Clears the focused specialist and closes the open view.
    Q_INVOKABLE void showWorld();
    /// Clears the focused specialist and opens the view; the open view's id closes it.
    /// Settings is the exception: it leaves the specialist's windows open.
    Q_INVOKABLE void toggleView(const QString &id);
    /// Opens a specialist's windows, or closes them when it is already focused, with an
    /// empty chat input either way. An unknown or dim id changes nothing; an empty one
    /// shows the world.
    Q_INVOKABLE void focusSpecialist(const QString &id);
    /// The world's pick: empty space shows the world, an orb focuses its specialist.
    Q_INVOKABLE void pick(const QString &id) { focusSpecialist(id); }
    /// A click on a cell of the key-figure strip: "revenue", "month", "mail", "awaiting".
    Q_INVOKABLE void figureClicked(const QString &cell);
    /// Opens the Inbox (or keeps it open) on one channel: "telegram", "whatsapp" or a mail
    /// account. The Inbox picks its own channel on every other opening.
    Q_INVOKABLE void openInbox(const QString &channel);
    Q_INVOKABLE void toggleViewMode() { setDetailed(!m_detailed); }
    /// The next stacking order for a floating window that is created or pressed.
    Q_INVOKABLE int nextWindowOrder();

signals:
    /// Every opening and closing of a view (the roster refetches on it).
    void openViewChanged();
    void focusedSpecialistChanged();
    void detailedChanged();
    void windowOrderChanged();
    void noticeChanged();
    void specialistInputChanged();
    void coverChanged();
    void worldActiveIdsChanged();
    /// After the Inbox has been opened on a channel by openInbox().
    void inboxChannelRequested(const QString &channel);

private:
    void setOpenView(const QString &id);
    void setFocused(const QString &id);
    void setCover(bool &flag, bool value);
    [[nodiscard]] std::optional<Specialist> focused() const;

    StoreMode m_storeMode;
    Lookup m_lookup;
    QString m_openView;
    QString m_focused;
    bool m_detailed = true;
    int m_windowOrder = kFirstWindowOrder;
    QString m_notice;
    QString m_specialistInput;
    QStringList m_busy;
    bool m_chatOpen = false;
    bool m_connectionDialogOpen = false;
    bool m_onboardingShowing = false;
    bool m_addSourceOpen = false;
    bool m_subtitleShown = false;
};

} // namespace kelvo
