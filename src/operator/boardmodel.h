#pragma once

#include "missionstore.h"
#include "settings.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <qqmlintegration.h>
#include <qcoro/qcorotask.h>

#include <functional>

namespace kelvo {

class MissionEngine;

/// The mission board as it reads right now: every text, state and colour family of the
/// plane, computed from the store's latest snapshot and what the user selected and typed,
/// and the board's actions on the engine and the store. What the user selected and typed
/// is forgotten each time the board opens.
///
/// Streamed text reaches the board at most 15 times a second; every other change of the
/// store, and everything the user does, shows at once.
class BoardModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")

    // The form and the board's own state.
    Q_PROPERTY(bool connected READ connected NOTIFY formChanged)
    Q_PROPERTY(QString brief READ brief WRITE setBrief NOTIFY formChanged)
    Q_PROPERTY(QString briefPlaceholder READ briefPlaceholder NOTIFY formChanged)
    Q_PROPERTY(QString business READ business WRITE setBusiness NOTIFY formChanged)
    Q_PROPERTY(bool launching READ launching NOTIFY formChanged)
    Q_PROPERTY(bool canLaunch READ canLaunch NOTIFY formChanged)
    Q_PROPERTY(QString launchLabel READ launchLabel NOTIFY formChanged)
    Q_PROPERTY(QString revision READ revision WRITE setRevision NOTIFY formChanged)
    Q_PROPERTY(bool canRevise READ canRevise NOTIFY formChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY formChanged)
    /// "canvas" or "list".
    Q_PROPERTY(QString teamView READ teamView WRITE setTeamView NOTIFY teamViewChanged)
    Q_PROPERTY(QStringList businesses READ businesses CONSTANT)
    /// label, business, brief
    Q_PROPERTY(QVariantList briefTemplates READ briefTemplates CONSTANT)
    /// Where the six nodes sit (x, y, label) and the edges run (x1, y1, x2, y2, straight),
    /// in a 100 × 100 box.
    Q_PROPERTY(QVariantList nodePlaces READ nodePlaces CONSTANT)
    Q_PROPERTY(QVariantList edgePlaces READ edgePlaces CONSTANT)

    // What the missions say.
    Q_PROPERTY(QString assistantName READ assistantName NOTIFY namesChanged)
    Q_PROPERTY(QString introLine READ introLine NOTIFY namesChanged)
    Q_PROPERTY(int runningCount READ runningCount NOTIFY countsChanged)
    Q_PROPERTY(int deliveredCount READ deliveredCount NOTIFY countsChanged)
    Q_PROPERTY(int missionCount READ missionCount NOTIFY countsChanged)
    /// Overview cards: id, title, statusLabel, tone, footer, nodes (six states), edges (six classes).
    Q_PROPERTY(QVariantList cards READ cards NOTIFY cardsChanged)
    /// Side list rows: id, title, meta, statusLabel, tone, deletable, selected.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    /// The side panel's operators: name, job.
    Q_PROPERTY(QVariantList teamRows READ teamRows NOTIFY namesChanged)
    Q_PROPERTY(QString missionsHeading READ missionsHeading NOTIFY countsChanged)

    // The selected mission.
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY missionChanged)
    Q_PROPERTY(bool hasMission READ hasMission NOTIFY missionChanged)
    /// title, meta, statusLabel, tone, canStop, resumeLabel, brief, errorTitle, errorText,
    /// errorFailed, deliverableTitle, deliverableText, canCopy, summaryTitle, summary,
    /// revisable, steps (number, label, state), log (time, who, text).
    Q_PROPERTY(QVariantMap mission READ mission NOTIFY missionChanged)
    /// The six canvas nodes: id, label, operatorName, state, textLine, footer, selected.
    Q_PROPERTY(QVariantList nodes READ nodes NOTIFY nodesChanged)
    Q_PROPERTY(QStringList edges READ edges NOTIFY nodesChanged)
    /// The selected node's panel, empty while the selection names no node: operatorName,
    /// label, stateWord, canCopy, taskHeading, task, text.
    Q_PROPERTY(QVariantMap nodeDetail READ nodeDetail NOTIFY nodeDetailChanged)
    /// The five list cards: id, name, rosterName, state, stateWord, closedText, task,
    /// openText, open.
    Q_PROPERTY(QVariantList operators READ operators NOTIFY operatorsChanged)

