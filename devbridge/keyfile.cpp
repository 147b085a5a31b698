/*
 * Supplies the API key from a file in the data folder, creating both when needed. A stored key
 * takes precedence, so it stays the same across restarts. A new key is returned only once its file
 * is committed; a failed write yields an empty string, not a key that the next start would not
 * know.
 */
#include "keyfile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

#include <array>

using namespace Qt::StringLiterals;

namespace devbridge {

QString loadOrCreateApiKey(const QString &dataDir, QString *error)
{
    if (!QDir(dataDir).exists()) {
        if (!QDir().mkpath(dataDir)) {
            *error = u"cannot create the data folder %1"_s.arg(dataDir);
            return {};
        }
        // Only a folder created here is restricted to its owner; an existing one keeps its mode.
        QFile::setPermissions(dataDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString path = QDir(dataDir).filePath(u"api-key"_s);

    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QString key = QString::fromUtf8(existing.readAll()).trimmed();
        if (!key.isEmpty())
            return key;
    }

    std::array<quint32, 8> words; // 32 bytes
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QString key = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words.data()), sizeof(words)).toHex());

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = u"cannot write %1: %2"_s.arg(path, file.errorString());
        return {};
    }
    // Restrict the temporary file before the key is in it; the rename keeps the mode.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(key.toLatin1() + '\n');
    // commit renames the temporary file over the target and also reports an earlier failed write,
    // so write needs no check of its own.
    if (!file.commit()) {
        *error = u"cannot write %1: %2"_s.arg(path, file.errorString());
        return {};
    }
    return key;
}

} // namespace devbridge
