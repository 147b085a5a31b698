/*
 * Creates runs, chooses the script each one plays and keeps them findable by id. create() draws an
 * id, gets the script from nextScript(), relays the run's streamClosed signal together with that
 * id, records the input and finally trims old runs. m_runs and m_order hold the same ids, one for
 * lookup and one for age, so they have to change together.
 */
#include "coreruns.h"

#include "corerun.h"

#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace devbridge {

CoreRuns::CoreRuns(QObject *parent) : QObject(parent) {}

CoreRuns::~CoreRuns() = default;

void CoreRuns::setWorld(WorldProvider world)
{
    m_world = std::move(world);
}

QString CoreRuns::create(const QString &input, const QJsonArray &history)
{
    QString id;
    do {
        // Padded to 16 hex digits: 255 becomes "run-00000000000000ff". An id that a kept run
        // already has is drawn again.
        id = u"run-"_s + QString::number(QRandomGenerator::global()->generate64(), 16).rightJustified(16, u'0');
    } while (m_runs.contains(id));

    auto *run = new CoreRun(id, nextScript(input), this);
    connect(run, &CoreRun::streamClosed, this, [this, id](bool clientLeft) {
        emit streamClosed(id, clientLeft);
    });
    m_runs.insert(id, run);
    m_order.append(id);

    if (m_records.size() >= maxRecords)
        m_records.removeFirst();
    m_records.append({id, input, history});

    forgetOldRuns();
    return id;
}

CoreRun *CoreRuns::find(const QString &id) const
{
    return m_runs.value(id);
}

void CoreRuns::queueScriptedStream(ScriptedStream stream)
{
    m_scriptedStreams.enqueue(std::move(stream));
}

void CoreRuns::failNextRun(QString error)
{
    m_failures.enqueue(std::move(error));
}

void CoreRuns::clearScripts()
{
    m_scriptedStreams.clear();
    m_failures.clear();
    missions().clear();
}

RunScript CoreRuns::nextScript(const QString &input)
{
    // Queued streams go before queued failures, one per run. Returning here also keeps the
    // stream's own delay out of reach of the override below.
    if (!m_scriptedStreams.isEmpty()) {
        const ScriptedStream stream = m_scriptedStreams.dequeue();
        RunScript script;
        for (const QByteArray &chunk : stream.chunks)
            script.steps.append(RunStep::bytes(chunk, stream.delayMs));
        if (stream.dropConnection)
            script.steps.append(RunStep::drop());
        return script;
    }
    RunScript script = !m_failures.isEmpty() ? failingScript(m_failures.dequeue())
                                             : m_assistant.reply(input, m_world ? m_world() : DemoWorld{});
    if (m_stepDelayMs >= 0) {
        // The branches are included because answer() appends them later with their delays as they
        // stand.
        for (QList<RunStep> *steps : {&script.steps, &script.ifApproved, &script.ifDenied}) {
            for (RunStep &step : *steps)
                step.delayMs = m_stepDelayMs;
        }
    }
    return script;
}

void CoreRuns::forgetOldRuns()
{
    // The newest run, just created, is never the one to go.
    for (qsizetype i = 0; m_order.size() > maxKeptRuns && i < m_order.size() - 1;) {
        CoreRun *run = m_runs.value(m_order.at(i));
        // A run somebody is reading, or could still answer, stays.
        if (run->isOver() || !run->wasRead()) {
            // The index stays put, since the next id slides into this place. If the older runs are
            // all still in use, the list stays above the limit.
            m_runs.remove(m_order.at(i));
            m_order.removeAt(i);
            run->deleteLater();
        } else {
            ++i;
        }
    }
}

} // namespace devbridge
