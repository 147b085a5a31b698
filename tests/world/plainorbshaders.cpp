#include "plainorbshaders.h"

namespace kelvo::world::plain {

const char *const kVertexShader = R"(#version 330
in vec3 position;
in float aRand;

uniform mat4 modelViewMatrix;
uniform mat4 projectionMatrix;
uniform mat3 normalMatrix;

uniform float uTime;
uniform float uMT;
uniform float uSize;
uniform float uPR;
uniform vec4 uPoke[4];
uniform float uPokeAmp[4];
uniform float uWobble;
uniform float uBlur;
uniform float uPulse;
uniform float uLevel;

out float vRim;
out float vDepth;
out float vRand;
out float vLit;

void main() {
    vec3 n = normalize(position);

    // The body kneads itself slowly.
    float m1 = sin(0.57 * uMT + 2.0 * n.y + 1.3 * n.x);
    float m2 = sin(0.42 * uMT - 2.4 * n.z + 1.1 * n.y);
    float m3 = sin(0.72 * uMT + 1.7 * n.x - 1.4 * n.z);
    float morph = 0.55 * m1 + 0.35 * m2 + 0.25 * m3;

    // Two bulges wander over the surface and swell with the voice.
    vec3 b1 = normalize(vec3(sin(0.29 * uMT), 0.75 * sin(0.21 * uMT + 1.7), cos(0.25 * uMT)));
    float bulge = pow(max(0.0, dot(n, b1)), 1.5);
    vec3 b2 = normalize(vec3(cos(0.19 * uMT + 2.4), 0.7 * sin(0.26 * uMT - 0.8), sin(0.23 * uMT + 1.1)));
    float bulge2 = 0.7 * pow(max(0.0, dot(n, b2)), 2.0);

    // Damped springs: a patch shoots out, overshoots inward and settles within 2.2 s.
    float poke = 0.0;
    for (int i = 0; i < 4; ++i) {
        float age = uTime - uPoke[i].w;
        if (age > 0.0 && age < 2.2) {
            float env = exp(-2.9 * age) * sin(9.5 * age);
            float cap = pow(max(0.0, dot(n, normalize(uPoke[i].xyz + vec3(0.0001)))), 2.8);
            poke += cap * env * uPokeAmp[i];
        }
    }

    // A louder voice gives a cleaner sphere, not a wilder one.
    float calm = 1.0 - 0.55 * uLevel;
    float f1 = sin(6.0 * n.y + 0.5 * uMT) + sin(4.0 * n.x - 0.35 * uMT + 2.5 * n.z);
    vec3 t1 = normalize(cross(n, vec3(0.0, 1.0, 0.0)) + vec3(0.0001));
    float live = uWobble * (0.055 + 0.42 * uLevel);

    vec3 p = position * (1.0 + 0.06 * uWobble * morph * calm + live * (bulge + bulge2) + 0.34 * poke
                         + 0.04 * uPulse + 0.05 * uLevel)
             + t1 * f1 * 0.02 * uWobble * calm;

    vec4 mv = modelViewMatrix * vec4(p, 1.0);
    vec3 vn = normalize(normalMatrix * n);
    vec3 v = normalize(-mv.xyz);
    float facing = dot(vn, v);

    vRim = 1.0 - clamp(facing, 0.0, 1.0);
    vDepth = facing;
    vRand = aRand;
    vLit = clamp(0.5 * dot(vn, normalize(vec3(-0.65, -0.45, 0.6))) + 0.5, 0.0, 1.0);

    float twinkle = 0.8 + 0.2 * sin(2.5 * uTime + 40.0 * aRand);
    float depthSize = mix(0.45, 1.0, smoothstep(-0.25, 0.45, facing));
    float size = uSize * uPR * (1.0 + 1.2 * uBlur) * twinkle * depthSize * (0.7 + 0.35 * vRim + 0.45 * vLit)
                 * (1.0 + 0.55 * uLevel);
    gl_PointSize = size * 10.0 / (-mv.z);
    gl_Position = projectionMatrix * mv;
}
)";

const char *const kFragmentShader = R"(#version 330
uniform float uTime;
uniform float uBlur;
uniform float uLevel;
uniform float uOpacity;
uniform vec3 uColorA;
uniform vec3 uColorB;

in float vRim;
in float vDepth;
in float vRand;
in float vLit;

out vec4 fragColor;

void main() {
    vec2 c = gl_PointCoord - vec2(0.5);
    float d2 = 4.0 * dot(c, c);
    if (d2 > 1.0)
        discard;

    // Each point is a small lit bead with a glint.
    vec3 sn = normalize(vec3(2.0 * c.x, -2.0 * c.y, sqrt(max(0.0001, 1.0 - d2))));
    vec3 L = normalize(vec3(-0.42, 0.52, 0.74));
    float diff = max(0.0, dot(sn, L));
    float specular = pow(diff, 26.0);

    // More blur grows the solid core, so a blurred point reads as an out-of-focus disc.
    float bead = 1.0 - smoothstep(0.55 + 0.35 * uBlur, 1.0, d2);
    float glow = 0.30 * (1.0 - smoothstep(0.0, 1.0, d2));

    float g = clamp(0.12 + 1.30 * vLit + 0.35 * vRim, 0.0, 1.0);
    vec3 col = mix(uColorB, uColorA, g);
    col = col * (0.42 + 1.15 * diff) * (0.22 + 1.45 * vLit);
    col = col + specular * (1.30 + 1.40 * vLit) * mix(uColorA, vec3(1.0), 0.5);
    col = col + 0.30 * vRim * uColorA;
    col = mix(col, vec3(1.0), 0.18 * vLit * vLit);
    // Additive blending of sparse points loses brightness; this gives it back.
    col = col * 1.95 * (1.0 + 0.85 * uLevel);

    float back = smoothstep(-0.55, 0.25, vDepth);
    float a = (0.95 * bead + 0.55 * glow) * uOpacity * mix(0.30, 1.0, back);
    a = a * (1.0 + 0.30 * uLevel);

    float tw = 0.88 + 0.12 * sin(3.0 * uTime + 60.0 * vRand);
    fragColor = vec4(col * tw, min(1.0, a));
}
)";

} // namespace kelvo::world::plain
