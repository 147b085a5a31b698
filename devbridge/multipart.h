#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace devbridge {

/// One part of a multipart/form-data body.
struct FormPart {
    QByteArray name;              // the form field name
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray data;
};

/// Splits a multipart/form-data body; none and a reason in *error when the body or the
/// Content-Type header (which carries the boundary) is malformed.
std::optional<QList<FormPart>> parseFormData(const QByteArray &contentTypeHeader,
                                             const QByteArray &body, QString *error);

} // namespace devbridge
