#pragma once

#include <QString>
#include <QTest>

namespace testsupport {

/// The columns "uploadName" and "storedName" with the cases of the naming rule for
/// uploaded documents. The client predicts the name the Bridge lists an upload under,
/// so the client's rule and the development Bridge's are checked against this one table.
inline void addStoredNameRows()
{
    using namespace Qt::StringLiterals;
    QTest::addColumn<QString>("uploadName");
    QTest::addColumn<QString>("storedName");
    QTest::newRow("plain") << u"Notes (v2).txt"_s << u"Notes (v2).txt"_s;
    QTest::newRow("allowed punctuation") << u"Q4 plan (v2)_final-1.md"_s << u"Q4 plan (v2)_final-1.md"_s;
    QTest::newRow("space and number sign") << u"a b#c.txt"_s << u"a b_c.txt"_s;
    QTest::newRow("special characters") << u"a#b&c/é.md"_s << u"a_b_c__.md"_s;
    QTest::newRow("accents") << u"résumé.md"_s << u"r_sum_.md"_s;
    QTest::newRow("non-latin digits") << u"report ٣.txt"_s << u"report _.txt"_s;
    QTest::newRow("emoji is one character") << u"launch 🚀.txt"_s << u"launch _.txt"_s;
    QTest::newRow("path parts") << u"../../etc/passwd"_s << u".._.._etc_passwd"_s;
    QTest::newRow("cut to 120") << QString(130, u'x') + u".txt"_s << QString(120, u'x');
    // Counted in characters: an emoji before the cut takes one place, not two.
    QTest::newRow("emoji before the cut") << u"🚀"_s + QString(130, u'x') << u"_"_s + QString(119, u'x');
    QTest::newRow("emoji at the cut") << QString(119, u'x') + u"🚀🚀"_s << QString(119, u'x') + u"_"_s;
}

} // namespace testsupport
