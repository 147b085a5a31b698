/*
 * Gives typed access to single members of the one JSON object the class holds. Nothing is cached,
 * so a getter sees a setter's value at once and toJson() hands out the current state.
 */
#include "appconfig.h"

#include "jsonread.h"

namespace kelvo {

QString AppConfig::userName() const { return json::stringOr(m_document.value(QLatin1String("userName"))); }
QString AppConfig::assistantName() const { return json::stringOr(m_document.value(QLatin1String("assistantName"))); }
bool AppConfig::onboarded() const { return json::boolean(m_document.value(QLatin1String("onboarded"))).value_or(false); }
QString AppConfig::company() const { return json::stringOr(m_document.value(QLatin1String("company"))); }

QString AppConfig::mode() const
{
    // The comparison is exact and case-sensitive, so "Business" reads as personal.
    return json::string(m_document.value(QLatin1String("mode"))) == QStringLiteral("business")
        ? QStringLiteral("business")
        : QStringLiteral("personal");
}

void AppConfig::setUserName(const QString &name) { m_document.insert(QLatin1String("userName"), name); }
void AppConfig::setAssistantName(const QString &name) { m_document.insert(QLatin1String("assistantName"), name); }
void AppConfig::setOnboarded(bool onboarded) { m_document.insert(QLatin1String("onboarded"), onboarded); }
// The text is stored unchecked: after setMode("team"), mode() returns "personal" while toJson()
// still carries "team".
void AppConfig::setMode(const QString &mode) { m_document.insert(QLatin1String("mode"), mode); }
void AppConfig::setCompany(const QString &company) { m_document.insert(QLatin1String("company"), company); }

} // namespace kelvo
