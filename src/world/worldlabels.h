#pragma once

#include "worldscene.h"

#include <QAbstractListModel>
#include <qqmlintegration.h>

#include <functional>

namespace kelvo::world {

/// The specialists' name labels as the label layer shows them: where each sits over the
/// world, how visible it is, how deep under the veil it lies and whether its orb is
/// active. Updated every frame.
class WorldLabels : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the world view")

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, DimRole, XRole, YRole, OpacityRole, VeilRole, ActiveRole };

    explicit WorldLabels(QObject *parent = nullptr);

    /// One label per specialist of a freshly built scene.
    void reset(const QList<SpecialistOrb> &specialists);
    /// The places of this frame; the list is the one given to `reset`. `veilAt` gives the
    /// veil's opacity at a label's centre.
    void update(const QList<SpecialistOrb> &specialists, const std::function<float(QPointF)> &veilAt = {});
    void clear();

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    struct Label {
        QString id;
        QString name;
        bool dim = false;
        QPointF centre;
        float opacity = 0;
        float veil = 0;
        bool active = false;
    };
    QList<Label> m_labels;
};

} // namespace kelvo::world
