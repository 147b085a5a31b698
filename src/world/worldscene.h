#pragma once

#include "orbgeometry.h"
#include "orbuniforms.h"
#include "worldcamera.h"

#include <QList>
#include <QMatrix4x4>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QVector3D>

#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace kelvo::world {

/// What the world needs to know about one specialist. Colours are linear RGB.
struct OrbSetup {
    QString id;
    QString name;
    bool dim = false;
    QVector3D colourA;
    QVector3D colourB;
};

/// One drawn particle field and where it stands.
struct Orb {
    std::shared_ptr<const OrbGeometry> geometry;
    OrbUniforms uniforms;
    QVector3D position;
    QVector3D rotation; // Euler angles in radians, applied z, then y, then x

    [[nodiscard]] QMatrix4x4 model() const;
};

/// A specialist's orb with its line to the centre and its label.
struct SpecialistOrb {
    OrbSetup setup;
    Orb orb;
    QVector3D base;
    float phase = 0;     // puts the orbs out of step with each other
    float hitRadius = 0; // the invisible sphere that picks it
    float lineOpacity = 0;
    bool active = false;
    QPointF labelCentre; // in view pixels
    float labelOpacity = 0;
};

/// What a release of the pointer asks of the pick handler: nothing at all, or a call with
/// a specialist's id or with none (an empty id).
struct PickOutcome {
    bool call = false;
    QString id;
};

/// The world's per-frame algorithm without any GPU: times, the assistant's state, the
/// voice level and the pointer go in; uniforms, positions, the camera and label places
/// come out. Built once per sequence of specialists.
class WorldScene {
public:
    static constexpr double kShortClick = 0.25; // seconds
    static constexpr float kMinZoom = 5;
    static constexpr float kMaxZoom = 18;
    /// Past this many the orbs would only pile up on the same twelve places; a list from
    /// a server gone wrong must not build millions of points.
    static constexpr int kMaxSpecialists = 48;

    /// `seed` feeds every random choice: point seeds, start rotations, poke directions.
    /// Specialists beyond kMaxSpecialists get no orb.
    WorldScene(const QList<OrbSetup> &specialists, unsigned seed);

    /// The light and dark colours of the main orb in a state (linear RGB); an unknown
    /// state looks offline.
    static std::pair<QVector3D, QVector3D> statePalette(const QString &state);

    void setViewSize(QSizeF size);
    void setPixelRatio(double devicePixelRatio);

    /// One displayed frame at `t` seconds since the scene was built. `readLevel` is called
    /// once, except while thinking, when the level is 0 and the meter is left alone.
    void advance(double t, const QString &state, const QSet<QString> &activeIds,
                 const std::function<double()> &readLevel);

    void pointerMoved(QPointF viewPosition);
    /// `deltaY` in the browser sense: positive when scrolling toward the user, about 100
    /// per notch.
    void wheel(double deltaY);
    void press(double t);
    [[nodiscard]] PickOutcome release(double t, QPointF viewPosition);
    /// The id of the nearest hit sphere under a view position, or an empty id.
    [[nodiscard]] QString pickAt(QPointF viewPosition) const;

    [[nodiscard]] const Orb &mainOrb() const { return m_main; }
    [[nodiscard]] const QList<SpecialistOrb> &specialists() const { return m_specialists; }
    [[nodiscard]] const WorldCamera &camera() const { return m_camera; }
    [[nodiscard]] QSizeF viewSize() const { return m_viewSize; }
    [[nodiscard]] float zoom() const { return m_zoom; }
    [[nodiscard]] double motionTime() const { return m_motionTime; }
    [[nodiscard]] double spin() const { return m_spin; }

private:
    void advanceMainOrb(double t, double dt, const QString &state, double level);
    void poke(double t, double level);
    void advanceSpecialist(SpecialistOrb &s, double t, double dt, const QSet<QString> &activeIds);
    [[nodiscard]] QPointF toDevice(QPointF viewPosition) const;

    std::mt19937 m_random;
    Orb m_main;
    QList<SpecialistOrb> m_specialists;
    WorldCamera m_camera;
    QSizeF m_viewSize;
    float m_pixelRatio = 1;

    double m_motionTime = 0;
    double m_previousFrame = 0;
    double m_spin = 0;
    double m_previousLevel = 0;
    double m_lastPoke = -9;
    int m_nextPokeSlot = 0;
    QPointF m_pointer; // normalised device coordinates
    float m_zoom = 11;
    std::optional<double> m_pressedAt;
};

} // namespace kelvo::world
