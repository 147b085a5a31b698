#pragma once

#include "appconfig.h"

#include <QObject>
#include <qqmlintegration.h>
#include <qcoro/qcorotask.h>

namespace kelvo {

class BridgeClient;
class ConnectionController;
class FrameState;
class SettingsController;

/// The first-run sheet: how the assistant will be used, the names and the company, and a
/// first source. The mode and the company are kept in a copy of the AppConfig and the
/// names in the Settings record; nothing is stored before the last step ends it.
class Onboarding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    /// 0 while hidden, else 1, 2 or 3.
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(QString eyebrow READ eyebrow NOTIFY stepChanged)
    Q_PROPERTY(QString useHeading READ useHeading NOTIFY namesChanged)
    Q_PROPERTY(QString sourceText READ sourceText NOTIFY namesChanged)
    /// "business" or "personal".
    Q_PROPERTY(QString mode READ mode NOTIFY draftChanged)
    Q_PROPERTY(QString company READ company WRITE setCompany NOTIFY draftChanged)
    /// True from "Skip" or "Add source" until the Bridge has answered the save.
    Q_PROPERTY(bool finishing READ finishing NOTIFY finishingChanged)

public:
    Onboarding(SettingsController &settings, ConnectionController &connection, BridgeClient &bridge,
               FrameState &frame, QObject *parent = nullptr);

    [[nodiscard]] int step() const { return m_step; }
    [[nodiscard]] QString eyebrow() const;
    [[nodiscard]] QString useHeading() const;
    /// Rich text: the word "Sources" is bold; the assistant's name is escaped.
    [[nodiscard]] QString sourceText() const;
    [[nodiscard]] QString mode() const { return m_draft.mode(); }
    [[nodiscard]] QString company() const { return m_draft.company(); }
    void setCompany(const QString &company);
    [[nodiscard]] bool finishing() const { return m_finishing; }
    /// The AppConfig as it would be saved now.
    [[nodiscard]] const AppConfig &draft() const { return m_draft; }

    /// Opens at step 1 over the AppConfig the connection holds. While the sheet already
    /// shows, it stays as it is, so nothing typed is lost.
    void start();

    Q_INVOKABLE void chooseMode(const QString &mode);
    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    Q_INVOKABLE void skip() { finish(false); }
    /// Ends the onboarding, then shows Sources with its custom-source sheet.
    Q_INVOKABLE void addSource() { finish(true); }

signals:
    void stepChanged();
    void namesChanged();
    void draftChanged();
    void finishingChanged();

private:
    void setStep(int step);
    QCoro::Task<> finish(bool addSource);

    SettingsController &m_settings;
    ConnectionController &m_connection;
    BridgeClient &m_bridge;
    FrameState &m_frame;
    AppConfig m_draft;
    int m_step = 0;
    bool m_finishing = false;
};

} // namespace kelvo
