#include "colourcode.h"
#include "worldscene.h"

#include <QTest>

#include <cmath>
#include <numbers>

using namespace kelvo::world;

namespace {

constexpr double kFrame = 1.0 / 60.0;
const QSizeF kView(1280, 820);

QList<OrbSetup> setups(int count, QList<int> dimIndexes = {})
{
    QList<OrbSetup> list;
    for (int i = 0; i < count; ++i)
        list.append(OrbSetup{QStringLiteral("s%1").arg(i), QStringLiteral("S %1").arg(i), dimIndexes.contains(i),
                            QVector3D(0.5f, 0.8f, 0.6f), QVector3D(0.01f, 0.05f, 0.02f)});
    return list;
}

/// A scene with a clock: frames at 60 per second, a scripted level.
struct Rig {
    WorldScene scene;
    double t = 0;
    int levelReads = 0;
    double level = 0;
    QSet<QString> active;

    explicit Rig(int specialists = 10, QList<int> dim = {}) : scene(setups(specialists, dim), 42)
    {
        scene.setViewSize(kView);
    }
    void frame(const QString &state, double dt = kFrame)
    {
        t += dt;
        scene.advance(t, state, active, [this] {
            ++levelReads;
            return level;
        });
    }
    void frames(int n, const QString &state)
    {
        for (int i = 0; i < n; ++i)
            frame(state);
    }
    [[nodiscard]] int pokeCount() const
    {
        int n = 0;
        for (const auto &p : scene.mainOrb().uniforms.pokes)
            n += p.w() > -9 ? 1 : 0;
        return n;
    }
    [[nodiscard]] QPointF onScreen(const QVector3D &world) const
    {
        const QVector3D ndc = scene.camera().project(world);
        return {(0.5 * ndc.x() + 0.5) * kView.width(), (0.5 - 0.5 * ndc.y()) * kView.height()};
    }
};

bool near(double a, double b, double tolerance = 1e-4)
{
    return std::abs(a - b) <= tolerance;
}

} // namespace

