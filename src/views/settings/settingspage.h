#pragma once

#include "audiodevicelist.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <qqmlintegration.h>
#include <qcoro/qcorotask.h>

namespace kelvo {

class BridgeClient;
class DialogHost;
class FrameState;
class SettingsController;
struct Settings;

/// The settings page as it reads right now: the chosen section, the always-allow rules,
/// the texts that depend on the names and the Bridge address, and the audio drop-downs.
/// Switches and device choices change the Settings record and store it at once.
class SettingsPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    /// "account", "permissions" or "voice".
    Q_PROPERTY(QString section READ section WRITE selectSection NOTIFY sectionChanged)
    Q_PROPERTY(QStringList sections READ sections CONSTANT)
    Q_PROPERTY(QStringList rules READ rules NOTIFY rulesChanged)
    Q_PROPERTY(QString permissionsLine READ permissionsLine NOTIFY textsChanged)
    Q_PROPERTY(QString wakeTitle READ wakeTitle NOTIFY textsChanged)
    Q_PROPERTY(QString wakeText READ wakeText NOTIFY textsChanged)
    /// Records with `value` and `text`; see microphoneOptions().
    Q_PROPERTY(QVariantList microphoneOptions READ microphoneOptions NOTIFY devicesChanged)
    Q_PROPERTY(int microphoneIndex READ microphoneIndex NOTIFY devicesChanged)
    Q_PROPERTY(QString speakerText READ speakerText NOTIFY devicesChanged)

public:
    SettingsPage(SettingsController &settings, BridgeClient &bridge, FrameState &frame, DialogHost &dialogs,
                 QObject *parent = nullptr);

    [[nodiscard]] QString section() const { return m_section; }
    void selectSection(const QString &id);
    [[nodiscard]] static QStringList sections();
    [[nodiscard]] QStringList rules() const { return m_rules; }
    [[nodiscard]] QString permissionsLine() const;
    [[nodiscard]] QString wakeTitle() const;
    [[nodiscard]] QString wakeText() const;
    [[nodiscard]] QVariantList microphoneOptions() const;
    [[nodiscard]] int microphoneIndex() const;
    [[nodiscard]] QString speakerText() const;

    /// What the wake-word row may promise: the audio stays on this computer only when the
    /// Bridge that listens for the wake word runs on it.
    [[nodiscard]] static QString wakeTextFor(const QString &bridgeBaseUrl);

    /// The page opened or closed; opening lists the devices and, on PERMISSIONS, the rules.
    void setOpen(bool open);
    [[nodiscard]] AudioDeviceList &devices() { return m_devices; }

    Q_INVOKABLE void setWakeWord(bool on);
    Q_INVOKABLE void setVoiceReplies(bool on);
    /// An option's value: a device id, or empty for the system default.
    Q_INVOKABLE void chooseMicrophone(const QString &micId);
    /// Asks, then removes the rule on the Bridge and from the list.
    Q_INVOKABLE void removeRule(const QString &pattern);

signals:
    void sectionChanged();
    void rulesChanged();
    void textsChanged();
    void devicesChanged();

private:
    void settingsChanged(const Settings &before, const Settings &after);
    QCoro::Task<> loadRules();
    QCoro::Task<> confirmAndRemove(QString pattern);
    void setRules(QStringList rules);

    SettingsController &m_settings;
    BridgeClient &m_bridge;
    FrameState &m_frame;
    DialogHost &m_dialogs;
    AudioDeviceList m_devices;
    QString m_section = QStringLiteral("account");
    QStringList m_rules;
    bool m_open = false;
    quint64 m_rulesLoad = 0; ///< the newest load; older answers are dropped
};

} // namespace kelvo
