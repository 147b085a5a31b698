#pragma once

#include <QVector3D>
#include <QVector4D>

#include <array>

namespace kelvo::world {

/// Every shader input of one orb, with the values a fresh orb starts from. Colours are
/// linear RGB.
struct OrbUniforms {
    static constexpr int kPokeSlots = 4;

    float time = 0;       // wall clock, seconds: twinkle and poke ages
    float motionTime = 0; // advances at a speed that depends on the assistant's state
    float size = 1;       // base point size
    float pixelRatio = 1; // min(device pixel ratio, 2)
    // A poke is a direction (xyz) and a start time (w); -9 puts the idle slots long ago.
    std::array<QVector4D, kPokeSlots> pokes{QVector4D(0, 1, 0, -9), QVector4D(0, 1, 0, -9),
                                            QVector4D(0, 1, 0, -9), QVector4D(0, 1, 0, -9)};
    std::array<float, kPokeSlots> pokeAmplitudes{0, 0, 0, 0};
    float wobble = 1;
    float blur = 0;
    float pulse = 0;
    float level = 0;
    float opacity = 1;
    QVector3D colourA;
    QVector3D colourB;

    static OrbUniforms initial(float pointSize, float opacity, QVector3D colourA, QVector3D colourB)
    {
        OrbUniforms u;
        u.size = pointSize;
        u.opacity = opacity;
        u.colourA = colourA;
        u.colourB = colourB;
        return u;
    }
};

} // namespace kelvo::world