public:
    struct Services {
        /// A danger-styled confirmation: title, body, confirm label → yes or no.
        std::function<QCoro::Task<bool>(QString title, QString body, QString confirmLabel)> confirm;
        /// Writes the system clipboard; false when it refused.
        std::function<bool(const QString &text)> copy;
        std::function<void()> close;
        /// The short date-time of the created times.
        std::function<QString(const QString &text)> formatTime;
    };

    BoardModel(MissionStore &store, MissionEngine &engine, Services services, QObject *parent = nullptr);

    /// The Settings record; a change while the board is open loads the missions again.
    void setSettings(const Settings &settings);
    void setConnected(bool connected);

    [[nodiscard]] bool connected() const { return m_connected; }
    [[nodiscard]] QString brief() const { return m_brief; }
    void setBrief(const QString &brief);
    [[nodiscard]] QString briefPlaceholder() const;
    [[nodiscard]] QString business() const { return m_business; }
    void setBusiness(const QString &business);
    [[nodiscard]] bool launching() const { return m_launching; }
    [[nodiscard]] bool canLaunch() const;
    [[nodiscard]] QString launchLabel() const;
    [[nodiscard]] QString revision() const { return m_revision; }
    void setRevision(const QString &revision);
    [[nodiscard]] bool canRevise() const { return !m_revision.trimmed().isEmpty(); }
    [[nodiscard]] QString notice() const { return m_notice; }
    [[nodiscard]] QString teamView() const { return m_teamView; }
    void setTeamView(const QString &view);
    [[nodiscard]] static QStringList businesses();
    [[nodiscard]] static QVariantList briefTemplates();
    [[nodiscard]] static QVariantList nodePlaces();
    [[nodiscard]] static QVariantList edgePlaces();

    [[nodiscard]] QString assistantName() const { return m_settings.assistantName; }
    [[nodiscard]] QString introLine() const;
    [[nodiscard]] int runningCount() const { return m_runningCount; }
    [[nodiscard]] int deliveredCount() const { return m_deliveredCount; }
    [[nodiscard]] int missionCount() const { return m_missionCount; }
    [[nodiscard]] QVariantList cards() const { return m_cards; }
    [[nodiscard]] QVariantList rows() const { return m_rows; }
    [[nodiscard]] QVariantList teamRows() const;
    [[nodiscard]] QString missionsHeading() const;

    [[nodiscard]] QString selectedId() const { return m_selectedId; }
    [[nodiscard]] bool hasMission() const { return !m_mission.isEmpty(); }
    [[nodiscard]] QVariantMap mission() const { return m_mission; }
    [[nodiscard]] QVariantList nodes() const { return m_nodes; }
    [[nodiscard]] QStringList edges() const { return m_edges; }
    [[nodiscard]] QVariantMap nodeDetail() const { return m_nodeDetail; }
    [[nodiscard]] QVariantList operators() const { return m_operators; }

    /// The board opens: everything selected and typed is forgotten, and the missions load.
    Q_INVOKABLE void open();
    /// The board is no longer shown (closed by any means).
    Q_INVOKABLE void leave() { m_open = false; }
    /// The board's close button.
    Q_INVOKABLE void close();
    /// Puts a chip's brief into the field and selects its business.
    Q_INVOKABLE void applyTemplate(int index);
    /// Launches the brief (Ctrl+Enter, the button); does nothing when it cannot.
    Q_INVOKABLE void launch();
    Q_INVOKABLE void selectMission(const QString &id);
    /// "＋ New mission": back to the form.
    Q_INVOKABLE void newMission();
    /// A click on a node or an operator card: selects it, or clears it when it was selected.
    Q_INVOKABLE void toggleSelection(const QString &id);
    Q_INVOKABLE void clearSelection();
    /// "■ Stop", after the confirmation.
    Q_INVOKABLE void stop();
    /// "▶ Resume" and "▶ Retry".
    Q_INVOKABLE void resume();
    Q_INVOKABLE void revise();
    /// The delete mark of a mission row, after the confirmation.
    Q_INVOKABLE void requestDelete(const QString &id);
    Q_INVOKABLE void copyDeliverable();
    /// The node panel's "Copy": the node's final text.
    Q_INVOKABLE void copyNodeText();

    // The flows behind the actions, for callers that want to wait for them.
    QCoro::Task<> launchFlow();
    QCoro::Task<> stopFlow();
    QCoro::Task<> deleteFlow(QString id);
    QCoro::Task<> loadFlow();

signals:
    /// After a refresh that changed what the missions make the board show: any of the
    /// groups from countsChanged to operatorsChanged.
    void changed();
    void formChanged();
    void teamViewChanged();
    /// The assistant's name and what is written with it.
    void namesChanged();
    void countsChanged();
    void cardsChanged();
    void rowsChanged();
    /// The selected mission, its id or whether there is one.
    void missionChanged();
    void nodesChanged();
    void nodeDetailChanged();
    void operatorsChanged();

private:
    /// The store changed: streamed text waits for the window, anything else shows now.
    void storeChanged();
    void refresh();
    void setNotice(const QString &notice);
    void copyText(const QString &text);
    [[nodiscard]] MissionRecord selectedRecord() const;

    MissionStore &m_store;
    MissionEngine &m_engine;
    Services m_services;
    MissionStore::Subscription m_subscription;
    /// The store's snapshot the board's lists were last built from.
    std::shared_ptr<const MissionSnapshot> m_shown;
    QTimer m_streamTimer; // runs while streamed text waits to be shown
    double m_lastBeat = 0; // ms on the steady clock
    Settings m_settings;
    bool m_connected = false;
    bool m_open = false;
    /// Grows with every opening, so that a flow that ends after the board was reopened
    /// leaves the new board's state alone.
    quint64 m_session = 0;

    QString m_selectedId;
    QString m_brief;
    QString m_business;
    QString m_revision;
    QString m_selection;
    QString m_notice;
    bool m_launching = false;
    QString m_teamView;

    int m_runningCount = 0;
    int m_deliveredCount = 0;
    int m_missionCount = 0;
    QVariantList m_cards;
    QVariantList m_rows;
    QString m_shownSelectedId; // the selected id the board last announced
    QVariantMap m_mission;
    QVariantList m_nodes;
    QStringList m_edges;
    QVariantMap m_nodeDetail;
    QVariantList m_operators;
};

} // namespace kelvo
