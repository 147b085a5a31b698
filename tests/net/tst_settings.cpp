/*
 * Checks how the bridge and core addresses are derived from Settings, and how SettingsStore loads
 * and saves settings across a JSON storage file and a separate secret store. Tests seed the file
 * in a temporary directory, open a KeyValueStore on it, and pair it with an in-memory secret
 * store. After a write they open a second KeyValueStore on the same path, so what they compare
 * comes from the file and not from the first object's memory.
 */
#include "keyvaluestore.h"
#include "memorysecretstore.h"
#include "settings.h"
#include "settingsstore.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

using namespace kelvo;

namespace {
QString storagePath(const QTemporaryDir &dir) { return dir.filePath(QStringLiteral("storage.json")); }

// Missing or invalid text gives an empty object, so a caller sees absent fields and not an error.
QJsonObject storedSettings(const QString &path)
{
    KeyValueStore reread(path);
    return QJsonDocument::fromJson(reread.value(QStringLiteral("kelvo.settings.v1")).value_or(QString()).toUtf8()).object();
}
} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void addresses_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("bridgeUrl");
        QTest::addColumn<QString>("bridge");
        QTest::addColumn<QString>("core");
        // With bridgeUrl empty, the bridge address is baseUrl with its final port replaced by
        // 8643, and the core address adds "/core" to that.
        QTest::newRow("default port replaced") << "http://127.0.0.1:8642" << "" << "http://127.0.0.1:8643" << "http://127.0.0.1:8643/core";
        // The slash after the port means the text no longer ends in a port, so nothing is
        // replaced, and adding "/core" gives a double slash.
        QTest::newRow("trailing slash keeps the port") << "http://127.0.0.1:8642/" << "" << "http://127.0.0.1:8642/" << "http://127.0.0.1:8642//core";
        QTest::newRow("no port") << "https://core.example.org" << "" << "https://core.example.org" << "https://core.example.org/core";
        // Only digits at the very end of the text are replaced: :99 becomes :8643 and the host's
        // :1 stays.
        QTest::newRow("port on a path is not a port") << "http://h:1/x:99" << "" << "http://h:1/x:8643" << "http://h:1/x:8643/core";
        // A regular expression ending in $ could match before a final line feed; this row demands
        // that the text is left alone.
        QTest::newRow("newline after the port is not the end") << "http://h:8642\n" << "" << "http://h:8642\n" << "http://h:8642\n/core";
        QTest::newRow("bridge used as typed") << "http://127.0.0.1:8642" << "http://127.0.0.1:8643" << "http://127.0.0.1:8643" << "http://127.0.0.1:8643/core";
        // A filled bridgeUrl is taken as it is, spaces and slash included, and baseUrl is not
        // looked at.
        QTest::newRow("bridge wins whatever base holds") << "garbage" << " http://b:1/ " << " http://b:1/ " << " http://b:1/ /core";
    }
    void addresses()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, bridgeUrl);
        Settings s;
        s.baseUrl = baseUrl;
        s.bridgeUrl = bridgeUrl;
        QTEST(bridgeBaseUrl(s), "bridge");
        QTEST(coreBaseUrl(s), "core");
    }

    void load_data()
    {
        QTest::addColumn<QString>("stored");        // the text under the settings key; "-" = none
        QTest::addColumn<QString>("keychainKey");   // "-" = nothing in the credential store
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<bool>("wakeWord");
        // Differs from the next row: here no storage file is written at all, while there the key
        // exists with an empty text. Both must give the defaults.
        QTest::newRow("nothing stored") << "-" << "-" << "" << "Dorrin" << "http://127.0.0.1:8642" << true;
        QTest::newRow("empty text") << "" << "-" << "" << "Dorrin" << "http://127.0.0.1:8642" << true;
        // A key found in the settings text is used only while the credential store has none; the
        // next row has both, and the credential store's key wins.
        QTest::newRow("only a legacy key") << R"({"apiKey":"k1"})" << "-" << "k1" << "Dorrin" << "http://127.0.0.1:8642" << true;
        QTest::newRow("credential store wins") << R"({"apiKey":"old"})" << "new" << "new" << "Dorrin" << "http://127.0.0.1:8642" << true;
        QTest::newRow("not JSON") << "{nope" << "-" << "" << "Dorrin" << "http://127.0.0.1:8642" << true;
        QTest::newRow("JSON but not an object") << "[1,2]" << "-" << "" << "Dorrin" << "http://127.0.0.1:8642" << true;
        QTest::newRow("fields merged") << R"({"userName":"Ana","wakeWord":false})" << "k" << "k" << "Ana" << "http://127.0.0.1:8642" << false;
        // Each field is judged by itself: a number, a text and a null in the wrong places leave
        // those three defaults standing.
        QTest::newRow("wrong types keep defaults") << R"({"userName":7,"wakeWord":"no","baseUrl":null})" << "-" << "" << "Dorrin" << "http://127.0.0.1:8642" << true;
    }
    void load()
    {
        QFETCH(QString, stored);
        QFETCH(QString, keychainKey);
        QTemporaryDir dir;
        if (stored != QStringLiteral("-"))
            testsupport::writeStorageFile(storagePath(dir), {{QStringLiteral("kelvo.settings.v1"), stored}});
        KeyValueStore storage(storagePath(dir));
        MemorySecretStore secrets;
        // Left unset for "-", which is how the store tells no key from a stored one.
        if (keychainKey != QStringLiteral("-"))
            secrets.key = keychainKey;
        SettingsStore store(storage, secrets);

        const Settings s = QCoro::waitFor(store.loadSettings());
        QTEST(s.apiKey, "apiKey");
        QTEST(s.userName, "userName");
        QTEST(s.baseUrl, "baseUrl");
        QTEST(s.wakeWord, "wakeWord");
    }

    void unreadableStorageFileReadsAsEmpty()
    {
        QTemporaryDir dir;
        QFile file(storagePath(dir));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xff\xfe garbage");
        // Closing writes out QFile's buffer; without it the store could open a file that is still
        // empty.
        file.close();
        KeyValueStore storage(storagePath(dir));
        QVERIFY(!storage.value(QStringLiteral("kelvo.settings.v1")));
    }

    void saveKeepsUnknownFieldsAndMovesTheKey()
    {
        QTemporaryDir dir;
        // Seeds a legacy key, an object and a field that this test never sets, and a second
        // storage key, to see what a load followed by a save preserves.
        testsupport::writeStorageFile(storagePath(dir),
                                      {{QStringLiteral("kelvo.settings.v1"),
                                        QStringLiteral(R"({"apiKey":"legacy","theme":{"x":1},"micId":"mic-2"})")},
                                       {QStringLiteral("another.key"), QStringLiteral("kept")}});
        // Lives outside the block below, as the credential store would between two starts, so the
        // key saved there can be found again later.
        MemorySecretStore secrets;
        {
            KeyValueStore storage(storagePath(dir));
            SettingsStore store(storage, secrets);
            Settings s = QCoro::waitFor(store.loadSettings());
            s.assistantName = QStringLiteral("Nova");
            QCoro::waitFor(store.saveSettings(s));
        }

        const QJsonObject saved = storedSettings(storagePath(dir));
        QVERIFY2(!saved.contains(QStringLiteral("apiKey")), "the key must not be in the settings file");
        // The test never sets the key itself: loading picks it up from the old text and saving
        // moves it here.
        QCOMPARE(secrets.key, QStringLiteral("legacy"));
        QCOMPARE(saved.value(QStringLiteral("theme")).toObject().value(QStringLiteral("x")).toInt(), 1);
        QCOMPARE(saved.value(QStringLiteral("micId")).toString(), QStringLiteral("mic-2"));
        QCOMPARE(saved.value(QStringLiteral("assistantName")).toString(), QStringLiteral("Nova"));
        // The seeded text has no voiceReplies, so the save wrote the default out. toBool(false)
        // makes a missing field fail the check.
        QCOMPARE(saved.value(QStringLiteral("voiceReplies")).toBool(false), true);
        QCOMPARE(KeyValueStore(storagePath(dir)).value(QStringLiteral("another.key")), QStringLiteral("kept"));

        // And it reads back the same.
        KeyValueStore storage(storagePath(dir));
        SettingsStore store(storage, secrets);
        const Settings again = QCoro::waitFor(store.loadSettings());
        QCOMPARE(again.apiKey, QStringLiteral("legacy"));
        QCOMPARE(again.assistantName, QStringLiteral("Nova"));
        QVERIFY(again.unknownFields.contains(QStringLiteral("theme")));
    }

    void detailedFlag_data()
    {
        QTest::addColumn<QString>("stored"); // "-" = absent
        QTest::addColumn<bool>("detailed");
        // Only the exact text "0" turns the detailed view off; an absent value and even the text
        // "false" leave it on.
        QTest::newRow("absent") << "-" << true;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("one") << "1" << true;
        QTest::newRow("anything else") << "false" << true;
    }
    void detailedFlag()
    {
        QFETCH(QString, stored);
        QTemporaryDir dir;
        if (stored != QStringLiteral("-"))
            testsupport::writeStorageFile(storagePath(dir), {{QStringLiteral("kelvo.detailed"), stored}});
        KeyValueStore storage(storagePath(dir));
        MemorySecretStore secrets;
        SettingsStore store(storage, secrets);
        QTEST(store.readDetailedView(), "detailed");
        store.writeDetailedView(false);
        // Read through a second store while the first still exists, so the write must have reached
        // the file by then and not wait for a destructor.
        QCOMPARE(KeyValueStore(storagePath(dir)).value(QStringLiteral("kelvo.detailed")), QStringLiteral("0"));
    }
};

// loadSettings and saveSettings are awaited in the tests, so they need the application object this
// main creates.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
