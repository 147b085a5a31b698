// The Knowledge plane from its real QML over a real controller and a development Bridge:
// rows drive the card, and files dropped on it or chosen in the chooser are uploaded.
#include "finditem.h"
#include "knowledgerig.h"
#include "testsupport.h"

#include "filechooser.h"

#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

// Drives KnowledgePlane.qml in a real window with synthetic clicks and drag events, then checks
// the items on screen and the requests the development Bridge received. One Bridge serves the
// whole class, while init() builds a new rig and view for each test and cleanup() fails the test
// on any QML warning before taking them down. Replies, animations and folder listings arrive
// through the event loop, so tests wait with waitUntil before they look. These imports link static
// QML plugins into the executable, so that the engine can find their modules.
Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_NetPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_VoicePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_KnowledgePlugin)

using namespace kelvo;
using testsupport::findItem;
using testsupport::KnowledgeRig;
using testsupport::requestsTo;
using testsupport::waitUntil;

namespace {

// The Bridge is created with this key and the rig's settings are given the same one, so the two
// must stay equal.
const QString kKey = QStringLiteral("screen-key");

} // namespace

// Member order matters here. The view is declared after the rig and the rig after the network
// manager, so destruction runs from the view backwards and nothing outlives what it points to.
class TestKnowledgeScreen : public QObject {
    Q_OBJECT

    devbridge::DevBridge m_bridge{devbridge::Options{QHostAddress::LocalHost, 0, kKey, {}}};
    QNetworkAccessManager m_network;
    // Shared by all tests of the class and deleted with it, so each test uses file names of its
    // own.
    QTemporaryDir m_files;
    std::unique_ptr<KnowledgeRig> m_rig;
    std::unique_ptr<QQuickView> m_view;
    // Collects what the QML engine reports during the current test; init() empties it and
    // cleanup() expects it to be empty.
    QStringList m_warnings;

