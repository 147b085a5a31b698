#pragma once

#include "secretstore.h"

/// A credential store that lives in memory, for tests of what is stored where.
class MemorySecretStore final : public kelvo::SecretStore {
public:
    std::optional<QString> key;
    int writes = 0;

    QCoro::Task<std::optional<QString>> readKey() override { co_return key; }
    QCoro::Task<> writeKey(QString k) override
    {
        ++writes;
        key = k.isEmpty() ? std::nullopt : std::optional<QString>(k);
        co_return;
    }
    QString notice() const override { return {}; }
};
