/*
 * Two tables pin down how amounts and percentages become text, with a row for each rounding,
 * grouping or sign case. A row holds an optional number and the exact string expected, and the
 * test function after each table passes that number to one formatter.
 */
#include "formatters.h"

#include <QTest>

using namespace kelvo;

class TestFormatters : public QObject {
    Q_OBJECT
private slots:
    void euro_data()
    {
        QTest::addColumn<std::optional<double>>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << std::optional<double>() << "—";
        QTest::newRow("zero") << std::optional<double>(0) << "€0.00";
        QTest::newRow("small") << std::optional<double>(5) << "€5.00";
        QTest::newRow("half cent rounds away") << std::optional<double>(12.345) << "€12.35";
        QTest::newRow("more decimals") << std::optional<double>(12.346) << "€12.35";
        // The nearest double to 1.005 lies just below it, so rounding the binary value would give
        // 1.00. The digits as written have to be rounded instead.
        QTest::newRow("1.005 as written") << std::optional<double>(1.005) << "€1.01";
        // The number of decimals is chosen before rounding: 99.999 is below 100 and keeps two,
        // even though the result reads 100.00.
        QTest::newRow("just below 100 rounds up to 100.00") << std::optional<double>(99.999) << "€100.00";
        QTest::newRow("99.5") << std::optional<double>(99.5) << "€99.50";
        QTest::newRow("100 whole") << std::optional<double>(100) << "€100";
        // From 100 upwards the cents are dropped, and a half goes away from zero: 1234.5 becomes
        // 1,235.
        QTest::newRow("half euro rounds away") << std::optional<double>(1234.5) << "€1,235";
        QTest::newRow("millions") << std::optional<double>(1234567.49) << "€1,234,567";
        QTest::newRow("negative small") << std::optional<double>(-5) << "-€5.00";
        // The limit of 100 applies to the signed amount, not to its size, so negative amounts keep
        // their cents however large they are.
        QTest::newRow("negative large keeps decimals") << std::optional<double>(-150.4) << "-€150.40";
        QTest::newRow("negative thousands") << std::optional<double>(-1234.565) << "-€1,234.57";
        QTest::newRow("tiny") << std::optional<double>(0.004) << "€0.00";
    }
    void euro()
    {
        QFETCH(std::optional<double>, amount);
        QFETCH(QString, expected);
        QCOMPARE(formatEuro(amount), expected);
    }

    void change_data()
    {
        QTest::addColumn<std::optional<double>>("percent");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absent") << std::optional<double>() << "";
        QTest::newRow("three decimals") << std::optional<double>(12.3456) << "▲ 12.346%";
        // The arrow carries the sign, so the number itself has no minus.
        QTest::newRow("negative") << std::optional<double>(-7.5) << "▼ 7.5%";
        QTest::newRow("zero is up") << std::optional<double>(0) << "▲ 0%";
        QTest::newRow("grouping") << std::optional<double>(1234.5) << "▲ 1,234.5%";
        QTest::newRow("half down") << std::optional<double>(-0.5) << "▼ 0.5%";
        QTest::newRow("trailing zeros dropped") << std::optional<double>(2.1000) << "▲ 2.1%";
        // Rounded to three decimals this is 10.000, and then the trailing zeros go, together with
        // the decimal point.
        QTest::newRow("rounds to whole") << std::optional<double>(9.9996) << "▲ 10%";
        QTest::newRow("half thousandth away") << std::optional<double>(0.0005) << "▲ 0.001%";
    }
    void change()
    {
        QFETCH(std::optional<double>, percent);
        QFETCH(QString, expected);
        QCOMPARE(formatChange(percent), expected);
    }
};

QTEST_GUILESS_MAIN(TestFormatters)
#include "tst_formatters.moc"
