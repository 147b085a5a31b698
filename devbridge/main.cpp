// kelvo-devbridge: the development Bridge as a stand-alone server for the demo and the
// end-to-end tests.

#include "devbridge.h"
#include "keyfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Where the server listens, as parsed from --listen. Port 0 asks for any free port.
struct ListenAddress {
    QHostAddress address;
    quint16 port = 0;
};

// "127.0.0.1:8643", "localhost:8643", "[::1]:8643" or "0.0.0.0:0".
std::optional<ListenAddress> parseListen(const QString &text)
{
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8643"
    // splits into "[::1]" and "8643".
    const qsizetype colon = text.lastIndexOf(u':');
    // Rejects text without a colon (-1) and text with an empty host, such as ":8643" (0).
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    bool portOk = false;
    const uint port = text.mid(colon + 1).toUInt(&portOk);
    // An empty or non-numeric port fails in toUInt. 70000 parses but has to be refused here,
    // because the cast to quint16 would turn it into 4464.
    if (!portOk || port > 65535)
        return std::nullopt;
    // The brackets only set the IPv6 host off from the port; setAddress gets the bare "::1".
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    ListenAddress result;
    result.port = quint16(port);
    // setAddress parses literal addresses and looks up no names, so localhost is mapped by hand
    // and other host names are refused.
    if (host == u"localhost")
        result.address = QHostAddress::LocalHost;
    else if (!result.address.setAddress(host))
        return std::nullopt;
    return result;
}

} // namespace

// Checks the options, settles the key, starts the Bridge and then enters the event loop. Bad
// option values exit with 2, a key or start failure with 1. The Bridge has to be started before
// its address is printed, since with port 0 the real port is known only then.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"kelvo-devbridge"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Development Bridge for Kelvo Desk: the Bridge API with demo data."_s);
    parser.addHelpOption();
    const QCommandLineOption listenOption(u"listen"_s, u"Address and port to listen on (default 127.0.0.1:8643)."_s,
                                          u"ADDRESS:PORT"_s, u"127.0.0.1:8643"_s);
    const QCommandLineOption keyOption(u"key"_s,
                                       u"API key clients must send as a Bearer token (default: a random key "
                                       "kept in <data>/api-key)."_s,
                                       u"KEY"_s);
    // GenericDataLocation is shared between applications and does not include the application
    // name, so the folder name is appended here.
    const QCommandLineOption dataOption(
        u"data"_s, u"Folder for the stored state (default: the user's data folder + /kelvo-devbridge)."_s, u"DIR"_s,
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/kelvo-devbridge"_s);
    const QCommandLineOption logOption(u"log-requests"_s, u"Print the method and target of every request."_s);
    const QCommandLineOption stepDelayOption(
        u"step-delay"_s, u"Pause in milliseconds before each step of a scripted run (default: a human pace)."_s,
        u"MS"_s);
    parser.addOptions({listenOption, keyOption, dataOption, logOption, stepDelayOption});
    // Ends the process itself on --help or an unknown option, so the code below sees only declared
    // options.
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);

    const std::optional<ListenAddress> listen = parseListen(parser.value(listenOption));
    if (!listen) {
        err << "kelvo-devbridge: --listen expects ADDRESS:PORT, for example 127.0.0.1:8643\n";
        return 2;
    }

    devbridge::Options options;
    options.address = listen->address;
    options.port = listen->port;
    options.dataDir = QDir(parser.value(dataOption)).absolutePath();
    // Guarded by isSet so that without the option runStepDelayMs keeps its -1, the human pace. A
    // -1 given explicitly is refused.
    if (parser.isSet(stepDelayOption)) {
        bool ok = false;
        options.runStepDelayMs = parser.value(stepDelayOption).toInt(&ok);
        if (!ok || options.runStepDelayMs < 0) {
            err << "kelvo-devbridge: --step-delay expects milliseconds (0 or more)\n";
            return 2;
        }
    }
    // With --key, the api-key file is neither read nor written here.
    if (parser.isSet(keyOption)) {
        options.key = parser.value(keyOption).trimmed();
        if (options.key.isEmpty()) {
            err << "kelvo-devbridge: --key must not be empty\n";
            return 2;
        }
    } else {
        QString error;
        options.key = devbridge::loadOrCreateApiKey(options.dataDir, &error);
        if (options.key.isEmpty()) {
            err << "kelvo-devbridge: " << error << '\n';
            return 1;
        }
    }

    devbridge::DevBridge bridge(options);
    if (!bridge.start()) {
        err << "kelvo-devbridge: " << bridge.errorString() << '\n';
        return 1;
    }

    if (parser.isSet(logOption)) {
        QObject::connect(&bridge, &devbridge::DevBridge::requestRecorded,
                         [](const devbridge::RecordedRequest &request) {
                             // Qt::endl flushes, so each line appears at once even when stdout is
                             // a pipe.
                             QTextStream(stdout) << request.method << ' ' << request.rawTarget << Qt::endl;
                         });
        QObject::connect(&bridge, &devbridge::DevBridge::wakeHeard, [](const QString &command) {
            QTextStream(stdout) << "WAKE heard, command \"" << command << '"' << Qt::endl;
        });
    }

    if (!options.address.isLoopback()) {
        err << "kelvo-devbridge: warning: listening beyond this machine; anyone on the network "
               "who has the key can use this Bridge\n";
    }
    // The one place the key is shown: the user has to paste it into the client.
    out << "kelvo-devbridge listening on " << bridge.baseUrl() << '\n'
        << "API key (paste it into the connection dialog):\n"
        << "    " << bridge.key() << '\n'
        << "Data folder: " << options.dataDir << Qt::endl;

    return app.exec();
}
