#include "secretstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace kelvo {

namespace {
const QString kKeyName = QStringLiteral("api-key");

// Runs a keychain job to its end. Jobs are owned here rather than auto-deleted so that
// their result can be read after the coroutine resumes.
QCoro::Task<> runJob(QKeychain::Job &job)
{
    job.setAutoDelete(false);
    job.setKey(kKeyName);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
}
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, QString fallbackFile)
    : m_service(std::move(service))
    , m_fallbackFile(std::move(fallbackFile))
{
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::readKey()
{
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    co_await runJob(*job);
    if (job->error() == QKeychain::NoError) {
        m_usingFallback = false;
        co_return job->textData();
    }
    // Not found in the keychain, or no keychain at all: a key written while no Secret
    // Service answered may be waiting in the fallback file.
    const auto fromFile = readFallback();
    m_usingFallback = fromFile.has_value() || job->error() != QKeychain::EntryNotFound;
    co_return fromFile;
}

QCoro::Task<> KeychainSecretStore::writeKey(QString key)
{
    if (key.isEmpty()) {
        auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
        co_await runJob(*job);
        QFile::remove(m_fallbackFile);
        co_return;
    }

    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setTextData(key);
    co_await runJob(*job);
    if (job->error() == QKeychain::NoError) {
        QFile::remove(m_fallbackFile);
        m_usingFallback = false;
        co_return;
    }
    m_usingFallback = writeFallback(key);
}

QString KeychainSecretStore::notice() const
{
    if (!m_usingFallback)
        return {};
    return QStringLiteral("No Secret Service available: the API key is kept in %1, readable only by you.")
        .arg(QDir::toNativeSeparators(m_fallbackFile));
}

std::optional<QString> KeychainSecretStore::readFallback() const
{
    QFile file(m_fallbackFile);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool KeychainSecretStore::writeFallback(const QString &key) const
{
    QDir().mkpath(QFileInfo(m_fallbackFile).absolutePath());
    QSaveFile file(m_fallbackFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Restrict the temporary file before the key is written into it; the rename keeps
    // the mode.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key.toUtf8());
    return file.commit();
}

} // namespace kelvo
