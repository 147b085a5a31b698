#include "phonematch.h"

#include <QList>

#include <algorithm>

namespace devbridge {

PhoneMatch findPhones(const QStringList &pattern, const QStringList &phones)
{
    if (pattern.isEmpty())
        return {};
    // Edit distance where the match may start anywhere in phones for free (row 0 is all
    // zeros) and end anywhere (the minimum of the last row).
    QList<qsizetype> previous(phones.size() + 1, 0);
    QList<qsizetype> current(phones.size() + 1, 0);
    for (qsizetype i = 1; i <= pattern.size(); ++i) {
        current[0] = i;
        for (qsizetype j = 1; j <= phones.size(); ++j) {
            const qsizetype substitute = previous[j - 1] + (pattern[i - 1] == phones[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
        }
        std::swap(previous, current);
    }
    const auto best = std::min_element(previous.cbegin(), previous.cend());
    return {double(*best) / double(pattern.size()), qsizetype(best - previous.cbegin())};
}

} // namespace devbridge
