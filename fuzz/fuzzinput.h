#pragma once

// Shared by the fuzz targets: reading choices out of the fuzzer's bytes.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <cstddef>
#include <cstdint>

namespace kelvo::fuzz {

/// Takes values from the front of the input; once it runs dry every value is 0 and every
/// piece is empty, so a target never reads past the end.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t *data, std::size_t size)
        : m_data(reinterpret_cast<const char *>(data)), m_size(qsizetype(size))
    {
    }

    [[nodiscard]] std::uint8_t byte()
    {
        return m_pos < m_size ? std::uint8_t(m_data[m_pos++]) : 0;
    }
    /// The next `count` bytes, or fewer at the end.
    [[nodiscard]] QByteArrayView take(qsizetype count)
    {
        const qsizetype n = qMin(count, m_size - m_pos);
        const QByteArrayView piece(m_data + m_pos, n);
        m_pos += n;
        return piece;
    }
    /// Everything up to the next line feed (which is consumed), or the rest.
    [[nodiscard]] QByteArrayView line()
    {
        qsizetype end = m_pos;
        while (end < m_size && m_data[end] != '\n')
            ++end;
        const QByteArrayView piece(m_data + m_pos, end - m_pos);
        m_pos = end < m_size ? end + 1 : end;
        return piece;
    }
    [[nodiscard]] QByteArrayView rest() { return take(m_size - m_pos); }
    [[nodiscard]] bool atEnd() const { return m_pos >= m_size; }

private:
    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos = 0;
};

/// Cuts bytes into the pieces a network might deliver: the sizes come from `seed` (one
/// byte per piece, 1 to 64 bytes, cycling), so the same input always splits the same way.
inline QList<QByteArrayView> chunked(QByteArrayView bytes, QByteArrayView seed)
{
    QList<QByteArrayView> pieces;
    qsizetype pos = 0;
    qsizetype i = 0;
    while (pos < bytes.size()) {
        const qsizetype size = seed.isEmpty() ? bytes.size() : 1 + std::uint8_t(seed[i++ % seed.size()]) % 64;
        const qsizetype n = qMin(size, bytes.size() - pos);
        pieces.append(bytes.sliced(pos, n));
        pos += n;
    }
    return pieces;
}

} // namespace kelvo::fuzz
