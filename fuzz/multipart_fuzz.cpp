// The development Bridge's multipart/form-data reader (uploads and recordings): the
// first line is the Content-Type header, the rest the body.

#include "fuzzinput.h"
#include "multipart.h"

#include <cstdlib>

using namespace devbridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvo::fuzz::FuzzInput input(data, size);
    const QByteArray contentType = input.line().toByteArray();
    const QByteArray body = input.rest().toByteArray();
    QString error;
    const std::optional<QList<FormPart>> parts = parseFormData(contentType, body, &error);
    if (parts) {
        qsizetype total = 0;
        for (const FormPart &part : *parts)
            total += part.data.size() + part.name.size();
        if (total > body.size())
            std::abort(); // parts made of more bytes than the body had
    } else if (error.isEmpty()) {
        std::abort(); // a refusal must say why
    }
    return 0;
}
