/*
 * Keeps a document's index entry in the Store and its uploaded bytes apart, joined by a random
 * blob name. An upload's name is first reduced to its stored form, and that form is the key for
 * later lookups and removals. Whether the Store is persistent decides in each blob operation
 * between a file and the in-memory hash, so add, read and drop have to agree on that test.
 */
#include "documentlibrary.h"

#include "apitypes.h"
#include "store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcDocuments, "kelvo.devbridge.documents")

namespace devbridge {

namespace {

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 does not start an extension, so ".env" has none, and neither has a name
    // without a dot. "archive.tar.gz" gives "gz".
    return dot <= 0 ? QString() : name.mid(dot + 1).toLower();
}

// Blob names are generated here and checked against their pattern before every use, so
// that not even a hand-edited index can point outside the documents folder.
bool isBlobName(const QString &blob)
{
    static const QRegularExpression pattern(u"^[0-9a-f]{32}\\.bin$"_s);
    return pattern.match(blob).hasMatch();
}

QString newBlobName()
{
    // Four 32-bit words are 16 bytes, or 32 lowercase hex digits, exactly what isBlobName()
    // accepts. Change the two together.
    quint32 words[4];
    QRandomGenerator::global()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex())
           + u".bin"_s;
}

} // namespace

QString DocumentLibrary::storedName(const QString &uploadName)
{
    QString result;
    // Count characters, not UTF-16 units: an emoji becomes one "_".
    for (const char32_t c : uploadName.toUcs4()) {
        // Each character adds exactly one unit to the result, so its size is also the character
        // count. "a😀/b.txt" becomes "a__b.txt".
        if (result.size() == maxNameLength)
            break;
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                             || c == '_' || c == '.' || c == '-' || c == ' ' || c == '(' || c == ')';
        result.append(allowed ? QChar(char16_t(c)) : u'_');
    }
    return result;
}

QString DocumentLibrary::kindOf(const QString &name)
{
    const QString extension = extensionOf(name);
    return extension.isEmpty() ? u"FILE"_s : extension.toUpper();
}

bool DocumentLibrary::isTextLike(const QString &name)
{
    static const QStringList textExtensions = {u"txt"_s, u"md"_s,  u"markdown"_s, u"csv"_s, u"tsv"_s,
                                               u"json"_s, u"log"_s, u"yaml"_s,    u"yml"_s};
    return textExtensions.contains(extensionOf(name));
}

DocumentLibrary::DocumentLibrary(Store &store) : m_store(store) {}

QJsonArray DocumentLibrary::list() const
{
    QJsonArray documents;
    for (const QJsonValue &entry : m_store.array(Collection::Documents)) {
        const QJsonObject document = entry.toObject();
        // Copies chosen fields, which keeps blob names and inline text out of the listing.
        documents.append(QJsonObject{{u"name"_s, document.value(u"name")},
                                     {u"kind"_s, document.value(u"kind")},
                                     {u"size"_s, document.value(u"size")}});
    }
    return documents;
}

DocumentLibrary::TextLookup DocumentLibrary::text(const QString &name) const
{
    const QJsonArray documents = m_store.array(Collection::Documents);
    const qsizetype index = indexOfMember(documents, u"name", name);
    // Existence is tested before the type, so a missing "x.pdf" is Unknown and a listed one is
    // Unsupported.
    if (index < 0)
        return {TextStatus::Unknown, {}};
    if (!isTextLike(name))
        return {TextStatus::Unsupported, {}};
    const QJsonObject document = documents.at(index).toObject();
    // Seeded documents carry their text inline; uploads keep their bytes in a blob.
    if (document.contains(u"text"))
        return {TextStatus::Found, document.value(u"text").toString()};
    // A blob that cannot be read is reported like a missing document.
    const std::optional<QByteArray> bytes = readBlob(document.value(u"blob").toString());
    if (!bytes)
        return {TextStatus::Unknown, {}};
    return {TextStatus::Found, QString::fromUtf8(*bytes)};
}

std::optional<QString> DocumentLibrary::add(const QString &uploadName, const QByteArray &bytes)
{
    // Different upload names can share a stored name: "a?.txt" and "a*.txt" both become "a_.txt",
    // and the later one replaces the earlier.
    const QString name = storedName(uploadName);
    const QString blob = newBlobName();
    if (m_store.isPersistent()) {
        QDir().mkpath(QFileInfo(blobPath(blob)).absolutePath());
        QSaveFile file(blobPath(blob));
        // QSaveFile writes to a temporary file and puts it in place on commit, so a failed write
        // leaves no partial blob. The index has not been touched yet, so an existing document of
        // that name also survives the failure.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            qCWarning(lcDocuments).noquote() << "cannot write" << file.fileName() << file.errorString();
            return std::nullopt;
        }
    } else {
        m_memoryBlobs.insert(blob, bytes);
    }

    QJsonArray documents = m_store.array(Collection::Documents);
    const qsizetype existing = indexOfMember(documents, u"name", name);
    if (existing >= 0) {
        // A replaced document loses its old bytes and its place: the new entry goes to the front.
        dropBlob(documents.at(existing).toObject().value(u"blob").toString());
        documents.removeAt(existing);
    }
    documents.prepend(QJsonObject{{u"name"_s, name},
                                  {u"kind"_s, kindOf(name)},
                                  {u"size"_s, bytes.size()},
                                  {u"blob"_s, blob}});
    m_store.replace(Collection::Documents, documents);
    return name;
}

// The name is not passed through storedName() here, so callers must give it as listed.
bool DocumentLibrary::remove(const QString &name)
{
    QJsonArray documents = m_store.array(Collection::Documents);
    const qsizetype index = indexOfMember(documents, u"name", name);
    if (index < 0)
        return false;
    dropBlob(documents.at(index).toObject().value(u"blob").toString());
    documents.removeAt(index);
    m_store.replace(Collection::Documents, documents);
    return true;
}

QString DocumentLibrary::blobPath(const QString &blob) const
{
    return QDir(m_store.dataDir()).filePath(u"documents/"_s + blob);
}

// None means the bytes are unavailable; an empty document gives an empty array instead.
std::optional<QByteArray> DocumentLibrary::readBlob(const QString &blob) const
{
    if (!isBlobName(blob))
        return std::nullopt;
    if (!m_store.isPersistent()) {
        const auto it = m_memoryBlobs.constFind(blob);
        return it == m_memoryBlobs.cend() ? std::nullopt : std::optional<QByteArray>(*it);
    }
    QFile file(blobPath(blob));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

void DocumentLibrary::dropBlob(const QString &blob)
{
    if (!m_store.isPersistent()) {
        m_memoryBlobs.remove(blob);
        return;
    }
    // A seeded document has no blob name, so the check fails and no file is touched.
    if (isBlobName(blob))
        QFile::remove(blobPath(blob));
}

} // namespace devbridge
