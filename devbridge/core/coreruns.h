#pragma once

#include "devbridge.h"
#include "scriptedassistant.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QQueue>

#include <functional>

namespace devbridge {

class CoreRun;

/// The runs of the Core: creates them with the script they will play (a queued test
/// script, a queued failure, or the scripted assistant's reply), keeps them for the
/// approval and stop calls, and remembers what each was started with.
class CoreRuns : public QObject
{
    Q_OBJECT
public:
    using WorldProvider = std::function<DemoWorld()>;

    explicit CoreRuns(QObject *parent = nullptr);
    ~CoreRuns() override;

    void setWorld(WorldProvider world);

    // Returns the new run's id.
    QString create(const QString &input, const QJsonArray &history);
    [[nodiscard]] CoreRun *find(const QString &id) const;

    void queueScriptedStream(ScriptedStream stream);
    void failNextRun(QString error);
    void clearScripts();
    [[nodiscard]] MissionAssistant &missions() { return m_assistant.missions(); }
    // Every step of an assistant's run waits this long; -1 keeps the human pace.
    void setStepDelayMs(int delayMs) { m_stepDelayMs = delayMs; }
    [[nodiscard]] QList<CoreRunRecord> records() const { return m_records; }

    // Finished runs beyond this many are forgotten, oldest first.
    static constexpr int maxKeptRuns = 500;
    static constexpr int maxRecords = 2000;

signals:
    void streamClosed(const QString &runId, bool clientLeft);

private:
    RunScript nextScript(const QString &input);
    void forgetOldRuns();

    WorldProvider m_world;
    ScriptedAssistant m_assistant;
    int m_stepDelayMs = -1;
    QQueue<ScriptedStream> m_scriptedStreams;
    QQueue<QString> m_failures;
    QHash<QString, CoreRun *> m_runs; // owned as children
    QList<QString> m_order;           // run ids, oldest first
    QList<CoreRunRecord> m_records;
};

} // namespace devbridge
