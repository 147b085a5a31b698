#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <qqmlintegration.h>

namespace kelvo {

/// The reply streaming in, cut at its line feeds: one row per paragraph. While the reply
/// grows only the last row changes and new rows are added after it, so the finished
/// paragraphs above are never laid out again.
class ReplyParagraphs : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the conversation")

public:
    enum Role { TextRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    /// Shows text, which must be the text shown before with more appended, or anything
    /// after clear(). Looks only at what was appended, and copies only the last paragraph.
    void follow(const QString &text);
    void clear();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    QStringList m_paragraphs;  // the last one may still grow
    qsizetype m_lastStart = 0; // where the last paragraph starts in the text
    qsizetype m_scanned = 0;   // the length of the text followed so far
};

} // namespace kelvo
