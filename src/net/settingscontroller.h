#pragma once

#include "settings.h"

#include <QObject>
#include <qqmlintegration.h>

namespace kelvo {

class SettingsStore;

/// The Settings record as the screens edit it: every edit takes effect at once and is
/// announced as a change; only `save` writes it to storage.
class SettingsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString baseUrl READ baseUrl WRITE setBaseUrl NOTIFY recordChanged)
    Q_PROPERTY(QString bridgeUrl READ bridgeUrl WRITE setBridgeUrl NOTIFY recordChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY recordChanged)
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY recordChanged)
    Q_PROPERTY(QString assistantName READ assistantName WRITE setAssistantName NOTIFY recordChanged)
    Q_PROPERTY(bool voiceReplies READ voiceReplies WRITE setVoiceReplies NOTIFY recordChanged)
    Q_PROPERTY(bool wakeWord READ wakeWord WRITE setWakeWord NOTIFY recordChanged)
    Q_PROPERTY(QString micId READ micId WRITE setMicId NOTIFY recordChanged)
    Q_PROPERTY(QString wakePhrase READ wakePhrase NOTIFY recordChanged)
    Q_PROPERTY(QString credentialNotice READ credentialNotice NOTIFY credentialNoticeChanged)

public:
    SettingsController(SettingsStore &store, Settings loaded, QObject *parent = nullptr);

    [[nodiscard]] const Settings &record() const { return m_record; }

    [[nodiscard]] QString baseUrl() const { return m_record.baseUrl; }
    [[nodiscard]] QString bridgeUrl() const { return m_record.bridgeUrl; }
    [[nodiscard]] QString apiKey() const { return m_record.apiKey; }
    [[nodiscard]] QString userName() const { return m_record.userName; }
    [[nodiscard]] QString assistantName() const { return m_record.assistantName; }
    [[nodiscard]] bool voiceReplies() const { return m_record.voiceReplies; }
    [[nodiscard]] bool wakeWord() const { return m_record.wakeWord; }
    [[nodiscard]] QString micId() const { return m_record.micId; }
    /// "Hey " and the assistant's name.
    [[nodiscard]] QString wakePhrase() const { return QStringLiteral("Hey ") + m_record.assistantName; }
    [[nodiscard]] QString credentialNotice() const { return m_credentialNotice; }

    void setBaseUrl(const QString &v) { edit(&Settings::baseUrl, v); }
    void setBridgeUrl(const QString &v) { edit(&Settings::bridgeUrl, v); }
    void setApiKey(const QString &v) { edit(&Settings::apiKey, v); }
    void setUserName(const QString &v) { edit(&Settings::userName, v); }
    void setAssistantName(const QString &v) { edit(&Settings::assistantName, v); }
    void setVoiceReplies(bool v) { edit(&Settings::voiceReplies, v); }
    void setWakeWord(bool v) { edit(&Settings::wakeWord, v); }
    void setMicId(const QString &v) { edit(&Settings::micId, v); }

    /// Takes the names the Bridge holds, each only when non-empty. Not saved.
    void mergeNames(const QString &userName, const QString &assistantName);

    /// Writes the record to storage and announces it again, changed or not; `saved`
    /// follows once the key has reached the keychain or its fallback file.
    Q_INVOKABLE void save();

signals:
    /// Every edit, merge and save; `before` equals `after` for a save.
    void changed(const kelvo::Settings &before, const kelvo::Settings &after);
    void recordChanged();
    void credentialNoticeChanged();
    void saved();

private:
    template <typename T>
    void edit(T Settings::*field, const T &value)
    {
        if (m_record.*field == value)
            return;
        Settings next = m_record;
        next.*field = value;
        replace(std::move(next));
    }
    void replace(Settings next);
    void refreshCredentialNotice();

    SettingsStore &m_store;
    Settings m_record;
    QString m_credentialNotice;
};

} // namespace kelvo
