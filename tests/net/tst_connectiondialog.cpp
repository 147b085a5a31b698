/*
 * Shows the connection dialog in a real window and checks that keys and clicks reach the C++
 * controllers behind it. Each test builds a fresh Fixture with temporary storage, an in-memory
 * secret store, the controllers and a view that receives two of them as properties. Typed text
 * takes effect in SettingsController at once, without a save. The storage and the secret store
 * therefore tell whether a way of closing the dialog has saved.
 */
#include "bridgeclient.h"
#include "connectioncontroller.h"
#include "keyvaluestore.h"
#include "memorysecretstore.h"
#include "settingscontroller.h"
#include "settingsstore.h"
#include "statusline.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// The QML modules are linked in statically. Without these references their plugins would not be
// registered and the dialog's imports would fail to load.
Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_NetPlugin)

using namespace kelvo;

namespace {
// Keys go to the item with active focus, so callers focus a field first. Text must fit Latin-1, as
// toLatin1() turns any other character into a null.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}
} // namespace

// The connection sheet, loaded from its real QML and driven with keys and clicks.
class TestConnectionDialog : public QObject {
    Q_OBJECT

    struct Fixture {
        // Each member is built from those above it, so the order is fixed. The view comes last and
        // is destroyed first, while the objects its QML is bound to still exist.
        QTemporaryDir dir;
        KeyValueStore storage{dir.filePath(QStringLiteral("storage.json"))};
        MemorySecretStore secrets;
        SettingsStore store{storage, secrets};
        SettingsController settings{store, Settings()};
        QNetworkAccessManager network;
        // The lambda holds the Fixture's address and fetches the record on each call, so the
        // bridge sees what was typed last. A Fixture must stay where it was built.
        BridgeClient bridge{network, [this] { return settings.record(); }};
        StatusLine status;
        ConnectionController connection{network, bridge, settings, status};
        QQuickView view;

        Fixture()
        {
            view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
            // Has to come before setSource(), which creates the root object with these properties.
            view.setInitialProperties({{QStringLiteral("settings"), QVariant::fromValue(&settings)},
                                       {QStringLiteral("connection"), QVariant::fromValue(&connection)}});
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.resize(1000, 760);
            view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kelvo/Net/ConnectionDialog.qml")));
            view.show();
            // A window that never shows fails the first click of every test anyway.
            static_cast<void>(QTest::qWaitForWindowExposed(&view));
        }
        // Searches by objectName, so the names used in the tests are a contract with the QML. An
        // unknown name gives null.
        QQuickItem *item(const char *name) const { return view.rootObject()->findChild<QQuickItem *>(QLatin1String(name)); }
        bool savedToStorage() const { return storage.value(QStringLiteral("kelvo.settings.v1")).has_value(); }
        // The point is relative to the target and is mapped to window coordinates. The cast is
        // needed because mouseClick() wants a non-const window and this method is const.
        void click(QQuickItem *target, QPointF at) const
        {
            QTest::mouseClick(const_cast<QQuickView *>(&view), Qt::LeftButton, {}, target->mapToScene(at).toPoint());
        }
    };

private slots:
    void typingWritesThroughCharacterByCharacter()
    {
        Fixture f;
        // Checked before anything else, because a QML error leaves no root object for item() to
        // search.
        QVERIFY2(f.view.status() == QQuickView::Ready, qPrintable(f.view.errors().value(0).toString()));
        QSignalSpy changes(&f.settings, &SettingsController::changed);
        f.item("apiKeyField")->forceActiveFocus();
        typeText(&f.view, QStringLiteral("abc"));
        QCOMPARE(f.settings.apiKey(), QStringLiteral("abc"));
        // One change per key press: three letters, three signals.
        QCOMPARE(changes.size(), 3);
        QVERIFY(!f.savedToStorage());

        f.item("bridgeUrlField")->forceActiveFocus();
        typeText(&f.view, QStringLiteral("http://b:1"));
        QCOMPARE(f.settings.bridgeUrl(), QStringLiteral("http://b:1"));
    }

    void enterSavesAndCloses()
    {
        Fixture f;
        // The signal is declared in QML and the root is just a QQuickItem here, so there is no C++
        // member to point to and the string form is needed.
        QSignalSpy closed(f.view.rootObject(), SIGNAL(closeRequested()));
        f.item("apiKeyField")->forceActiveFocus();
        typeText(&f.view, QStringLiteral("key-1"));
        QTest::keyClick(&f.view, Qt::Key_Return);
        QCOMPARE(closed.size(), 1);
        // The secret may be written after the dialog has asked to close, hence the wait.
        QVERIFY(testsupport::waitUntil([&] { return f.secrets.key == QStringLiteral("key-1"); }));
        QVERIFY(f.savedToStorage());
    }

    void closingPathsDoNotSave_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("click on the overlay") << "overlay";
    }
    void closingPathsDoNotSave()
    {
        QFETCH(QString, how);
        Fixture f;
        QSignalSpy closed(f.view.rootObject(), SIGNAL(closeRequested()));
        f.item("apiKeyField")->forceActiveFocus();
        typeText(&f.view, QStringLiteral("typed"));

        // A click inside the sheet is not a click outside it.
        f.click(f.item("connectionSheet"), QPointF(10, 10));
        QCOMPARE(closed.size(), 0);

        if (how == QStringLiteral("close")) {
            QQuickItem *button = f.item("closeButton");
            f.click(button, QPointF(button->width() / 2, button->height() / 2));
        } else {
            // Close to the overlay's corner, well away from the sheet.
            f.click(f.item("connectionOverlay"), QPointF(5, 5));
        }
        QCOMPARE(closed.size(), 1);
        QCOMPARE(f.settings.apiKey(), QStringLiteral("typed")); // still in effect
        QCOMPARE(f.secrets.writes, 0);
        QVERIFY(!f.savedToStorage());
    }

    void statusLineAndWakeLabel()
    {
        Fixture f;
        QQuickItem *line = f.item("statusLine");
        QCOMPARE(line->property("text").toString(), QStringLiteral("Status: not connected"));
        // A message is appended behind the connection state and does not replace it.
        f.status.setStatusMessage(QStringLiteral("Bridge 401"));
        QCOMPARE(line->property("text").toString(), QStringLiteral("Status: not connected · Bridge 401"));

        f.settings.setAssistantName(QStringLiteral("Nova"));
        QCOMPARE(f.item("wakeWordCheck")->property("text").toString(), QStringLiteral("Always listen for “Hey Nova” (local)"));
        QQuickItem *wake = f.item("wakeWordCheck");
        // Aims near the left edge at half height. The check starts switched on, so one click must
        // turn it off.
        f.click(wake, QPointF(9, wake->height() / 2));
        QCOMPARE(f.settings.wakeWord(), false);
    }

};

// A window needs a QGuiApplication at least, so the guiless main will not do here.
QTEST_MAIN(TestConnectionDialog)
#include "tst_connectiondialog.moc"
