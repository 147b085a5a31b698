#pragma once

#include "settings.h"

#include <qcoro/qcorotask.h>

namespace kelvo {

class KeyValueStore;
class SecretStore;

/// Reads and writes the Settings record ("kelvo.settings.v1") and the view-mode flag
/// ("kelvo.detailed"); the API key goes to the SecretStore.
class SettingsStore {
public:
    SettingsStore(KeyValueStore &storage, SecretStore &secrets);

    /// Never fails: anything unreadable yields the defaults.
    QCoro::Task<Settings> loadSettings();
    /// Never fails: a storage that cannot be written is ignored.
    QCoro::Task<> saveSettings(Settings settings);

    /// Detailed unless the stored text is exactly "0".
    [[nodiscard]] bool readDetailedView() const;
    void writeDetailedView(bool detailed);

    [[nodiscard]] QString secretNotice() const;

private:
    KeyValueStore &m_storage;
    SecretStore &m_secrets;
};

} // namespace kelvo
