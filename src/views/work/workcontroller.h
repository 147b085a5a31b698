#pragma once

#include "records.h"
#include "workrules.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kelvo {

class BridgeClient;
class DialogHost;
class FrameState;
class SnapshotRefresher;

/// The Work pane's state and controls: it holds the runs and goals it loads at each
/// opening, follows the snapshot's automation list, computes every text the pane shows
/// and carries out the goal and automation actions, reporting in the frame's notice line.
class WorkController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    /// caption, number, fraction
    Q_PROPERTY(QVariantList gauges READ gauges NOTIFY changed)
    Q_PROPERTY(QString goalsHeader READ goalsHeader NOTIFY changed)
    /// The first goals: line, state, active
    Q_PROPERTY(QVariantList goals READ goals NOTIFY changed)
    /// Empty while there are goals.
    Q_PROPERTY(QString goalsEmptyText READ goalsEmptyText NOTIFY changed)
    Q_PROPERTY(QString automationsHeader READ automationsHeader NOTIFY changed)
    Q_PROPERTY(QString timeZoneLabel READ timeZoneLabel CONSTANT)
    /// Every automation: id, name, schedule, enabled
    Q_PROPERTY(QVariantList automations READ automations NOTIFY changed)
    /// kind, time, title, sub, statusText, failed, position
    Q_PROPERTY(QVariantList river READ river NOTIFY changed)
    /// Empty while there are runs today.
    Q_PROPERTY(QString riverEmptyText READ riverEmptyText NOTIFY changed)
    Q_PROPERTY(QString weekSummary READ weekSummary NOTIFY changed)
    Q_PROPERTY(QString pauseAllLabel READ pauseAllLabel NOTIFY changed)

public:
    static constexpr int kRunDays = 7;
    static constexpr int kChatFocusDelayMs = 60;

    struct Services {
        BridgeClient &bridge;
        SnapshotRefresher &refresher;
        FrameState &frame;
        DialogHost &dialogs;
        std::function<bool()> hasApiKey;
        /// Opens the chat layer with a prefilled input and focuses it after a delay.
        std::function<void(const QString &prefill, int focusDelayMs)> openChat;
        /// The wall clock; tests set their own.
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    explicit WorkController(Services services, QObject *parent = nullptr);

    void setAssistantName(const QString &name);
    void setApprovalPending(bool pending);

    /// Reads the runs of the week and the goals, both at once; each answer replaces its
    /// list when it arrives, and a failure empties it. Runs at every opening of the view.
    QCoro::Task<> load();

    [[nodiscard]] const QList<RunRecord> &runs() const { return m_inputs.runs; }
    [[nodiscard]] const QList<Goal> &goalList() const { return m_inputs.goals; }

    [[nodiscard]] QString headline() const;
    [[nodiscard]] QVariantList gauges() const;
    [[nodiscard]] QString goalsHeader() const { return work::goalsHeader(m_inputs.goals); }
    [[nodiscard]] QVariantList goals() const;
    [[nodiscard]] QString goalsEmptyText() const;
    [[nodiscard]] QString automationsHeader() const { return work::automationsHeader(m_inputs.automations); }
    [[nodiscard]] static QString timeZoneLabel();
    [[nodiscard]] QVariantList automations() const;
    [[nodiscard]] QVariantList river() const;
    [[nodiscard]] QString riverEmptyText() const;
    [[nodiscard]] QString weekSummary() const { return work::weekSummary(m_inputs.runs); }
    [[nodiscard]] QString pauseAllLabel() const { return work::pauseAllLabel(m_inputs.automations); }

    // The controls. Each writes its outcome or its failure into the notice line.
    QCoro::Task<> setGoal();
    /// "pause" or "resume"; "clear" asks first.
    QCoro::Task<> goalAction(QString action);
    QCoro::Task<> runAutomation(QString id);
    /// Pauses an enabled automation, resumes a paused one, then refreshes the list.
    QCoro::Task<> toggleAutomation(QString id);
    QCoro::Task<> pauseOrResumeEverything();

    // For QML, which cannot hold a task.
    Q_INVOKABLE void startGoalPrompt() { setGoal(); }
    Q_INVOKABLE void pauseGoal() { goalAction(QStringLiteral("pause")); }
    Q_INVOKABLE void resumeGoal() { goalAction(QStringLiteral("resume")); }
    Q_INVOKABLE void finishGoal() { goalAction(QStringLiteral("clear")); }
    Q_INVOKABLE void runNow(const QString &id) { runAutomation(id); }
    Q_INVOKABLE void toggle(const QString &id) { toggleAutomation(id); }
    Q_INVOKABLE void pauseAll() { pauseOrResumeEverything(); }
    /// Closes the view and starts an automation in plain language in the chat.
    Q_INVOKABLE void newAutomation();
    /// A click on the bare backdrop.
    Q_INVOKABLE void close();

signals:
    void changed();
    /// Both lists of an opening have arrived.
    void loaded();

private:
    QCoro::Task<> loadRuns();
    QCoro::Task<> loadGoals();
    void followSnapshot();
    [[nodiscard]] std::optional<Automation> automation(const QString &id) const;

    Services m_s;
    work::WorkInputs m_inputs;
};

} // namespace kelvo
