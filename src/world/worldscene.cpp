#include "worldscene.h"

#include "colourcode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace kelvo::world {

namespace {

constexpr int kMainRows = 66;
constexpr float kMainRadius = 2.75f;
constexpr float kMainPointSize = 6.8f;
constexpr float kMainTiltZ = 0.35f;
constexpr float kMainTiltX = 0.25f;
// Steps tuned for frames at 60 per second; at any other rate they scale with the time
// that passed (see stepFor), so the world moves alike however often it is drawn.
constexpr double kTunedRate = 60.0;
constexpr float kGlide = 0.04f;      // colour and camera step per tuned frame
constexpr float kLineFade = 0.1f;    // line opacity step per tuned frame
constexpr float kSpecialistTurn = 0.0015f; // radians per tuned frame
constexpr float kLabelDrop = 1.35f;  // the label hangs below its orb
constexpr double kLabelMargin = 40;  // px beyond the view's edge before a label vanishes
constexpr double kMaxStep = 0.1;     // a stalled frame must not make the orb jump
constexpr double kPokeRise = 0.018;
constexpr double kPokeGap = 0.3;

// Where the specialists float, in list order; the table repeats after twelve.
constexpr std::array<std::array<float, 3>, 12> kPlacement{{
    {-6.6f, 2.4f, -3.0f},
    {6.8f, 2.6f, -4.0f},
    {-6.4f, -2.6f, -2.0f},
    {6.4f, -3.0f, -1.5f},
    {-3.0f, 4.6f, -6.5f},
    {3.4f, 4.8f, -6.0f},
    {-8.2f, 0.0f, -7.0f},
    {8.4f, 0.2f, -6.5f},
    {-3.8f, -5.0f, -4.5f},
    {4.0f, -5.2f, -3.5f},
    {0.6f, 6.2f, -9.0f},
    {0.0f, -6.6f, -7.0f},
}};

struct OrbSize {
    int rows;
    float radius;
    float pointSize;
    float opacity;
};
constexpr OrbSize kNormal{30, 0.85f, 2.2f, 0.95f};
constexpr OrbSize kDim{24, 0.62f, 1.7f, 0.55f};

enum class State { Offline, Idle, Listening, Thinking, Speaking };

State stateOf(const QString &name)
{
    if (name == QLatin1String("idle"))
        return State::Idle;
    if (name == QLatin1String("listening"))
        return State::Listening;
    if (name == QLatin1String("thinking"))
        return State::Thinking;
    if (name == QLatin1String("speaking"))
        return State::Speaking;
    return State::Offline;
}

double motionSpeed(State s)
{
    switch (s) {
    case State::Listening: return 0.85;
    case State::Speaking: return 0.7;
    case State::Thinking: return 0.9;
    default: return 0.45;
    }
}

double wobbleOf(State s, double level)
{
    switch (s) {
    case State::Offline: return 0.2;
    case State::Idle: return 0.15 + 0.9 * level;
    case State::Listening: return 1.0;
    case State::Thinking: return 0.7;
    case State::Speaking: return 0.5;
    }
    return 0.2;
}

double spinRate(State s, double level)
{
    switch (s) {
    case State::Listening: return 0.004; // holds still while the user talks
    case State::Thinking: return 0.35;
    default: return 0.09 + 0.05 * level;
    }
}

QVector3D code(const char *hex)
{
    return linearColour(QString::fromLatin1(hex)).value_or(QVector3D());
}

double readClamped(const std::function<double()> &readLevel)
{
    if (!readLevel)
        return 0;
    const double level = readLevel();
    return std::isfinite(level) ? std::clamp(level, 0.0, 1.0) : 0.0;
}

// The share of the way to a target covered in dt seconds by easing that covers `step`
// of it per tuned frame.
float stepFor(float step, double dt)
{
    return float(1.0 - std::pow(1.0 - double(step), dt * kTunedRate));
}

QVector3D mix(const QVector3D &from, const QVector3D &to, float factor)
{
    return from + (to - from) * factor;
}

} // namespace

QMatrix4x4 Orb::model() const
{
    QMatrix4x4 m;
    m.translate(position);
    constexpr float toDegrees = float(180.0 / std::numbers::pi);
    m.rotate(rotation.x() * toDegrees, 1, 0, 0);
    m.rotate(rotation.y() * toDegrees, 0, 1, 0);
    m.rotate(rotation.z() * toDegrees, 0, 0, 1);
    return m;
}

