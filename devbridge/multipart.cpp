/*
 * Turns a multipart/form-data body into a list of parts. parseFormData takes the boundary from the
 * Content-Type header, then walks the body from delimiter to delimiter, reading the headers of
 * each part and copying its data. headerParams serves both that header and the Content-Disposition
 * line of a part. The result is all or nothing: if the body ends before the closing delimiter, the
 * parts gathered so far are dropped and an error is reported.
 */
#include "multipart.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

struct HeaderParam {
    QByteArray name; // lower-case
    QByteArray value;
};

// Parses `value; a=b; c="d;e"` into its parameters (the leading value is skipped).
// Quoted strings may hold ";" and backslash escapes.
QList<HeaderParam> headerParams(QByteArrayView header)
{
    QList<HeaderParam> params;
    qsizetype i = header.indexOf(';');
    if (i < 0)
        return params;
    ++i;
    while (i < header.size()) {
        while (i < header.size() && (header[i] == ' ' || header[i] == '\t' || header[i] == ';'))
            ++i;
        const qsizetype nameStart = i;
        while (i < header.size() && header[i] != '=' && header[i] != ';')
            ++i;
        HeaderParam param;
        param.name = header.sliced(nameStart, i - nameStart).trimmed().toByteArray().toLower();
        if (i < header.size() && header[i] == '=') {
            ++i;
            if (i < header.size() && header[i] == '"') {
                ++i;
                while (i < header.size() && header[i] != '"') {
                    // The backslash is dropped and the character after it taken literally, so an
                    // escaped quote does not end the value.
                    if (header[i] == '\\' && i + 1 < header.size())
                        ++i;
                    param.value.append(header[i]);
                    ++i;
                }
                // In an unterminated string this moves i one past the end, which the i <
                // header.size() tests tolerate.
                ++i; // closing quote
            } else {
                const qsizetype valueStart = i;
                while (i < header.size() && header[i] != ';')
                    ++i;
                param.value = header.sliced(valueStart, i - valueStart).trimmed().toByteArray();
            }
        }
        if (!param.name.isEmpty())
            params.append(param);
    }
    return params;
}

// Returns the first parameter with this name, which must be given in lower case. found tells a
// missing parameter from one with an empty value.
QByteArray paramValue(const QList<HeaderParam> &params, QByteArrayView name, bool *found = nullptr)
{
    for (const HeaderParam &param : params) {
        if (param.name == name) {
            if (found)
                *found = true;
            return param.value;
        }
    }
    if (found)
        *found = false;
    return {};
}

// filename*=UTF-8''na%C3%AFve.txt (RFC 5987) wins over a plain filename.
std::optional<QString> fileNameOf(const QList<HeaderParam> &params)
{
    bool found = false;
    const QByteArray extended = paramValue(params, "filename*", &found);
    if (found) {
        const qsizetype quote = extended.indexOf("''");
        // Another charset, or a language tag between the two quotes, fails this test and leaves
        // the plain filename to decide.
        if (quote >= 0 && extended.left(quote).compare("utf-8", Qt::CaseInsensitive) == 0)
            return QUrl::fromPercentEncoding(extended.mid(quote + 2));
    }
    const QByteArray plain = paramValue(params, "filename", &found);
    if (found)
        return QString::fromUtf8(plain);
    return std::nullopt;
}

} // namespace

std::optional<QList<FormPart>> parseFormData(const QByteArray &contentTypeHeader,
                                             const QByteArray &body, QString *error)
{
    if (!contentTypeHeader.trimmed().toLower().startsWith("multipart/form-data")) {
        *error = u"expected a multipart/form-data body"_s;
        return std::nullopt;
    }
    // Read from the header as sent, not from the lower-cased copy above, because boundaries are
    // case-sensitive.
    const QByteArray boundary = paramValue(headerParams(contentTypeHeader), "boundary");
    if (boundary.isEmpty() || boundary.size() > 200) {
        *error = u"the multipart body has no usable boundary"_s;
        return std::nullopt;
    }
    const QByteArray delimiter = "--" + boundary;
    // The line break before a delimiter belongs to the delimiter, so it does not end up in the
    // data.
    const QByteArray nextDelimiter = "\r\n" + delimiter;

    QList<FormPart> parts;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) {
        *error = u"the multipart body holds no part"_s;
        return std::nullopt;
    }
    pos += delimiter.size();
    while (true) {
        if (body.mid(pos, 2) == "--")
            return parts; // the closing delimiter
        const qsizetype lineEnd = body.indexOf("\r\n", pos);
        if (lineEnd < 0)
            break;
        // Searching from lineEnd itself finds the blank line of a part without headers. With
        // boundary b and the body --b\r\n\r\nhi\r\n--b--, lineEnd and headersEnd are both 3,
        // dataStart is 7, dataEnd is 9 and pos becomes 14, where the closing "--" stands.
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", lineEnd);
        if (headersEnd < 0)
            break;
        const qsizetype dataStart = headersEnd + 4;
        const qsizetype dataEnd = body.indexOf(nextDelimiter, dataStart);
        if (dataEnd < 0)
            break;

        FormPart part;
        // For a part without headers the difference is -2; qMax makes it 0, so that no data is
        // read as headers.
        const QList<QByteArray> headerLines = body.mid(lineEnd + 2, qMax<qsizetype>(0, headersEnd - lineEnd - 2)).split('\n');
        for (const QByteArray &rawLine : headerLines) {
            const QByteArray line = rawLine.trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-disposition") {
                const QList<HeaderParam> params = headerParams(value);
                part.name = paramValue(params, "name");
                part.fileName = fileNameOf(params);
            } else if (name == "content-type") {
                part.contentType = value;
            }
        }
        part.data = body.mid(dataStart, dataEnd - dataStart);
        parts.append(part);
        pos = dataEnd + nextDelimiter.size();
    }
    *error = u"the multipart body is truncated"_s;
    return std::nullopt;
}

} // namespace devbridge
