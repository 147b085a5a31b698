// The audio drop-downs and the wake-word row's promise, from plain values.
#include "deviceoptions.h"
#include "settingspage.h"

#include <QTest>

using namespace kelvo;

namespace {

using Devices = QList<AudioDevice>;

// "value=text" per option, so that a table row reads like the drop-down.
QStringList rendered(const QVariantList &options)
{
    QStringList out;
    for (const QVariant &o : options) {
        const QVariantMap m = o.toMap();
        out << m.value("value").toString() + u'=' + m.value("text").toString();
    }
    return out;
}

} // namespace

// Feeds plain device lists and Bridge addresses to the functions behind the settings page and
// compares the finished texts. No audio hardware, window or Bridge takes part. The slots share no
// state.
class TestDeviceOptions : public QObject {
    Q_OBJECT

private slots:
    void microphoneOptions_data()
    {
        QTest::addColumn<Devices>("listed");
        QTest::addColumn<QString>("micId");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("index");

        QTest::newRow("nothing listed") << Devices{} << QString() << QStringList{"=System default"} << 0;
        // The "default" entry is counted among the 2 available but gets no row of its own, since
        // the first option already stands for it. The other device is second in the list, hence
        // "Microphone 2".
        QTest::newRow("unnamed default and a second device")
            << withFallbackLabels({{"default", ""}, {"alsa_input.usb", ""}}, "Microphone") << QString()
            << QStringList{"=System default \u00B7 2 available", "alsa_input.usb=Microphone 2"} << 0;
        // Index 0 is the system default, so the second named device ends up at 2.
        QTest::newRow("two named, second chosen")
            << Devices{{"vmic", "Remapped micfeed"}, {"usb", "Desk mic"}} << QString("usb")
            << QStringList{"=System default \u00B7 2 available", "vmic=Remapped micfeed", "usb=Desk mic"} << 2;
        // The entry without an id is left out of the options but still counted: 2 available, one
        // offered.
        QTest::newRow("entry without an id is not offered")
            << Devices{{"", "Ghost"}, {"vmic", "Remapped micfeed"}} << QString()
            << QStringList{"=System default \u00B7 2 available", "vmic=Remapped micfeed"} << 0;
        // The missing device is appended after the connected ones and selected at index 2, while
        // the count stays at 1.
        QTest::newRow("chosen device unplugged stays visible")
            << Devices{{"vmic", "Remapped micfeed"}} << QString("usb")
            << QStringList{"=System default \u00B7 1 available", "vmic=Remapped micfeed",
                           "usb=Chosen microphone (not connected)"}
            << 2;
    }
    void microphoneOptions()
    {
        QFETCH(Devices, listed);
        QFETCH(QString, micId);
        QFETCH(QStringList, options);
        QFETCH(int, index);

        // The slot has the same name as the function under test and hides it, so the call must be
        // qualified.
        const QVariantList built = kelvo::microphoneOptions(listed, micId);
        QCOMPARE(rendered(built), options);
        // An empty id finds the system default, because that option carries an empty value.
        QCOMPARE(optionIndex(built, micId), index);
    }

    // Numbers follow the position in the list, not the count of unnamed devices: "b" is third and
    // becomes "Speaker 3", although only one label was made up before it.
    void fallbackLabelsCountEveryListedDevice()
    {
        const Devices labelled =
            withFallbackLabels({{"default", ""}, {"a", "Named"}, {"b", ""}}, QStringLiteral("Speaker"));
        QCOMPARE(labelled, (Devices{{"default", "Speaker 1"}, {"a", "Named"}, {"b", "Speaker 3"}}));
    }

    void systemDefaultText()
    {
        // With no devices the count is dropped instead of reading "0 available".
        QCOMPARE(kelvo::systemDefaultText(0), QStringLiteral("System default"));
        QCOMPARE(kelvo::systemDefaultText(3), QStringLiteral("System default \u00B7 3 available"));
    }

    void wakeText_data()
    {
        QTest::addColumn<QString>("bridge");
        QTest::addColumn<QString>("text");

        const QString local = "Always listening, fully on this computer. Audio never leaves your machine.";
        QTest::newRow("IPv4 loopback") << "http://127.0.0.1:8643" << local;
        // Any 127.x.x.x address counts as this computer, not just 127.0.0.1.
        QTest::newRow("other loopback address") << "http://127.1.2.3:9000" << local;
        QTest::newRow("localhost") << "http://LocalHost:8643/" << local;
        QTest::newRow("IPv6 loopback") << "http://[::1]:8643" << local;
        QTest::newRow("remote name")
            << "https://bridge.example.net"
            << "Always listening. The microphone audio goes to the Bridge at bridge.example.net, which listens "
               "for the wake word.";
        // A private network address is still another machine, so the text names it, without the
        // port.
        QTest::newRow("LAN address")
            << "http://192.168.1.20:8643"
            << "Always listening. The microphone audio goes to the Bridge at 192.168.1.20, which listens for "
               "the wake word.";
        // No host can be read from this value, so the text shows it as it was entered.
        QTest::newRow("not a URL")
            << "bridge"
            << "Always listening. The microphone audio goes to the Bridge at bridge, which listens for the wake word.";
    }
    void wakeText()
    {
        QFETCH(QString, bridge);
        QFETCH(QString, text);
        QCOMPARE(SettingsPage::wakeTextFor(bridge), text);
    }
};

QTEST_GUILESS_MAIN(TestDeviceOptions)
#include "tst_deviceoptions.moc"