    QQuickItem *item(const QString &name) const { return findItem(m_view->rootObject(), name); }
    // A missing item yields a marker with its name, so a failing comparison says which item was
    // absent instead of crashing on a null pointer.
    QString textOf(const QString &name) const
    {
        QQuickItem *i = item(name);
        return i ? i->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
    }
    // The click goes to the centre of the item, mapped to scene coordinates, so it lands on
    // whatever lies on top there. A hidden item fails the check first.
    void click(const QString &name)
    {
        QQuickItem *i = item(name);
        QVERIFY2(i && i->isVisible(), qPrintable(name));
        QTest::mouseClick(m_view.get(), Qt::LeftButton, {}, i->mapToScene(QPointF(i->width() / 2, i->height() / 2)).toPoint());
    }
    // The file is closed and flushed when the function returns, so a caller can use the URL at
    // once. If it can't be opened, the URL is empty.
    QUrl writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_files.filePath(name));
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return QUrl::fromLocalFile(file.fileName());
    }
    // A drag from the desktop entering the plane; true when the plane takes it.
    bool dragOver(QMimeData &data)
    {
        const QPoint at(700, 400);
        // A drag enters before it moves, and the events are sent in that order. The answer is read
        // from the move, the last event before a drop.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(m_view.get(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(m_view.get(), &move);
        return move.isAccepted();
    }
    // Needs a dragOver() with the same data before it, as a real drop ends a drag that is already
    // over the window.
    void dropOn(QMimeData &data)
    {
        QDropEvent drop(QPointF(700, 400), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(m_view.get(), &drop);
    }
    void leave()
    {
        QDragLeaveEvent leave;
        QGuiApplication::sendEvent(m_view.get(), &leave);
    }

private slots:
    void initTestCase() { QVERIFY2(m_bridge.start(), qPrintable(m_bridge.errorString())); }
    void init()
    {
        // The Bridge outlives each test, so requests left from an earlier one would spoil the
        // exact counts below.
        m_bridge.clearFaults();
        m_bridge.clearRequests();
        m_rig = std::make_unique<KnowledgeRig>(m_network, testsupport::pointedAt(m_bridge, kKey));
        m_rig->frame.toggleView(QStringLiteral("knowledge"));
        // Both lists must have arrived before the view is built, so that the tests find their rows
        // without waiting again.
        QVERIFY(waitUntil([&] { return m_rig->model().documentCount() > 0 && m_rig->model().unfiledCount() > 0; }));

        m_view = std::make_unique<QQuickView>();
        m_warnings.clear();
        // Connected before setSource(), so that warnings raised while the plane loads are caught
        // too.
        connect(m_view->engine(), &QQmlEngine::warnings, this, [this](const QList<QQmlError> &list) {
            for (const auto &w : list)
                m_warnings << w.toString();
        });
        m_view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Initial properties are applied while the root object is created, so they have to be set
        // before the source.
        m_view->setInitialProperties({
            {QStringLiteral("knowledge"), QVariant::fromValue(&m_rig->knowledge)},
            {QStringLiteral("frame"), QVariant::fromValue(&m_rig->frame)},
        });
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1280, 820);
        m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kelvo/Views/Knowledge/KnowledgePlane.qml")));
        QVERIFY2(m_view->rootObject(), qPrintable(m_warnings.join(u'\n')));
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        // Clicks land where the rows are once the plane has slid into place.
        QVERIFY(waitUntil([&] { return item("planeSheet")->opacity() == 1.0; }));
    }
    void cleanup()
    {
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'\n')));
        // The view goes first because its QML holds pointers to the knowledge controller and the
        // frame inside the rig.
        m_view.reset();
        m_rig.reset();
    }

    void rowsDriveTheCard()
    {
        QCOMPARE(textOf("sectionUnfiled").isEmpty(), false);
        QCOMPARE(item("sectionUnfiled")->property("count").toString(), QString::number(m_rig->model().unfiledCount()));
        click("document:agencies.csv");
        QCOMPARE(textOf("cardTitle"), "agencies.csv");
        QCOMPARE(textOf("cardMeta"), "DOCUMENT \u00B7 0 KB \u00B7 KELVO CAN READ THIS VIA read_document");
        // The title is there at once, but the body has to be waited for because the text is loaded
        // from the Bridge.
        QVERIFY(waitUntil([&] { return textOf("cardBody").startsWith("agency,city,creators,joined\n"); }));

        // With a document open, choosing an entry does not replace the card; only opening the
        // section below does.
        click("entry:plumora.pricing");
        QCOMPARE(textOf("cardTitle"), "agencies.csv");
        click("sectionUnfiled");
        QCOMPARE(textOf("cardTitle"), m_rig->model().currentList().first().key);
        QVERIFY(item("forgetButton")->isVisible());
        QVERIFY(!item("deleteButton")->isVisible());

        click("folderVault");
        QVERIFY(item("vaultLines")->isVisible());
        QVERIFY(!item("entriesEmpty")->isVisible());
        QVERIFY(!item("deleteButton")->isVisible());
    }

    // Ctrl-clicking two files in the chooser uploads both.
    void chosenFilesAreAllUploaded()
    {
        const QUrl text = writeFile(QStringLiteral("chosen notes.md"), "# Chosen");
        const QUrl list = writeFile(QStringLiteral("chosen list.txt"), "one\ntwo");
        auto *chooser = m_view->rootObject()->findChild<FileChooser *>(QStringLiteral("knowledgeChooser"));
        QVERIFY(chooser);
        click("uploadButton");
        QVERIFY(waitUntil([&] { return chooser->dialog() && chooser->dialog()->isVisible(); }));
        QFileDialog *dialog = chooser->dialog();
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
        QVERIFY(dialog->nameFilters().first().contains(QStringLiteral("*.txt")));
        dialog->setDirectory(m_files.path());
        // Reaches into Qt's own file dialog by the object name of its list. A native dialog has no
        // such child, so this check also fails if the chooser switches to one.
        auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
        QVERIFY(view);
        auto *files = qobject_cast<QFileSystemModel *>(view->model());
        QVERIFY(files);
        const auto rowOf = [&](const QUrl &url) { return view->visualRect(files->index(url.toLocalFile())); };
        // The folder is read in the background.
        QVERIFY(waitUntil([&] { return rowOf(text).isValid() && rowOf(list).isValid(); }));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowOf(text).center());
        // Control adds the second file to the selection; a plain click would replace the first.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowOf(list).center());
        QCOMPARE(dialog->selectedUrls(), (QList<QUrl>{text, list}));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept(); // the Open button
        QVERIFY(!chooser->showing());

        QVERIFY(waitUntil([&] { return item("document:chosen notes.md") && item("document:chosen list.txt"); }));
        // Listing the documents uses the same path, so the method is compared as well and only
        // uploads are counted.
        int uploads = 0;
        for (const auto &r : m_bridge.requests())
            uploads += r.method == "POST" && r.path == QLatin1String("/documents") ? 1 : 0;
        QCOMPARE(uploads, 2);
    }

    void droppedFilesAreUploaded()
    {
        const QUrl text = writeFile(QStringLiteral("dropped notes.md"), "# Dropped\n\nkept   spaces");
        // The Bridge lists this name with ":" and "?" replaced by "_". The row and the card follow
        // the stored name, while the notice keeps the name of the local file.
        const QUrl pdf = writeFile(QStringLiteral("Q3 plan: final?.pdf"), "%PDF-1.4");
        QMimeData data;
        data.setUrls({text, pdf});
        QVERIFY(dragOver(data));
        QVERIFY(item("dropHint")->isVisible());
        dropOn(data);
        QVERIFY(!item("dropHint")->isVisible());
        QVERIFY(m_rig->model().uploading());
        // Both rows are checked straight after this, so uploading() has to stay true until the
        // last file of the drop is done.
        QVERIFY(waitUntil([&] { return !m_rig->model().uploading(); }));
        QVERIFY(item("document:dropped notes.md"));
        QVERIFY(item("document:Q3 plan_ final_.pdf"));
        QCOMPARE(textOf("cardTitle"), "Q3 plan_ final_.pdf");
        QCOMPARE(textOf("knowledgeNotice"), "\u2713 Q3 plan: final?.pdf uploaded");
        QVERIFY(waitUntil([&] { return textOf("cardBody") == "\u26A0 no text preview for this file type"; }));

        click("document:dropped notes.md");
        QVERIFY(waitUntil([&] { return textOf("cardBody") == "# Dropped\n\nkept   spaces"; }));

        // The button only opens the confirmation; the row goes away after the dialog is accepted.
        click("deleteButton");
        QVERIFY(m_rig->dialogs.shown());
        QCOMPARE(m_rig->dialogs.title(), "Delete 'dropped notes.md'?");
        m_rig->dialogs.accept();
        QVERIFY(waitUntil([&] { return !item("document:dropped notes.md"); }));
    }

    void dragsWithoutDocumentsAreRefused()
    {
        const QUrl image = writeFile(QStringLiteral("photo.png"), "png");
        QMimeData images;
        // Two kinds of refusal in one drag: a local file with an ending that is not accepted, and
        // a PDF that is not a local file.
        images.setUrls({image, QUrl(QStringLiteral("https://example.org/remote.pdf"))});
        QVERIFY(!dragOver(images));
        QVERIFY(!item("dropHint")->isVisible());
        leave();
        QMimeData plain;
        plain.setText(QStringLiteral("just text"));
        QVERIFY(!dragOver(plain));
        leave();
        // The one request is the list loaded in init(); neither drag has added an upload.
        QCOMPARE(requestsTo(m_bridge, "/documents"), 1);
    }
};

// The chooser's QFileDialog is a widget and needs a QApplication, which QTEST_MAIN creates when Qt
// Widgets is linked.
QTEST_MAIN(TestKnowledgeScreen)
#include "tst_knowledgescreen.moc"
