#pragma once

#include "statesnapshot.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <qqmlintegration.h>

#include <optional>

namespace kelvo {

class ConversationController;
class SnapshotRefresher;

/// The four cells of the key-figure strip as they read right now: revenue today, the
/// month, unread mail and what awaits the user. Money shows "—" and counts 0 until the
/// first snapshot has arrived.
class KeyFigures : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    /// One record per cell, in order: key, label, value, valueTone, extra, extraTone.
    /// Tones are "good", "warn" or empty (plain).
    Q_PROPERTY(QVariantList cells READ cells NOTIFY changed)
    Q_PROPERTY(int awaitingCount READ awaitingCount NOTIFY changed)

public:
    explicit KeyFigures(QObject *parent = nullptr);

    /// Follows the snapshot and the live approval of the conversation.
    void attach(SnapshotRefresher &refresher, ConversationController &conversation);

    void setSnapshot(std::optional<StateSnapshot> snapshot);
    void setLiveApprovalPending(bool pending);

    [[nodiscard]] QVariantList cells() const;
    [[nodiscard]] int awaitingCount() const;

signals:
    void changed();

private:
    std::optional<StateSnapshot> m_snapshot;
    bool m_livePending = false;
};

} // namespace kelvo
