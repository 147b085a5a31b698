// The cost of one streamed mission token: the append to the live text, the new snapshot and
// the calls to the observers, with 200 missions in the store and two observers (the board
// and one more). Prints microseconds per token; run it by hand.
#include "bridgeclient.h"
#include "missionstore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>

#include <cstdio>

using namespace kelvo;

namespace {

/// A delivered mission of realistic size: four role outputs, a deliverable, a log.
Mission deliveredMission(int index)
{
    Mission mission(QJsonObject{{"id", QStringLiteral("m-%1").arg(index)},
                                {"title", QStringLiteral("Mission %1").arg(index)},
                                {"brief", QString(300, u'b')},
                                {"status", "done"},
                                {"phase", "done"}});
    for (const QString &role : MissionRole::all()) {
        RoleRecord record = RoleRecord::fresh(RoleStatus::done, QString(120, u't'));
        record.setOutput(QString(2000, u'o'));
        mission.setRole(role, record);
    }
    mission.setDeliverable(QString(3000, u'd'));
    for (int i = 0; i < 20; ++i)
        MissionStore::appendLog(mission, "orchestrator", QString(80, u'l'));
    return mission;
}

/// Microseconds per token over `tokens` tokens; the live text starts again every
/// `replyTokens` tokens, as one step's run ends and the next begins.
double perToken(MissionStore &store, int tokens, int replyTokens)
{
    const QString key = streamKey("m-0", "builder");
    const QString token = QStringLiteral("word ");
    store.startStream(key);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < tokens; ++i) {
        if (i % replyTokens == 0)
            store.startStream(key);
        store.appendToken(key, token);
    }
    const double elapsed = double(clock.nsecsElapsed()) / 1000.0;
    store.endStream(key);
    return elapsed / tokens;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QNetworkAccessManager network;
    BridgeClient bridge(network, [] { return Settings(); }); // never called here
    MissionStore store(bridge);
    for (int i = 199; i >= 0; --i)
        store.upsertMission(deliveredMission(i));

    // The board reads the live text of the step it shows; a second observer only counts.
    qsizetype shown = 0;
    int calls = 0;
    const auto board = store.subscribe([&] { shown += store.snapshot()->live.value(streamKey("m-0", "builder")).size(); });
    const auto counter = store.subscribe([&] { ++calls; });

    perToken(store, 2000, 600); // warm-up
    for (const int replyTokens : {200, 600, 1500}) {
        const double cost = perToken(store, 60000, replyTokens);
        std::printf("replies of %4d tokens: %.2f µs per token (200 missions, 2 observers)\n", replyTokens, cost);
    }
    std::printf("(observer calls: %d, characters shown: %lld)\n", calls, static_cast<long long>(shown));
    return 0;
}
