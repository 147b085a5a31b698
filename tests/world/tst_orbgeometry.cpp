#include "colourcode.h"
#include "orbgeometry.h"

#include <QColor>
#include <QTest>

#include <cmath>

using namespace kelvo::world;

class TestOrbGeometry : public QObject {
    Q_OBJECT

private slots:
    void pointCounts_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("points");
        QTest::newRow("assistant") << 66 << 5548;
        QTest::newRow("specialist") << 30 << 1146;
        QTest::newRow("dim specialist") << 24 << 730;
    }
    void pointCounts()
    {
        QFETCH(int, rows);
        QFETCH(int, points);
        const OrbGeometry geometry(rows, 1.0f, 7);
        QCOMPARE(geometry.pointCount(), points);
        QCOMPARE(OrbGeometry::pointCountFor(rows), points);
    }

    // Every point on the sphere, rings of six next to the poles, the longest ring on the
    // equator, odd rings offset by half a step, random numbers in [0, 1).
    void ringLayout()
    {
        const float radius = 2.75f;
        const OrbGeometry geometry(66, radius, 11);
        const auto &p = geometry.points();
        QHash<int, int> ringSizes; // by latitude in tenths of a degree
        QHash<int, float> firstLongitude;
        for (int i = 0; i < geometry.pointCount(); ++i) {
            const float x = p[4 * i], y = p[4 * i + 1], z = p[4 * i + 2], r = p[4 * i + 3];
            QVERIFY(std::abs(std::sqrt(x * x + y * y + z * z) - radius) < 1e-5f);
            QVERIFY(r >= 0.0f && r < 1.0f);
            const int lat = int(std::lround(std::asin(y / radius) * 1800.0 / M_PI));
            if (!ringSizes.contains(lat))
                firstLongitude[lat] = std::atan2(z, x);
            ++ringSizes[lat];
        }
        QCOMPARE(ringSizes.size(), 65);
        QCOMPARE(ringSizes.value(0), 132);
        const int nearPole = int(std::lround((180.0 / 66 - 90) * 10));
        QCOMPARE(ringSizes.value(nearPole), 6);
        QCOMPARE(ringSizes.value(-nearPole), 6);
        // Ring d = 1 is odd: its first point sits half a step (π/6) round.
        QVERIFY(std::abs(firstLongitude.value(nearPole) - float(M_PI / 6)) < 1e-4f);
        // Ring d = 2 is even: it starts at longitude 0.
        QVERIFY(std::abs(firstLongitude.value(int(std::lround((360.0 / 66 - 90) * 10))) ) < 1e-4f);
    }

    void seedsRepeatAndDiffer()
    {
        QCOMPARE(OrbGeometry(30, 1, 5).points(), OrbGeometry(30, 1, 5).points());
        QVERIFY(OrbGeometry(30, 1, 5).points() != OrbGeometry(30, 1, 6).points());
    }

    void colourCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("srgb"); // the expected colour before linearisation
        QTest::newRow("idle light") << "#5FF29E" << QColor(0x5F, 0xF2, 0x9E);
        QTest::newRow("lower case") << "#7a8088" << QColor(0x7a, 0x80, 0x88);
        QTest::newRow("short form") << "#fa0" << QColor(0xff, 0xaa, 0x00);
        QTest::newRow("hsl light") << "hsl(190, 90%, 66%)" << QColor::fromHslF(190.0f / 360, 0.9f, 0.66f);
        QTest::newRow("hsl dark") << "hsl(190, 70%, 14%)" << QColor::fromHslF(190.0f / 360, 0.7f, 0.14f);
        QTest::newRow("hsl fractional hue") << "hsl(157, 90%, 66%)" << QColor::fromHslF(157.0f / 360, 0.9f, 0.66f);
    }
    void colourCodes()
    {
        QFETCH(QString, code);
        QFETCH(QColor, srgb);
        const auto linear = linearColour(code);
        QVERIFY(linear.has_value());
        const auto expect = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        QVERIFY2(std::abs(linear->x() - expect(srgb.redF())) < 1e-4, qPrintable(code));
        QVERIFY2(std::abs(linear->y() - expect(srgb.greenF())) < 1e-4, qPrintable(code));
        QVERIFY2(std::abs(linear->z() - expect(srgb.blueF())) < 1e-4, qPrintable(code));
    }

    // HSL(190°, 90 %, 66 %) worked by hand: chroma 0.612, sRGB (0.354, 0.864, 0.966).
    void hslByHand()
    {
        const QVector3D srgb = hslToSrgb(190, 0.9, 0.66);
        QVERIFY(std::abs(srgb.x() - 0.354f) < 1e-3f);
        QVERIFY(std::abs(srgb.y() - 0.864f) < 1e-3f);
        QVERIFY(std::abs(srgb.z() - 0.966f) < 1e-3f);
        QVERIFY(std::abs(srgbToLinear(0.5f) - 0.21404f) < 1e-4f);
    }

    void notColours_data()
    {
        QTest::addColumn<QString>("code");
        for (const char *bad : {"", "#", "#12345", "#1234567", "#GGHHII", "#+12345", "red", "hsl(1,2,3)",
                                "hsl(190, 90%, 66%", "rgb(1, 2, 3)", "#\u00e9\u00e9\u00e9"})
            QTest::newRow(bad) << QString::fromUtf8(bad);
    }
    void notColours()
    {
        QFETCH(QString, code);
        QVERIFY(!linearColour(code).has_value());
    }
};

QTEST_GUILESS_MAIN(TestOrbGeometry)
#include "tst_orbgeometry.moc"
