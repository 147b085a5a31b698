#include "secretstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTimer>
#include <qcoro/qcorotimer.h>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

namespace kelvo {

namespace {
const QString kKeyName = QStringLiteral("api-key");

// How long a Secret Service may take to answer. One that is there answers in
// milliseconds; one started on demand that waits for an unlock nobody can give would
// otherwise keep the window from ever showing.
constexpr std::chrono::milliseconds kKeychainPatience{5000};

struct JobOutcome {
    bool answered = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString text;
};

// Runs a keychain job until it answers or the patience runs out. The job deletes itself
// once finished, also when that happens after we stopped waiting. The patience is a timer
// of our own that an answer cuts short: a Secret Service that never replies must not hold
// a read or a save for ever.
QCoro::Task<JobOutcome> runJob(QKeychain::Job *job)
{
    auto outcome = std::make_shared<JobOutcome>();
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(job, &QKeychain::Job::finished, &patience, [outcome, &patience](QKeychain::Job *finished) {
        outcome->answered = true;
        outcome->error = finished->error();
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            outcome->text = read->textData();
        patience.start(0);
    });
    job->setAutoDelete(true);
    job->setKey(kKeyName);
    patience.start(kKeychainPatience);
    job->start();
    if (!outcome->answered)
        co_await patience;
    co_return *outcome;
}
} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, QString fallbackFile)
    : m_service(std::move(service))
    , m_fallbackFile(std::move(fallbackFile))
{
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::readKey()
{
    const JobOutcome read = co_await runJob(new QKeychain::ReadPasswordJob(m_service));
    if (read.answered && read.error == QKeychain::NoError) {
        m_usingFallback = false;
        co_return read.text;
    }
    // Not found in the keychain, or no keychain at all: a key written while no Secret
    // Service answered may be waiting in the fallback file.
    const auto fromFile = readFallback();
    m_usingFallback = fromFile.has_value() || !read.answered || read.error != QKeychain::EntryNotFound;
    co_return fromFile;
}

QCoro::Task<> KeychainSecretStore::writeKey(QString key)
{
    if (key.isEmpty()) {
        co_await runJob(new QKeychain::DeletePasswordJob(m_service));
        QFile::remove(m_fallbackFile);
        co_return;
    }

    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(key);
    const JobOutcome written = co_await runJob(job);
    if (written.answered && written.error == QKeychain::NoError) {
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