std::pair<QVector3D, QVector3D> WorldScene::statePalette(const QString &state)
{
    switch (stateOf(state)) {
    case State::Idle: return {code("#5FF29E"), code("#0C4A27")};
    case State::Listening: return {code("#7DFFB0"), code("#0C4A25")};
    case State::Thinking: return {code("#D6FFE7"), code("#1C4A2F")};
    case State::Speaking: return {code("#B9F4D1"), code("#0E3A20")};
    case State::Offline: break;
    }
    return {code("#7a8088"), code("#22262b")};
}

WorldScene::WorldScene(const QList<OrbSetup> &specialists, unsigned seed)
    : m_random(seed)
{
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto [idleA, idleB] = statePalette(QStringLiteral("idle"));
    m_main.geometry = std::make_shared<const OrbGeometry>(kMainRows, kMainRadius, unsigned(m_random()));
    m_main.uniforms = OrbUniforms::initial(kMainPointSize, 1.0f, idleA, idleB);
    m_main.rotation = QVector3D(kMainTiltX, 0, kMainTiltZ);

    for (qsizetype i = 0; i < std::min<qsizetype>(specialists.size(), kMaxSpecialists); ++i) {
        const OrbSetup &setup = specialists.at(i);
        const OrbSize &size = setup.dim ? kDim : kNormal;
        const auto &row = kPlacement.at(size_t(i) % kPlacement.size());
        SpecialistOrb s;
        s.setup = setup;
        s.base = QVector3D(row[0], row[1], row[2] - (setup.dim ? 1.5f : 0.0f));
        s.phase = 1.7f * float(i);
        s.hitRadius = 1.3f * size.radius;
        s.orb.geometry = std::make_shared<const OrbGeometry>(size.rows, size.radius, unsigned(m_random()));
        s.orb.uniforms = OrbUniforms::initial(size.pointSize, size.opacity, setup.colourA, setup.colourB);
        s.orb.position = s.base;
        const float r1 = unit(m_random), r2 = unit(m_random), r3 = unit(m_random);
        s.orb.rotation = QVector3D(r1, 3.0f * r2, r3);
        m_specialists.append(std::move(s));
    }
}

void WorldScene::setViewSize(QSizeF size)
{
    m_viewSize = size;
    if (size.width() > 0 && size.height() > 0)
        m_camera.aspect = float(size.width() / size.height());
}

void WorldScene::setPixelRatio(double devicePixelRatio)
{
    m_pixelRatio = float(std::min(devicePixelRatio, 2.0));
    m_main.uniforms.pixelRatio = m_pixelRatio;
    for (auto &s : m_specialists)
        s.orb.uniforms.pixelRatio = m_pixelRatio;
}

void WorldScene::advance(double t, const QString &stateName, const QSet<QString> &activeIds,
                         const std::function<double()> &readLevel)
{
    const double dt = std::clamp(t - m_previousFrame, 0.0, kMaxStep);
    m_previousFrame = t;
    const State state = stateOf(stateName);
    const double level = state == State::Thinking ? 0.0 : readClamped(readLevel);

    m_motionTime += dt * motionSpeed(state);
    advanceMainOrb(t, dt, stateName, level);
    for (auto &s : m_specialists)
        advanceSpecialist(s, t, dt, activeIds);

    const QVector3D target(float(0.6 * m_pointer.x() + 0.3 * std::sin(0.05 * t)),
                           float(0.35 * m_pointer.y() + 0.2 * std::cos(0.04 * t)), m_zoom);
    m_camera.position = mix(m_camera.position, target, stepFor(kGlide, dt));
}

void WorldScene::advanceMainOrb(double t, double dt, const QString &stateName, double level)
{
    const State state = stateOf(stateName);
    OrbUniforms &u = m_main.uniforms;
    u.time = float(t);
    u.motionTime = float(m_motionTime);

    const auto [a, b] = statePalette(stateName);
    const float glide = stepFor(kGlide, dt);
    u.colourA = mix(u.colourA, a, glide);
    u.colourB = mix(u.colourB, b, glide);

    u.level = float(level);
    poke(t, level);
    u.pulse = state == State::Thinking ? float(0.25 + 0.25 * std::sin(2.2 * t)) : 0.0f;
    u.wobble = float(wobbleOf(state, level));

    m_spin += dt * spinRate(state, level);
    m_main.rotation = QVector3D(float(kMainTiltX + 0.04 * std::sin(0.1 * t)), float(m_spin), kMainTiltZ);
}

