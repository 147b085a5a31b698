#pragma once

#include <QObject>
#include <QVariantList>
#include <qcoro/qcorotask.h>
#include <qqmlintegration.h>

namespace kelvo {

class BridgeClient;
class ConversationController;
class DialogHost;
class FrameState;
class Roster;
class SnapshotRefresher;

/// The team view: the organisation as cards and lines, its zoom, and the removal of the
/// specialists the user had the assistant create.
class TeamCanvas : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the application")
    /// kind ("assistant", "chief", "specialist", "automation"), id, name, role, badge, on,
    /// footer, x and y (per cent of the canvas), removable.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY teamChanged)
    /// points (a list of [x, y] in a 100 × 100 space), on.
    Q_PROPERTY(QVariantList lines READ lines NOTIFY teamChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
    Q_PROPERTY(QString zoomText READ zoomText NOTIFY zoomChanged)
    Q_PROPERTY(QString pillText READ pillText NOTIFY teamChanged)

public:
    static constexpr double kMinZoom = 0.6;
    static constexpr double kMaxZoom = 1.4;

    struct Services {
        FrameState &frame;
        Roster &roster;
        SnapshotRefresher &refresher;
        ConversationController &conversation;
        BridgeClient &bridge;
        DialogHost *dialogs;
    };

    explicit TeamCanvas(Services services, QObject *parent = nullptr);

    /// One step of 0.1 in or out, rounded to one decimal, within the limits.
    [[nodiscard]] static double steppedZoom(double zoom, int direction);

    [[nodiscard]] QVariantList cards() const;
    [[nodiscard]] QVariantList lines() const;
    [[nodiscard]] double zoom() const { return m_zoom; }
    [[nodiscard]] QString zoomText() const;
    [[nodiscard]] QString pillText() const;

    Q_INVOKABLE void zoomIn() { stepZoom(+1); }
    Q_INVOKABLE void zoomOut() { stepZoom(-1); }
    /// A click on a card: the assistant shows the world, a specialist opens its windows.
    Q_INVOKABLE void openCard(const QString &kind, const QString &id);
    /// The pill: the chat layer opens with the start of a request to create a specialist.
    Q_INVOKABLE void askForSpecialist();
    /// The "✕" of a user-created card: asks, then deletes it on the Bridge.
    Q_INVOKABLE void remove(const QString &id) { removeSpecialist(id); }

    QCoro::Task<> removeSpecialist(QString id);

signals:
    void teamChanged();
    void zoomChanged();

private:
    void stepZoom(int direction);

    Services m_s;
    double m_zoom = 1.0;
};

} // namespace kelvo
