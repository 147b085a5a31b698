/*
 * Turns a growing text into list rows split at line feeds, signalling views only about rows that
 * change. Two offsets persist between calls to follow(): where the open last paragraph starts and
 * how far the text was searched. They describe the same text as the rows, so clear() resets all
 * three together.
 */
#include "replyparagraphs.h"

namespace kelvo {

void ReplyParagraphs::follow(const QString &text)
{
    // Only lengths are compared, so a different text of the same length goes unnoticed unless
    // clear() came first.
    if (text.size() == m_scanned)
        return;
    if (text.size() < m_scanned) {
        clear();
        if (text.isEmpty())
            return;
    }

    const bool wasEmpty = m_paragraphs.isEmpty();
    if (wasEmpty) {
        beginInsertRows({}, 0, 0);
        m_paragraphs.append(QString());
        endInsertRows();
    }

    // Paragraphs finished by the new text are closed one by one; then the last one gets
    // what follows the last line feed.
    for (qsizetype i = text.indexOf(u'\n', m_scanned); i >= 0; i = text.indexOf(u'\n', i + 1)) {
        // For "ab\ncd" the line feed at 2 closes row 0 as "ab", m_lastStart becomes 3 and an empty
        // row 1 opens; the tail below fills it with "cd".
        const int closed = int(m_paragraphs.size() - 1);
        m_paragraphs[closed] = text.sliced(m_lastStart, i - m_lastStart);
        emit dataChanged(index(closed), index(closed), {TextRole});
        m_lastStart = i + 1;
        beginInsertRows({}, closed + 1, closed + 1);
        m_paragraphs.append(QString());
        endInsertRows();
    }
    m_scanned = text.size();

    const int last = int(m_paragraphs.size() - 1);
    QString tail = text.sliced(m_lastStart);
    if (tail != m_paragraphs[last] || wasEmpty) {
        m_paragraphs[last] = std::move(tail);
        emit dataChanged(index(last), index(last), {TextRole});
    }
}

void ReplyParagraphs::clear()
{
    if (!m_paragraphs.isEmpty()) {
        beginResetModel();
        m_paragraphs.clear();
        endResetModel();
    }
    m_lastStart = 0;
    m_scanned = 0;
}

int ReplyParagraphs::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_paragraphs.size());
}

QVariant ReplyParagraphs::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == TextRole || role == Qt::DisplayRole)
        return m_paragraphs.at(index.row());
    return {};
}

QHash<int, QByteArray> ReplyParagraphs::roleNames() const
{
    return {{TextRole, "paragraph"}};
}

} // namespace kelvo