// A rising voice throws a spring poke at most every 0.3 s, round-robin over four slots.
void WorldScene::poke(double t, double level)
{
    if (level - m_previousLevel > kPokeRise && t - m_lastPoke > kPokeGap) {
        std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
        QVector3D direction(signedUnit(m_random), signedUnit(m_random), signedUnit(m_random));
        direction = direction.lengthSquared() > 0 ? direction.normalized() : QVector3D(0, 1, 0);
        OrbUniforms &u = m_main.uniforms;
        u.pokes.at(size_t(m_nextPokeSlot)) = QVector4D(direction, float(t));
        u.pokeAmplitudes.at(size_t(m_nextPokeSlot)) = float(std::min(1.0, 0.45 + 1.1 * level));
        m_nextPokeSlot = (m_nextPokeSlot + 1) % OrbUniforms::kPokeSlots;
        m_lastPoke = t;
    }
    m_previousLevel = level;
}

void WorldScene::advanceSpecialist(SpecialistOrb &s, double t, double dt, const QSet<QString> &activeIds)
{
    OrbUniforms &u = s.orb.uniforms;
    u.time = float(t + s.phase);
    u.motionTime = float(m_motionTime + s.phase);

    s.orb.position = QVector3D(float(s.base.x() + 0.25 * std::sin(0.25 * t + s.phase)),
                               float(s.base.y() + 0.2 * std::cos(0.2 * t + s.phase)), s.base.z());
    s.orb.rotation.setY(s.orb.rotation.y() + float(kSpecialistTurn * dt * kTunedRate));
    s.active = activeIds.contains(s.setup.id);

    // Depth of field around the plane z = 0.
    const float blur = std::min(1.0f, std::abs(s.orb.position.z()) / 7.0f);
    u.blur = blur;
    u.opacity = (s.setup.dim ? 0.45f : 0.9f) * (1.0f - 0.55f * blur) + (s.active ? 0.3f : 0.0f);
    u.pulse = s.active ? float(0.5 + 0.5 * std::sin(6.0 * t)) : 0.0f;
    s.lineOpacity += ((s.active ? 0.5f : 0.0f) - s.lineOpacity) * stepFor(kLineFade, dt);

    const QVector3D ndc = m_camera.project(s.orb.position - QVector3D(0, kLabelDrop, 0));
    const double width = m_viewSize.width();
    const double height = m_viewSize.height();
    s.labelCentre = QPointF((0.5 * ndc.x() + 0.5) * width, (0.5 - 0.5 * ndc.y()) * height);
    const bool hidden = !(ndc.z() <= 1.0f) || s.labelCentre.x() < -kLabelMargin
        || s.labelCentre.x() > width + kLabelMargin;
    s.labelOpacity = hidden ? 0.0f : 0.35f + 0.65f * (1.0f - blur);
}

QPointF WorldScene::toDevice(QPointF p) const
{
    if (m_viewSize.width() <= 0 || m_viewSize.height() <= 0)
        return {};
    return {2.0 * p.x() / m_viewSize.width() - 1.0, -(2.0 * p.y() / m_viewSize.height() - 1.0)};
}

void WorldScene::pointerMoved(QPointF viewPosition)
{
    m_pointer = toDevice(viewPosition);
}

void WorldScene::wheel(double deltaY)
{
    if (std::isfinite(deltaY))
        m_zoom = std::clamp(float(m_zoom + 0.01 * deltaY), kMinZoom, kMaxZoom);
}

void WorldScene::press(double t)
{
    m_pressedAt = t;
}

PickOutcome WorldScene::release(double t, QPointF viewPosition)
{
    const std::optional<double> pressedAt = std::exchange(m_pressedAt, std::nullopt);
    if (!pressedAt || t - *pressedAt > kShortClick)
        return {};
    return {true, pickAt(viewPosition)};
}

QString WorldScene::pickAt(QPointF viewPosition) const
{
    const QPointF ndc = toDevice(viewPosition);
    QString nearest;
    float nearestDistance = std::numeric_limits<float>::infinity();
    for (const auto &s : m_specialists) {
        const auto distance = m_camera.hitDistance(ndc, s.orb.position, s.hitRadius);
        if (distance && *distance < nearestDistance) {
            nearestDistance = *distance;
            nearest = s.setup.id;
        }
    }
    return nearest;
}

} // namespace kelvo::world