class TestWorldScene : public QObject {
    Q_OBJECT

private slots:
    void stateMotion_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<double>("speed");  // motion time per second
        QTest::addColumn<double>("spin");   // radians per second at level 0
        QTest::addColumn<double>("wobble"); // at level 0
        QTest::newRow("offline") << "offline" << 0.45 << 0.09 << 0.2;
        QTest::newRow("idle") << "idle" << 0.45 << 0.09 << 0.15;
        QTest::newRow("listening") << "listening" << 0.85 << 0.004 << 1.0;
        QTest::newRow("thinking") << "thinking" << 0.9 << 0.35 << 0.7;
        QTest::newRow("speaking") << "speaking" << 0.7 << 0.09 << 0.5;
        QTest::newRow("unknown looks offline") << "dancing" << 0.45 << 0.09 << 0.2;
    }
    void stateMotion()
    {
        QFETCH(QString, state);
        QFETCH(double, speed);
        QFETCH(double, spin);
        QFETCH(double, wobble);
        Rig rig;
        rig.frames(120, state); // two seconds
        QVERIFY2(near(rig.scene.motionTime(), 2 * speed, 1e-6), qPrintable(QString::number(rig.scene.motionTime())));
        QVERIFY(near(rig.scene.spin(), 2 * spin, 1e-6));
        QVERIFY(near(rig.scene.mainOrb().rotation.y(), 2 * spin, 1e-5));
        QVERIFY(near(rig.scene.mainOrb().uniforms.wobble, wobble, 1e-6));
        QCOMPARE(rig.scene.mainOrb().uniforms.motionTime, float(rig.scene.motionTime()));
        QCOMPARE(rig.scene.mainOrb().uniforms.time, float(rig.t));
    }

    // A stalled frame counts as at most 0.1 s of motion.
    void stalledFrameIsCapped()
    {
        Rig rig;
        rig.frame(QStringLiteral("listening"), 2.0);
        QVERIFY(near(rig.scene.motionTime(), 0.085, 1e-9));
    }

    void idleFollowsTheLevel()
    {
        Rig rig;
        rig.level = 0.5;
        rig.frame(QStringLiteral("idle"));
        const auto &u = rig.scene.mainOrb().uniforms;
        QVERIFY(near(u.wobble, 0.15 + 0.45));
        QVERIFY(near(u.level, 0.5));
        QVERIFY(near(rig.scene.spin(), kFrame * (0.09 + 0.025), 1e-9));
    }

    void thinking()
    {
        Rig rig;
        rig.level = 0.1;
        rig.frames(3, QStringLiteral("idle"));
        const int readsBefore = rig.levelReads;
        const int pokesBefore = rig.pokeCount(); // the rise to 0.1 while idle poked once
        const auto [targetA, targetB] = WorldScene::statePalette(QStringLiteral("thinking"));
        QVERIFY(near(targetA.x(), srgbToLinear(0xD6 / 255.0f)) && near(targetB.y(), srgbToLinear(0x4A / 255.0f)));

        // The first frame moves the colour 4 % of the way.
        const QVector3D before = rig.scene.mainOrb().uniforms.colourA;
        rig.frame(QStringLiteral("thinking"));
        const QVector3D step = before + (targetA - before) * 0.04f;
        QVERIFY((rig.scene.mainOrb().uniforms.colourA - step).length() < 1e-6f);

        // A voice that keeps rising is neither read nor poked with.
        const double spinBefore = rig.scene.spin();
        const double t0 = rig.t;
        for (int i = 0; i < 600; ++i) {
            rig.level = std::fmod(0.1 + i * 0.05, 1.0);
            rig.frame(QStringLiteral("thinking"));
            const float pulse = rig.scene.mainOrb().uniforms.pulse;
            QVERIFY(near(pulse, 0.25 + 0.25 * std::sin(2.2 * rig.t), 1e-5));
            QCOMPARE(rig.scene.mainOrb().uniforms.level, 0.0f);
        }
        QCOMPARE(rig.levelReads, readsBefore);
        QCOMPARE(rig.pokeCount(), pokesBefore);
        QVERIFY(near((rig.scene.spin() - spinBefore) / (rig.t - t0), 0.35, 1e-6));

        // Pulse period 2π/2.2: the pulse repeats after that time.
        Rig a, b;
        a.frame(QStringLiteral("thinking"), 1.0);
        b.frame(QStringLiteral("thinking"), 1.0 + 2 * std::numbers::pi / 2.2);
        QVERIFY(near(a.scene.mainOrb().uniforms.pulse, b.scene.mainOrb().uniforms.pulse, 1e-5));

        const auto &u = rig.scene.mainOrb().uniforms;
        QVERIFY((u.colourA - targetA).length() < 1e-4f);
        QVERIFY((u.colourB - targetB).length() < 1e-4f);
    }

    void pulseIsZeroOutsideThinking()
    {
        Rig rig;
        rig.frames(30, QStringLiteral("thinking"));
        QVERIFY(rig.scene.mainOrb().uniforms.pulse > 0.0f);
        rig.frame(QStringLiteral("speaking"));
        QCOMPARE(rig.scene.mainOrb().uniforms.pulse, 0.0f);
    }

    void levelJumpPokes()
    {
        Rig rig;
        rig.level = 0.1;
        rig.frames(60, QStringLiteral("speaking")); // the first rise to 0.1 pokes at t ≈ 0
        const int slotsBefore = rig.pokeCount();
        QCOMPARE(slotsBefore, 1);

        rig.level = 0.5;
        rig.frame(QStringLiteral("speaking"));
        const auto &u = rig.scene.mainOrb().uniforms;
        QCOMPARE(rig.pokeCount(), 2);
        QCOMPARE(u.pokeAmplitudes[1], 1.0f); // min(1, 0.45 + 1.1 · 0.5)
        QVERIFY(near(u.pokes[1].w(), rig.t, 1e-5));
        QVERIFY(near(u.pokes[1].toVector3D().length(), 1.0, 1e-5));

        // A second jump within 0.3 s pokes nothing.
        rig.level = 0.2;
        rig.frames(6, QStringLiteral("speaking"));
        rig.level = 0.9;
        rig.frame(QStringLiteral("speaking"));
        QCOMPARE(rig.pokeCount(), 2);

        // After 0.3 s a rise pokes again, into the next slot, with a smaller amplitude.
        rig.level = 0.2;
        rig.frames(18, QStringLiteral("speaking"));
        rig.level = 0.25;
        rig.frame(QStringLiteral("speaking"));
        QCOMPARE(rig.pokeCount(), 3);
        QVERIFY(near(u.pokeAmplitudes[2], 0.45 + 1.1 * 0.25, 1e-6));
    }

    void pokeSlotsGoRoundRobin()
    {
        Rig rig;
        for (int i = 0; i < 5; ++i) {
            rig.level = 0;
            rig.frame(QStringLiteral("speaking"), 0.2);
            rig.level = 0.6;
            rig.frame(QStringLiteral("speaking"), 0.2);
        }
        // Five pokes in four slots: the first slot was reused by the fifth.
        const auto &pokes = rig.scene.mainOrb().uniforms.pokes;
        QVERIFY(near(pokes[0].w(), rig.t, 1e-5));
        QVERIFY(pokes[1].w() < pokes[2].w() && pokes[2].w() < pokes[3].w() && pokes[3].w() < pokes[0].w());
    }

    void smallRiseDoesNotPoke()
    {
        Rig rig;
        for (int i = 0; i < 60; ++i) {
            rig.level += 0.015; // below the 0.018 threshold per frame
            rig.frame(QStringLiteral("speaking"));
        }
        QCOMPARE(rig.pokeCount(), 0);
    }

    void zoomClamps_data()
    {
        QTest::addColumn<QList<double>>("wheel");
        QTest::addColumn<double>("zoom");
        QTest::newRow("one notch out") << QList<double>{100} << 12.0;
        QTest::newRow("one notch in") << QList<double>{-100} << 10.0;
        QTest::newRow("far in") << QList<double>{-100, -100, -100, -100, -100, -100, -100, -100} << 5.0;
        QTest::newRow("far out") << QList<double>{5000} << 18.0;
        QTest::newRow("out then back in") << QList<double>{5000, -300} << 15.0;
        QTest::newRow("nonsense") << QList<double>{qQNaN(), qInf()} << 11.0;
    }
    void zoomClamps()
    {
        QFETCH(QList<double>, wheel);
        QFETCH(double, zoom);
        Rig rig;
        for (double d : wheel)
            rig.scene.wheel(d);
        QVERIFY(near(rig.scene.zoom(), zoom, 1e-5));
        // The camera glides toward the zoom distance, 4 % per frame.
        rig.frames(400, QStringLiteral("idle"));
        QVERIFY(near(rig.scene.camera().position.z(), zoom, 1e-3));
    }

    void cameraFollowsPointer()
    {
        Rig rig;
        rig.scene.pointerMoved(QPointF(kView.width(), 0)); // top right corner: (1, 1)
        rig.frame(QStringLiteral("idle"));
        const QVector3D first = rig.scene.camera().position;
        const QVector3D target(float(0.6 + 0.3 * std::sin(0.05 * rig.t)), float(0.35 + 0.2 * std::cos(0.04 * rig.t)),
                               11.0f);
        const QVector3D expected = QVector3D(0, 0, 11) + (target - QVector3D(0, 0, 11)) * 0.04f;
        QVERIFY((first - expected).length() < 1e-5f);
    }

    void picking_data()
    {
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<QString>("where"); // "orb", "empty", "centre"
        QTest::addColumn<bool>("called");
        QTest::addColumn<QString>("id");
        QTest::newRow("short click on an orb") << 120 << "orb" << true << "s3";
        QTest::newRow("short click on empty space") << 120 << "empty" << true << "";
        QTest::newRow("the main orb is not a target") << 120 << "centre" << true << "";
        QTest::newRow("held on an orb") << 260 << "orb" << false << "";
        QTest::newRow("held on empty space") << 400 << "empty" << false << "";
    }
    void picking()
    {
        QFETCH(int, heldMs);
        QFETCH(QString, where);
        QFETCH(bool, called);
        QFETCH(QString, id);
        Rig rig;
        rig.frames(10, QStringLiteral("idle"));
        QPointF at;
        if (where == QLatin1String("orb"))
            at = rig.onScreen(rig.scene.specialists().at(3).orb.position);
        else if (where == QLatin1String("empty"))
            at = QPointF(kView.width() / 2, 40);
        else
            at = QPointF(kView.width() / 2, kView.height() / 2);
        rig.scene.press(rig.t);
        const PickOutcome outcome = rig.scene.release(rig.t + heldMs / 1000.0, at);
        QCOMPARE(outcome.call, called);
        QCOMPARE(outcome.id, id);
    }

    void releaseWithoutPressCallsNothing()
    {
        Rig rig;
        rig.frame(QStringLiteral("idle"));
        QVERIFY(!rig.scene.release(rig.t, QPointF(10, 10)).call);
        rig.scene.press(rig.t);
        QVERIFY(rig.scene.release(rig.t, QPointF(10, 10)).call);
        QVERIFY(!rig.scene.release(rig.t, QPointF(10, 10)).call); // one press, one pick
    }

    // Hit spheres 1.3 × the radius: the edge of a normal orb's sphere picks, just past it not.
    void hitSphereRadius()
    {
        Rig rig;
        rig.frame(QStringLiteral("idle"));
        const SpecialistOrb &s = rig.scene.specialists().at(0);
        QCOMPARE(s.hitRadius, 1.3f * 0.85f);
        const QVector3D toCamera = (rig.scene.camera().position - s.orb.position).normalized();
        const QVector3D sideways = QVector3D::crossProduct(toCamera, QVector3D(0, 1, 0)).normalized();
        QCOMPARE(rig.scene.pickAt(rig.onScreen(s.orb.position + sideways * 1.0f)), QStringLiteral("s0"));
        QCOMPARE(rig.scene.pickAt(rig.onScreen(s.orb.position + sideways * 1.25f)), QString());
    }

    // Where orbs overlap on screen, the one nearer the camera wins.
    void nearestHitWins()
    {
        // Index 0 and 12 share table row 0; 12 is dim and so 1.5 further back.
        Rig rig(13, {12});
        rig.frame(QStringLiteral("idle"));
        const auto &near0 = rig.scene.specialists().at(0);
        const auto &far12 = rig.scene.specialists().at(12);
        QCOMPARE(far12.base, near0.base - QVector3D(0, 0, 1.5f));
        QCOMPARE(rig.scene.pickAt(rig.onScreen(near0.orb.position)), QStringLiteral("s0"));
    }

    void placement()
    {
        Rig rig(14, {1, 13});
        const auto &s = rig.scene.specialists();
        QCOMPARE(s.at(0).base, QVector3D(-6.6f, 2.4f, -3.0f));
        QCOMPARE(s.at(1).base, QVector3D(6.8f, 2.6f, -5.5f)); // dim: pushed back
        QCOMPARE(s.at(11).base, QVector3D(0.0f, -6.6f, -7.0f));
        QCOMPARE(s.at(12).base, s.at(0).base); // the table repeats after twelve
        QCOMPARE(s.at(13).base, s.at(1).base);
        QCOMPARE(s.at(0).orb.geometry->pointCount(), 1146);
        QCOMPARE(s.at(1).orb.geometry->pointCount(), 730);
        QCOMPARE(s.at(1).orb.uniforms.size, 1.7f);
        QCOMPARE(s.at(1).orb.uniforms.opacity, 0.55f);
        QCOMPARE(s.at(0).orb.uniforms.size, 2.2f);
        QCOMPARE(s.at(5).phase, 1.7f * 5);
        QCOMPARE(rig.scene.mainOrb().geometry->pointCount(), 5548);
    }

    void absurdListsAreCapped()
    {
        const WorldScene scene(setups(5000), 1);
        QCOMPARE(scene.specialists().size(), WorldScene::kMaxSpecialists);
    }

    void specialistFrame()
    {
        Rig rig(3, {2});
        rig.active = {QStringLiteral("s1")};
        rig.frame(QStringLiteral("idle"), 0.5);
        const auto &s = rig.scene.specialists();
        const double t = rig.t;

        const SpecialistOrb &plain = s.at(0);
        QVERIFY(near(plain.orb.position.x(), -6.6 + 0.25 * std::sin(0.25 * t), 1e-5));
        QVERIFY(near(plain.orb.position.y(), 2.4 + 0.2 * std::cos(0.2 * t), 1e-5));
        QVERIFY(near(plain.orb.uniforms.blur, 3.0 / 7.0, 1e-6));
        QVERIFY(near(plain.orb.uniforms.opacity, 0.9 * (1 - 0.55 * 3.0 / 7.0), 1e-6));
        QCOMPARE(plain.orb.uniforms.pulse, 0.0f);
        QCOMPARE(plain.lineOpacity, 0.0f);
        QVERIFY(near(plain.orb.uniforms.time, t + 0.0, 1e-6));

        const SpecialistOrb &active = s.at(1);
        QVERIFY(active.active);
        QVERIFY(near(active.orb.uniforms.opacity, 0.9 * (1 - 0.55 * 4.0 / 7.0) + 0.3, 1e-6));
        QVERIFY(near(active.orb.uniforms.pulse, 0.5 + 0.5 * std::sin(6 * t), 1e-5));
        // The first frame counts as 0.1 s at most: six frames' worth of fading at 60.
        QVERIFY(near(active.lineOpacity, 0.5 * (1 - std::pow(0.9, 6)), 1e-5));
        QVERIFY(near(active.orb.uniforms.motionTime, rig.scene.motionTime() + 1.7, 1e-5));

        const SpecialistOrb &dim = s.at(2);
        QVERIFY(near(dim.orb.uniforms.opacity, 0.45 * (1 - 0.55 * 3.5 / 7.0), 1e-6));

        // The line fades toward 0.5 by a tenth per frame and back once inactive.
        rig.frames(100, QStringLiteral("idle"));
        QVERIFY(near(rig.scene.specialists().at(1).lineOpacity, 0.5, 1e-3));
        rig.active.clear();
        rig.frame(QStringLiteral("idle"));
        QVERIFY(near(rig.scene.specialists().at(1).lineOpacity, 0.45, 1e-3));
        QCOMPARE(rig.scene.specialists().at(1).orb.uniforms.pulse, 0.0f);
    }

    // A label whose anchor lies more than 40 px beyond the left or right edge is fully
    // transparent; on screen it shows by depth.
    void labelVisibility()
    {
        bool sawMargin = false, sawGone = false;
        for (int width = 120; width <= 1400; width += 20) {
            WorldScene scene(setups(12), 3);
            scene.setViewSize(QSizeF(width, 820));
            scene.advance(0.01, QStringLiteral("idle"), {}, {});
            for (const SpecialistOrb &s : scene.specialists()) {
                const double x = s.labelCentre.x();
                const float blur = s.orb.uniforms.blur;
                if (x < -40 || x > width + 40) {
                    QCOMPARE(s.labelOpacity, 0.0f);
                    sawGone = true;
                } else {
                    QVERIFY(near(s.labelOpacity, 0.35 + 0.65 * (1 - blur), 1e-6));
                    sawMargin = sawMargin || x < 0 || x > width;
                }
            }
        }
        QVERIFY(sawGone && sawMargin);
    }

    // The world moves alike however often it is drawn: a second at 30 frames lands where
    // a second at 60 does (the glides of the colour, the camera and the lines, the turn).
    void sameMotionAtAnyRate()
    {
        Rig at60, at30;
        for (Rig *rig : {&at60, &at30}) {
            rig->active = {QStringLiteral("s1")};
            rig->scene.pointerMoved(QPointF(900, 200));
        }
        for (int i = 0; i < 60; ++i)
            at60.frame(QStringLiteral("thinking"));
        for (int i = 0; i < 30; ++i)
            at30.frame(QStringLiteral("thinking"), 2 * kFrame);
        // The camera's target drifts a little within a frame, so the two differ by a hair
        // (a glide by frames would leave them 0.08 apart).
        QVERIFY((at60.scene.camera().position - at30.scene.camera().position).length() < 1e-3f);
        QVERIFY((at60.scene.mainOrb().uniforms.colourA - at30.scene.mainOrb().uniforms.colourA).length() < 1e-5f);
        const SpecialistOrb &a = at60.scene.specialists().at(1);
        const SpecialistOrb &b = at30.scene.specialists().at(1);
        QVERIFY(near(a.orb.rotation.y(), b.orb.rotation.y(), 1e-5));
        QVERIFY(near(a.lineOpacity, b.lineOpacity, 1e-5));
        QVERIFY(a.lineOpacity > 0.4f); // it did fade in
    }

    void levelSourceNonsenseReadsAsSilence()
    {
        Rig rig;
        rig.level = qQNaN();
        rig.frame(QStringLiteral("speaking"));
        QCOMPARE(rig.scene.mainOrb().uniforms.level, 0.0f);
        rig.level = 7;
        rig.frame(QStringLiteral("speaking"));
        QCOMPARE(rig.scene.mainOrb().uniforms.level, 1.0f);
        rig.scene.advance(rig.t + kFrame, QStringLiteral("speaking"), {}, {}); // no source at all
        QCOMPARE(rig.scene.mainOrb().uniforms.level, 0.0f);
    }
};

QTEST_GUILESS_MAIN(TestWorldScene)
#include "tst_worldscene.moc"
