#pragma once

#include <QStringList>

namespace devbridge {

/// Where a phone sequence occurs, approximately, inside a longer one.
struct PhoneMatch {
    double errorRate = 1.0; // edits needed / length of the pattern; 0 is an exact match
    qsizetype end = -1;     // index in the searched sequence just past the match
};

/// The best approximate occurrence of pattern anywhere in phones: the smallest number of
/// substitutions, insertions and deletions that turns some stretch of phones into the
/// pattern. Ties go to the earliest end. An empty pattern matches nothing.
[[nodiscard]] PhoneMatch findPhones(const QStringList &pattern, const QStringList &phones);

} // namespace devbridge
