#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace kelvo {

/// Where the API key lives: never in the settings file.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    /// The stored key; nullopt when none is stored.
    virtual QCoro::Task<std::optional<QString>> readKey() = 0;
    /// Stores the key; an empty key removes it. Never fails: a store that cannot be
    /// written leaves the key in effect for this run only.
    virtual QCoro::Task<> writeKey(QString key) = 0;
    /// A sentence for the user when the key is not kept in the platform's credential
    /// store; empty otherwise.
    [[nodiscard]] virtual QString notice() const = 0;
};

/// The platform's Secret Service through QtKeychain. Where none answers, the key goes to
/// a file that only the user can read (mode 0600), and `notice` says so.
class KeychainSecretStore final : public SecretStore {
public:
    KeychainSecretStore(QString service, QString fallbackFile);

    QCoro::Task<std::optional<QString>> readKey() override;
    QCoro::Task<> writeKey(QString key) override;
    [[nodiscard]] QString notice() const override;

private:
    [[nodiscard]] std::optional<QString> readFallback() const;
    bool writeFallback(const QString &key) const;

    QString m_service;
    QString m_fallbackFile;
    bool m_usingFallback = false;
};

} // namespace kelvo
