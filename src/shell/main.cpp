#include "approot.h"
#include "startup.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kelvo_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_NetPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_VoicePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_WorldPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_OperatorPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_KnowledgePlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_SourcesPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_InboxPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_WorkPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_DeskPlugin)
Q_IMPORT_QML_PLUGIN(Kelvo_Views_BoardPlugin)

namespace {

void loadEmbeddedFonts()
{
    QDirIterator fonts(QStringLiteral(":/fonts"), {QStringLiteral("*.woff")});
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
}

int runMainWindow(QGuiApplication &app, const kelvo::AppDescription &description)
{
    QGuiApplication::setApplicationName(description.executableName);
    QGuiApplication::setApplicationDisplayName(description.productName);
    QGuiApplication::setApplicationVersion(description.version);
    QGuiApplication::setDesktopFileName(description.identifier);
    loadEmbeddedFonts();
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    kelvo::AppRoot root(description);
    root.start();
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // The world view draws with OpenGL directly into the window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // A widgets application, so that the file chooser can offer its multi-selection
    // dialog; everything else is Qt Quick.
    QApplication app(argc, argv);
    return kelvo::startApplication(kelvo::describeApplication,
                                   [&app](const kelvo::AppDescription &d) { return runMainWindow(app, d); });
}
