#include "approot.h"
#include "singleinstance.h"
#include "startup.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>

#include "qmlmodules.h"

namespace {

void loadEmbeddedFonts()
{
    QDirIterator fonts(QStringLiteral(":/fonts"), {QStringLiteral("*.woff")});
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
}

// Shows the main window in front with the focus, as a second start asks. On Wayland the
// launcher's activation token is what lets it take the focus.
void bringToFront(const QString &activationToken)
{
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toLatin1());
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!qobject_cast<QQuickWindow *>(window) || !window->isVisible())
            continue;
        window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        window->requestActivate();
    }
}

int runMainWindow(QGuiApplication &app, const kelvo::AppDescription &description)
{
    QGuiApplication::setApplicationName(description.executableName);
    QGuiApplication::setApplicationDisplayName(description.productName);
    QGuiApplication::setApplicationVersion(description.version);
    QGuiApplication::setDesktopFileName(description.identifier);

    // A second start brings the running window to the front and ends.
    kelvo::SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                                   description.identifier);
    if (instance.claim(qgetenv("XDG_ACTIVATION_TOKEN")) == kelvo::SingleInstance::Role::Forwarded)
        return 0;
    QObject::connect(&instance, &kelvo::SingleInstance::activationRequested, &app, &bringToFront);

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
