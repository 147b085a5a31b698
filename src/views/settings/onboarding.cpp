/*
 * Walks the first-run sheet through steps 1 to 3 and stores its outcome. start() copies the
 * connection's AppConfig into a draft, chooseMode() and setCompany() edit that draft, and finish()
 * merges in the names from the Settings record, hands the result to the connection and the Bridge,
 * then hides the sheet. Step changes go through setStep(), which tells the frame whether the sheet
 * is showing.
 */
#include "onboarding.h"

#include "bridgeclient.h"
#include "connectioncontroller.h"
#include "framestate.h"
#include "settingscontroller.h"

#include <QPointer>

namespace kelvo {

Onboarding::Onboarding(SettingsController &settings, ConnectionController &connection, BridgeClient &bridge,
                       FrameState &frame, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_connection(connection)
    , m_bridge(bridge)
    , m_frame(frame)
{
    connect(&m_settings, &SettingsController::recordChanged, this, &Onboarding::namesChanged);
}

QString Onboarding::eyebrow() const
{
    return m_step == 0 ? QString() : QStringLiteral("Welcome \u00B7 step %1 of 3").arg(m_step);
}

QString Onboarding::useHeading() const
{
    return QStringLiteral("How will you use ") + m_settings.assistantName() + u'?';
}

QString Onboarding::sourceText() const
{
    return QStringLiteral("A database, website/API, or Google account \u2014 ") + m_settings.assistantName().toHtmlEscaped()
        + QStringLiteral(" sets up secure read-only access itself. You can also do this later via <b>Sources</b>.");
}

void Onboarding::setCompany(const QString &company)
{
    // Equal text is not enough to return: a draft whose JSON has no "company" entry still goes on
    // to setCompany(), even with an empty value.
    if (m_draft.company() == company && m_draft.toJson().contains(QLatin1String("company")))
        return;
    m_draft.setCompany(company);
    emit draftChanged();
}

void Onboarding::start()
{
    if (m_step != 0 || m_finishing)
        return;
    m_draft = m_connection.appConfig().value_or(AppConfig());
    emit draftChanged();
    setStep(1);
}

void Onboarding::chooseMode(const QString &mode)
{
    if (mode != QLatin1String("personal") && mode != QLatin1String("business"))
        return;
    m_draft.setMode(mode);
    emit draftChanged();
}

void Onboarding::next()
{
    if (m_step == 1 || m_step == 2)
        setStep(m_step + 1);
}

void Onboarding::back()
{
    if (m_step == 2 || m_step == 3)
        setStep(m_step - 1);
}

void Onboarding::setStep(int step)
{
    if (m_step == step)
        return;
    m_step = step;
    m_frame.setOnboardingShowing(step != 0);
    emit stepChanged();
}

QCoro::Task<> Onboarding::finish(bool addSource)
{
    if (m_step != 3 || m_finishing)
        co_return;
    // Set before the first co_await, so a second click during the save returns at the check above.
    m_finishing = true;
    emit finishingChanged();

    m_settings.save();
    AppConfig config = m_draft;
    config.setUserName(m_settings.userName());
    config.setAssistantName(m_settings.assistantName());
    config.setOnboarded(true);
    // The connection is handed the finished config before the Bridge answers, whether or not the
    // save then succeeds.
    m_connection.setAppConfig(config);

    // The object may be destroyed while the save is awaited, so members are touched again only
    // after this pointer is checked.
    const QPointer<Onboarding> self(this);
    // A failed save is not shown: the Bridge still says not onboarded, so the sheet
    // comes back after the next successful connection.
    co_await m_bridge.saveAppConfig(std::move(config));
    if (!self)
        co_return;
    m_finishing = false;
    emit finishingChanged();
    setStep(0);
    if (addSource) {
        // The check keeps the toggle from acting on a Sources view that is already open.
        if (m_frame.openView() != QLatin1String("sources"))
            m_frame.toggleView(QStringLiteral("sources"));
        m_frame.setAddSourceOpen(true);
    }
}

} // namespace kelvo
