/*
 * Gathers runs, goals, automations and snapshot figures in m_inputs, turns them into the values
 * the Work pane binds to, and carries out the pane's actions as coroutines. followSnapshot copies
 * what the refresher holds, while loadRuns and loadGoals fetch over the bridge when the view
 * opens; each change to m_inputs ends in changed(), on which QML reads the getters again. The
 * getters cache nothing and leave the arithmetic to the work rules. Code that resumes after a wait
 * checks its QPointer before touching a member, because the controller may have been destroyed in
 * the meantime.
 */
#include "workcontroller.h"

#include "bridgeclient.h"
#include "dialoghost.h"
#include "framestate.h"
#include "snapshotrefresher.h"

#include <QPointer>
#include <QTimeZone>

namespace kelvo {

namespace {

const QString kViewId = QStringLiteral("work");

// QML looks these keys up by name, so a key renamed here still compiles and only shows as an
// undefined value in the pane.
QVariantMap toMap(const work::RiverEntry &e)
{
    return {{QStringLiteral("kind"), e.kind},         {QStringLiteral("time"), e.time},
            {QStringLiteral("title"), e.title},       {QStringLiteral("sub"), e.sub},
            {QStringLiteral("statusText"), e.statusText}, {QStringLiteral("failed"), e.failed},
            {QStringLiteral("position"), e.position}};
}

} // namespace

// The services are held by reference, apart from the callbacks, so the objects behind them must
// outlive the controller.
WorkController::WorkController(Services services, QObject *parent)
    : QObject(parent)
    , m_s(std::move(services))
{
    connect(&m_s.refresher, &SnapshotRefresher::snapshotChanged, this, &WorkController::followSnapshot);
    connect(&m_s.refresher, &SnapshotRefresher::automationsChanged, this, &WorkController::followSnapshot);
    // The signal also reports other views and closing, hence the comparison. The task is not
    // awaited here; it runs on by itself.
    connect(&m_s.frame, &FrameState::openViewChanged, this, [this] {
        if (m_s.frame.openView() == kViewId)
            load();
    });
    // The signals tell only of later changes, so this call picks up what the refresher already
    // holds.
    followSnapshot();
}

void WorkController::followSnapshot()
{
    const auto &snapshot = m_s.refresher.snapshot();
    m_inputs.automations = m_s.refresher.automations();
    m_inputs.bridgeApprovals = snapshot ? snapshot->bridgeApprovalCount() : 0;
    // Cleared first, so that a missing snapshot or one without a briefing does not leave the
    // previous text behind.
    m_inputs.briefingText.reset();
    if (snapshot) {
        if (const auto briefing = snapshot->briefing())
            m_inputs.briefingText = briefing->displayText();
    }
    emit changed();
}

void WorkController::setAssistantName(const QString &name)
{
    if (m_inputs.assistantName == name)
        return;
    m_inputs.assistantName = name;
    emit changed();
}

void WorkController::setApprovalPending(bool pending)
{
    if (m_inputs.approvalPending == pending)
        return;
    m_inputs.approvalPending = pending;
    emit changed();
}

QCoro::Task<> WorkController::load()
{
    // Without a key the lists keep their contents and loaded() is not emitted.
    if (!m_s.hasApiKey())
        co_return;
    QPointer<WorkController> self(this);
    // Both start here and run side by side; each applies its own answer.
    auto runs = loadRuns();
    auto goals = loadGoals();
    co_await runs;
    co_await goals;
    // A failed request ends its task normally with an emptied list, so this signal follows
    // failures too.
    if (self)
        emit loaded();
}

QCoro::Task<> WorkController::loadRuns()
{
    QPointer<WorkController> self(this);
    auto result = co_await m_s.bridge.listRuns(kRunDays);
    if (!self)
        co_return;
    m_inputs.runs = result.ok() ? result.value() : QList<RunRecord>();
    emit changed();
}

QCoro::Task<> WorkController::loadGoals()
{
    QPointer<WorkController> self(this);
    auto result = co_await m_s.bridge.listGoals();
    if (!self)
        co_return;
    m_inputs.goals = result.ok() ? result.value() : QList<Goal>();
    emit changed();
}

QString WorkController::headline() const
{
    return QStringLiteral("Everything %1 did, is doing, and will do \u2014 one living line.").arg(m_inputs.assistantName);
}

QVariantList WorkController::gauges() const
{
    QVariantList list;
    for (const work::Gauge &g : work::gauges(m_inputs, m_s.now())) {
        list.append(QVariantMap{{QStringLiteral("caption"), g.caption},
                                {QStringLiteral("number"), g.number},
                                {QStringLiteral("fraction"), g.fraction}});
    }
    return list;
}

QVariantList WorkController::goals() const
{
    QVariantList list;
    // mid() stops at the end of the list, so a single goal gives a single row. The header still
    // counts the active ones among all goals, not just among the rows shown here.
    for (const Goal &goal : m_inputs.goals.mid(0, work::kGoalRows)) {
        const work::GoalRow row = work::goalRow(goal);
        list.append(QVariantMap{{QStringLiteral("line"), row.line},
                                {QStringLiteral("state"), row.state},
                                {QStringLiteral("active"), row.active}});
    }
    return list;
}

QString WorkController::goalsEmptyText() const
{
    if (!m_inputs.goals.isEmpty())
        return {};
    return QStringLiteral("Hand %1 a goal and it keeps working turn after turn until it's done.")
        .arg(m_inputs.assistantName);
}

// Upper-cases the system's zone identifier, for example "TZ EUROPE/BERLIN". The property is
// CONSTANT, so QML is not told of a zone change while the program runs.
QString WorkController::timeZoneLabel()
{
    return QStringLiteral("TZ ") + QString::fromUtf8(QTimeZone::systemTimeZoneId()).toUpper();
}

QVariantList WorkController::automations() const
{
    QVariantList list;
    // The enabled flag uses the same comparison as the work rules, so the switches agree with the
    // count in the header. Schedules are cut to 22 characters without an ellipsis.
    for (const Automation &a : m_inputs.automations) {
        list.append(QVariantMap{{QStringLiteral("id"), a.id},
                                {QStringLiteral("name"), a.name},
                                {QStringLiteral("schedule"), a.schedule.left(22)},
                                {QStringLiteral("enabled"), a.enabled == true}});
    }
    return list;
}

QVariantList WorkController::river() const
{
    QVariantList list;
    for (const work::RiverEntry &entry : work::river(m_inputs, m_s.now()))
        list.append(toMap(entry));
    return list;
}

QString WorkController::riverEmptyText() const
{
    // Asks for today's runs and not for the river's rows, because the river holds its NOW row even
    // on a day without runs.
    if (!work::todaysRuns(m_inputs.runs, m_s.now()).isEmpty())
        return {};
    return QStringLiteral("No runs yet today \u2014 the river fills as %1 works.").arg(m_inputs.assistantName);
}

QCoro::Task<> WorkController::setGoal()
{
    QPointer<WorkController> self(this);
    // Arguments are named locals: GCC 12 mishandles temporaries inside a co_await.
    const QString title = QStringLiteral("Set a goal");
    PromptOptions options;
    options.body = QStringLiteral("%1 keeps working on it, turn after turn, until it is done.").arg(m_inputs.assistantName);
    options.placeholder = QStringLiteral("e.g. clean up the test data in Plumora");
    options.confirmLabel = QStringLiteral("Start");
    const std::optional<QString> text = co_await promptDialog(&m_s.dialogs, title, options);
    // No text means the prompt ended without an answer, so nothing is sent.
    if (!self || !text)
        co_return;
    const Result<QString> started = co_await m_s.bridge.startGoal(*text);
    // Tested before ok(), so that a cancelled request leaves the notice line as it was instead of
    // being reported as a failure.
    if (!self || started.isCancelled())
        co_return;
    if (!started.ok())
        m_s.frame.setNotice(started.message());
    else
        m_s.frame.setNotice(QStringLiteral("\u25CE ") +
                            (started.value().isEmpty() ? QStringLiteral("goal started") : started.value()));
}

// The action is taken by value because the coroutine still reads it after its waits, when a
// caller's temporary would be gone. Only "clear" waits for a confirmation; the other actions go to
// the Bridge at once.
QCoro::Task<> WorkController::goalAction(QString action)
{
    QPointer<WorkController> self(this);
    if (action == QLatin1String("clear")) {
        const QString question = QStringLiteral("Finish and remove this goal?");
        ConfirmOptions options;
        options.confirmLabel = QStringLiteral("Finish");
        const bool yes = co_await confirmDialog(&m_s.dialogs, question, options);
        if (!self || !yes)
            co_return;
    }
    const Result<> done = co_await m_s.bridge.goalAction(action);
    if (!self || done.isCancelled())
        co_return;
    if (!done.ok()) {
        m_s.frame.setNotice(done.message());
        co_return;
    }
    // The Core looks at goals about once a minute, so the change lands within that.
    if (action == QLatin1String("pause"))
        m_s.frame.setNotice(QStringLiteral("\u23F8 goal paused (\u00B11 min)"));
    else if (action == QLatin1String("resume"))
        m_s.frame.setNotice(QStringLiteral("\u25B6 goal resumed (\u00B11 min)"));
    else
        m_s.frame.setNotice(QStringLiteral("goal completed (\u00B11 min)"));
}

// Returns a copy, so a caller can keep it across a wait even if followSnapshot replaces the list
// meanwhile.
std::optional<Automation> WorkController::automation(const QString &id) const
{
    for (const Automation &a : m_inputs.automations) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

QCoro::Task<> WorkController::runAutomation(QString id)
{
    QPointer<WorkController> self(this);
    // Looked up before the wait, while the list still matches the click. An unknown id gives an
    // empty name and the request is sent all the same, unlike in toggleAutomation.
    const QString name = automation(id).value_or(Automation{}).name;
    const QString action = QStringLiteral("run");
    const Result<> done = co_await m_s.bridge.automationAction(id, action);
    if (!self || done.isCancelled())
        co_return;
    m_s.frame.setNotice(done.ok() ? QStringLiteral("\u25B6 %1 started").arg(name) : done.message());
}

QCoro::Task<> WorkController::toggleAutomation(QString id)
{
    QPointer<WorkController> self(this);
    const std::optional<Automation> current = automation(id);
    // The direction depends on the present state, so an id that is no longer in the list ends the
    // action here.
    if (!current)
        co_return;
    const QString action = current->enabled == true ? QStringLiteral("pause") : QStringLiteral("resume");
    const Result<> done = co_await m_s.bridge.automationAction(id, action);
    if (!self || done.isCancelled())
        co_return;
    if (!done.ok())
        m_s.frame.setNotice(done.message());
    // Also after a failure, so that the switch shows what the Bridge holds.
    co_await m_s.refresher.refreshSnapshot(true);
}

QCoro::Task<> WorkController::pauseOrResumeEverything()
{
    QPointer<WorkController> self(this);
    // The plan is fixed before the question is asked. If a refresh changes the automations while
    // the dialog is open, the ids sent are still the ones the question counted.
    const work::PauseAllPlan plan = work::pauseAllPlan(m_inputs.automations);
    // The plan carries a question only for pausing; resuming starts without one.
    if (plan.question) {
        ConfirmOptions options;
        options.confirmLabel = QStringLiteral("Pause all");
        const bool yes = co_await confirmDialog(&m_s.dialogs, *plan.question, options);
        if (!self || !yes)
            co_return;
    }
    // One at a time, in list order; a failing one does not stop the others, and the
    // refresh afterwards shows what the Bridge really holds.
    for (const QString &id : plan.ids) {
        co_await m_s.bridge.automationAction(id, plan.action);
        // If the controller goes away midway, the remaining ids are not sent, while the requests
        // already made keep their effect. With three ids and destruction during the second, the
        // third is left out.
        if (!self)
            co_return;
    }
    co_await m_s.refresher.refreshSnapshot(true);
}

// The view is toggled before the chat is opened, and only if it is the open one. The prefilled
// sentence ends in a space so that typing continues it.
void WorkController::newAutomation()
{
    if (m_s.frame.openView() == kViewId)
        m_s.frame.toggleView(kViewId);
    m_s.openChat(QStringLiteral("Create an automation that "), kChatFocusDelayMs);
}

void WorkController::close()
{
    // The check makes this a no-op while another view or none is open.
    if (m_s.frame.openView() == kViewId)
        m_s.frame.toggleView(kViewId);
}

} // namespace kelvo
