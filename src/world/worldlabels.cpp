#include "worldlabels.h"

namespace kelvo::world {

WorldLabels::WorldLabels(QObject *parent)
    : QAbstractListModel(parent)
{
}

void WorldLabels::reset(const QList<SpecialistOrb> &specialists)
{
    beginResetModel();
    m_labels.clear();
    for (const auto &s : specialists)
        m_labels.append(Label{s.setup.id, s.setup.name, s.setup.dim, s.labelCentre, s.labelOpacity, s.active});
    endResetModel();
}

void WorldLabels::update(const QList<SpecialistOrb> &specialists, const std::function<float(QPointF)> &veilAt)
{
    if (specialists.size() != m_labels.size() || m_labels.isEmpty())
        return;
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        Label &label = m_labels[i];
        const SpecialistOrb &s = specialists.at(i);
        label.centre = s.labelCentre;
        label.opacity = s.labelOpacity;
        label.veil = veilAt ? veilAt(s.labelCentre) : 0.0f;
        label.active = s.active;
    }
    emit dataChanged(index(0), index(int(m_labels.size()) - 1), {XRole, YRole, OpacityRole, VeilRole, ActiveRole});
}

void WorldLabels::clear()
{
    beginResetModel();
    m_labels.clear();
    endResetModel();
}

int WorldLabels::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_labels.size());
}

QVariant WorldLabels::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_labels.size())
        return {};
    const Label &label = m_labels.at(index.row());
    switch (role) {
    case IdRole: return label.id;
    case NameRole: return label.name;
    case DimRole: return label.dim;
    case XRole: return label.centre.x();
    case YRole: return label.centre.y();
    case OpacityRole: return double(label.opacity);
    case VeilRole: return double(label.veil);
    case ActiveRole: return label.active;
    default: return {};
    }
}

QHash<int, QByteArray> WorldLabels::roleNames() const
{
    return {{IdRole, "specialistId"}, {NameRole, "name"},         {DimRole, "dim"},         {XRole, "labelX"},
            {YRole, "labelY"},        {OpacityRole, "labelOpacity"}, {VeilRole, "labelVeil"},
            {ActiveRole, "active"}};
}

} // namespace kelvo::world
