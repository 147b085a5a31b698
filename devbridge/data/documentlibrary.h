#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QString>

#include <optional>

namespace devbridge {

class Store;

/// The documents of the Knowledge view. The index (name, kind, size, where the bytes
/// are) is the Documents collection of the Store; uploaded bytes live in
/// <dataDir>/documents/ under generated file names, or in memory without a data folder.
class DocumentLibrary
{
public:
    static constexpr qsizetype maxUploadBytes = 20 * 1024 * 1024;
    static constexpr qsizetype maxNameLength = 120;

    // The server's naming rule for uploads: every character other than an ASCII letter,
    // a digit, "_", ".", "-", a space, "(" or ")" becomes "_", and the result is cut to
    // its first 120 characters. Clients predict the listed name from this rule.
    static QString storedName(const QString &uploadName);
    // A short type label: the extension in capitals ("PDF"), or "FILE" without one.
    static QString kindOf(const QString &name);
    // Whether a text preview exists for this kind of file.
    static bool isTextLike(const QString &name);

    explicit DocumentLibrary(Store &store);

    [[nodiscard]] QJsonArray list() const; // {name, kind, size} per document

    enum class TextStatus { Found, Unknown, Unsupported };
    struct TextLookup {
        TextStatus status;
        QString text;
    };
    [[nodiscard]] TextLookup text(const QString &name) const;

    // Stores the bytes under storedName(uploadName), replacing a document of that name;
    // returns the stored name, or none when the bytes could not be written.
    std::optional<QString> add(const QString &uploadName, const QByteArray &bytes);
    bool remove(const QString &name);

private:
    [[nodiscard]] QString blobPath(const QString &blob) const;
    [[nodiscard]] std::optional<QByteArray> readBlob(const QString &blob) const;
    void dropBlob(const QString &blob);

    Store &m_store;
    QHash<QString, QByteArray> m_memoryBlobs; // used without a data folder
};

} // namespace devbridge
