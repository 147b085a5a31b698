/*
 * Feeds the settings page from the Settings record, the audio device list and the Bridge's rules.
 * Opening the page on permissions, selecting that section or changing the API key there starts
 * loadRules(), which replaces the rule list when its answer arrives. settingsChanged() compares
 * the old and new record to decide which signals to emit. Removing a rule runs as a coroutine
 * through a dialog and the Bridge before the list changes.
 */
#include "settingspage.h"

#include "bridgeclient.h"
#include "dialoghost.h"
#include "framestate.h"
#include "settingscontroller.h"

#include <QHostAddress>
#include <QPointer>
#include <QUrl>

namespace kelvo {

SettingsPage::SettingsPage(SettingsController &settings, BridgeClient &bridge, FrameState &frame, DialogHost &dialogs,
                           QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_bridge(bridge)
    , m_frame(frame)
    , m_dialogs(dialogs)
{
    connect(&m_settings, &SettingsController::changed, this, &SettingsPage::settingsChanged);
    connect(&m_devices, &AudioDeviceList::changed, this, &SettingsPage::devicesChanged);
}

QStringList SettingsPage::sections()
{
    return {QStringLiteral("account"), QStringLiteral("permissions"), QStringLiteral("voice")};
}

void SettingsPage::selectSection(const QString &id)
{
    if (!sections().contains(id))
        return;
    if (m_section != id) {
        m_section = id;
        emit sectionChanged();
    }
    // Runs even when the section was already selected, so choosing permissions again on an open
    // page reloads the rules.
    if (m_open && m_section == QLatin1String("permissions"))
        loadRules();
}

void SettingsPage::setOpen(bool open)
{
    if (m_open == open)
        return;
    m_open = open;
    // Following starts before the listing below, so a device that appears in between is not
    // missed.
    m_devices.setFollowing(open);
    if (!open)
        return;
    m_devices.refresh();
    if (m_section == QLatin1String("permissions"))
        loadRules();
}

QString SettingsPage::permissionsLine() const
{
    return QStringLiteral("What ") + m_settings.assistantName() + QStringLiteral(" and the specialists may do without asking.");
}

QString SettingsPage::wakeTitle() const
{
    return QStringLiteral("Wake word \u2014 \u201C") + m_settings.wakePhrase() + u'\u201D';
}

QString SettingsPage::wakeText() const
{
    return wakeTextFor(bridgeBaseUrl(m_settings.record()));
}

QString SettingsPage::wakeTextFor(const QString &bridgeBaseUrl)
{
    const QString host = QUrl(bridgeBaseUrl).host();
    const QHostAddress address(host);
    const bool local = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || (!address.isNull() && address.isLoopback());
    if (local)
        return QStringLiteral("Always listening, fully on this computer. Audio never leaves your machine.");
    // An address without a host part, such as one that does not parse, is shown as it was given.
    const QString where = host.isEmpty() ? bridgeBaseUrl : host;
    return QStringLiteral("Always listening. The microphone audio goes to the Bridge at ") + where
        + QStringLiteral(", which listens for the wake word.");
}

QVariantList SettingsPage::microphoneOptions() const
{
    // The qualifier is needed because the member of the same name hides the free function.
    return kelvo::microphoneOptions(m_devices.microphones(), m_settings.micId());
}

int SettingsPage::microphoneIndex() const
{
    return optionIndex(microphoneOptions(), m_settings.micId());
}

QString SettingsPage::speakerText() const
{
    return systemDefaultText(m_devices.speakers().size());
}

void SettingsPage::setWakeWord(bool on)
{
    m_settings.setWakeWord(on);
    m_settings.save();
}

void SettingsPage::setVoiceReplies(bool on)
{
    m_settings.setVoiceReplies(on);
    m_settings.save();
}

void SettingsPage::chooseMicrophone(const QString &micId)
{
    m_settings.setMicId(micId);
    m_settings.save();
}

void SettingsPage::removeRule(const QString &pattern)
{
    confirmAndRemove(pattern);
}

void SettingsPage::settingsChanged(const Settings &before, const Settings &after)
{
    if (before.assistantName != after.assistantName || bridgeBaseUrl(before) != bridgeBaseUrl(after))
        emit textsChanged();
    // A new choice can move the index and add or drop the "not connected" option.
    if (before.micId != after.micId)
        emit devicesChanged();
    if (before.apiKey != after.apiKey && m_open && m_section == QLatin1String("permissions"))
        loadRules();
}

QCoro::Task<> SettingsPage::loadRules()
{
    // Counted before the key check, so clearing the key also outdates an answer still under way.
    // If load 2 starts while load 1 waits, the first answer finds 2 in m_rulesLoad and is dropped.
    const quint64 load = ++m_rulesLoad;
    if (m_settings.apiKey().isEmpty())
        co_return;
    const QPointer<SettingsPage> self(this);
    const auto reply = co_await m_bridge.listRules();
    if (!self || load != m_rulesLoad)
        co_return;
    // A failed load empties the list rather than keeping the earlier rules.
    setRules(reply.ok() ? reply.value() : QStringList());
}

// The pattern is taken by value because the coroutine can outlive the caller's string while it
// waits.
QCoro::Task<> SettingsPage::confirmAndRemove(QString pattern)
{
    const QPointer<SettingsPage> self(this);
    // Named rather than braced in the call: GCC 12 destroys a braced temporary in a
    // co_await expression twice.
    ConfirmOptions options{pattern, QStringLiteral("Remove"), true};
    const bool yes = co_await confirmDialog(&m_dialogs, QStringLiteral("Remove this always-allow rule?"), std::move(options));
    if (!self || !yes)
        co_return;
    const auto removed = co_await m_bridge.removeRule(pattern);
    if (!self)
        co_return;
    if (!removed.ok()) {
        m_frame.setNotice(removed.message());
        co_return;
    }
    // Works on a copy of the list as it stands after both waits. Editing m_rules directly would
    // make setRules() find no difference and emit nothing.
    QStringList rules = m_rules;
    rules.removeOne(pattern);
    setRules(std::move(rules));
    m_frame.setNotice(QStringLiteral("rule removed \u2014 restart the Core to apply"));
}

void SettingsPage::setRules(QStringList rules)
{
    if (m_rules == rules)
        return;
    m_rules = std::move(rules);
    emit rulesChanged();
}

} // namespace kelvo
