#include "settingscontroller.h"

#include "settingsstore.h"

#include <QPointer>

namespace kelvo {

SettingsController::SettingsController(SettingsStore &store, Settings loaded, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_record(std::move(loaded))
    , m_credentialNotice(store.secretNotice())
{
}

void SettingsController::replace(Settings next)
{
    const Settings before = std::exchange(m_record, std::move(next));
    emit recordChanged();
    emit changed(before, m_record);
}

void SettingsController::mergeNames(const QString &userName, const QString &assistantName)
{
    Settings next = m_record;
    if (!userName.isEmpty())
        next.userName = userName;
    if (!assistantName.isEmpty())
        next.assistantName = assistantName;
    if (next != m_record)
        replace(std::move(next));
}

void SettingsController::save()
{
    [](QPointer<SettingsController> self, SettingsStore &store, Settings record) -> QCoro::Task<> {
        co_await store.saveSettings(std::move(record));
        if (!self)
            co_return;
        self->refreshCredentialNotice();
        emit self->saved();
    }(this, m_store, m_record);
    emit changed(m_record, m_record);
}

void SettingsController::refreshCredentialNotice()
{
    const QString notice = m_store.secretNotice();
    if (notice == m_credentialNotice)
        return;
    m_credentialNotice = notice;
    emit credentialNoticeChanged();
}

} // namespace kelvo
