#pragma once

#include <QJsonObject>
#include <QString>

namespace kelvo {

/// The per-user application document kept by the Bridge. Members this client does not
/// know stay in the object and go back to the Bridge with every save.
class AppConfig {
public:
    AppConfig() = default;
    explicit AppConfig(QJsonObject document) : m_document(std::move(document)) {}

    [[nodiscard]] QString userName() const;
    [[nodiscard]] QString assistantName() const;
    /// Only a JSON true counts.
    [[nodiscard]] bool onboarded() const;
    /// "business" or "personal"; anything else reads as personal.
    [[nodiscard]] QString mode() const;
    [[nodiscard]] QString company() const;

    void setUserName(const QString &name);
    void setAssistantName(const QString &name);
    void setOnboarded(bool onboarded);
    void setMode(const QString &mode);
    void setCompany(const QString &company);

    [[nodiscard]] const QJsonObject &toJson() const { return m_document; }

private:
    QJsonObject m_document;
};

} // namespace kelvo
