#include "orbshaders.h"

namespace kelvo::world {

// Everything that is the same all over one point's sprite (its light, rim, depth fade
// and twinkle) is worked out once per point in the vertex stage and handed on flat; the
// fragment stage only shades the bead across the sprite. Software rasterisers pay for
// every instruction per pixel, and the orbs cover a lot of pixels.
const char *const kOrbVertexShader = R"(#version 330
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
uniform float uOpacity;
uniform vec3 uColorA;
uniform vec3 uColorB;

// The point's colour is base * (0.42 + 1.15 * diffuse) + glint * specular + lift; its
// alpha is the bead's coverage times base.a. The bead's edge band starts at
// beadEdge.x and is 1 / beadEdge.y wide.
flat out vec4 vBase;
flat out vec3 vGlint;
flat out vec3 vLift;
flat out vec2 vBeadEdge;

void main() {
    vec3 n = normalize(position);

    // The body kneads itself slowly.
    float m1 = sin(0.57 * uMT + 2.0 * n.y + 1.3 * n.x);
    float m2 = sin(0.42 * uMT - 2.4 * n.z + 1.1 * n.y);
    float m3 = sin(0.72 * uMT + 1.7 * n.x - 1.4 * n.z);
    float morph = 0.55 * m1 + 0.35 * m2 + 0.25 * m3;

    // Two bulges wander over the surface and swell with the voice.
    vec3 b1 = normalize(vec3(sin(0.29 * uMT), 0.75 * sin(0.21 * uMT + 1.7), cos(0.25 * uMT)));
    float c1 = max(0.0, dot(n, b1));
    float bulge = c1 * sqrt(c1);
    vec3 b2 = normalize(vec3(cos(0.19 * uMT + 2.4), 0.7 * sin(0.26 * uMT - 0.8), sin(0.23 * uMT + 1.1)));
    float c2 = max(0.0, dot(n, b2));
    float bulge2 = 0.7 * c2 * c2;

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

    float rim = 1.0 - clamp(facing, 0.0, 1.0);
    float lit = clamp(0.5 * dot(vn, normalize(vec3(-0.65, -0.45, 0.6))) + 0.5, 0.0, 1.0);

    float twinkle = 0.8 + 0.2 * sin(2.5 * uTime + 40.0 * aRand);
    float depthSize = mix(0.45, 1.0, smoothstep(-0.25, 0.45, facing));
    float size = uSize * uPR * (1.0 + 1.2 * uBlur) * twinkle * depthSize * (0.7 + 0.35 * rim + 0.45 * lit)
                 * (1.0 + 0.55 * uLevel);
    gl_PointSize = size * 10.0 / (-mv.z);
    gl_Position = projectionMatrix * mv;

    // The bead's shading, folded: the global light across the sphere, the glint toward
    // white, the rim light, the lift of the lit side toward white, the brightness that
    // additive blending of sparse points loses, and the point's own shimmer.
    float g = clamp(0.12 + 1.30 * lit + 0.35 * rim, 0.0, 1.0);
    float whiten = 0.18 * lit * lit;
    float shimmer = 0.88 + 0.12 * sin(3.0 * uTime + 60.0 * aRand);
    float gain = 1.95 * (1.0 + 0.85 * uLevel) * shimmer;
    float kept = (1.0 - whiten) * gain;
    float back = smoothstep(-0.55, 0.25, facing);
    vBase = vec4(mix(uColorB, uColorA, g) * (0.22 + 1.45 * lit) * kept,
                 uOpacity * mix(0.30, 1.0, back) * (1.0 + 0.30 * uLevel));
    vGlint = (1.30 + 1.40 * lit) * mix(uColorA, vec3(1.0), 0.5) * kept;
    vLift = 0.30 * rim * uColorA * kept + vec3(whiten * gain);

    // More blur grows the solid core, so a blurred point reads as an out-of-focus disc.
    float edge = 0.55 + 0.35 * uBlur;
    vBeadEdge = vec2(edge, 1.0 / (1.0 - edge));
}
)";

const char *const kOrbFragmentShader = R"(#version 330
flat in vec4 vBase;
flat in vec3 vGlint;
flat in vec3 vLift;
flat in vec2 vBeadEdge;

out vec4 fragColor;

void main() {
    vec2 c = gl_PointCoord - vec2(0.5);
    float d2 = 4.0 * dot(c, c);
    if (d2 > 1.0)
        discard;

    // Each point is a small lit bead with a glint. The bead's normal is of unit length
    // as it stands (its squared length is d2 + (1 - d2)), except on the outermost sliver
    // where the floor under the root lengthens it by less than 0.005 %.
    vec3 sn = vec3(2.0 * c.x, -2.0 * c.y, sqrt(max(0.0001, 1.0 - d2)));
    float diff = max(0.0, dot(sn, vec3(-0.42, 0.52, 0.74) * inversesqrt(0.42 * 0.42 + 0.52 * 0.52 + 0.74 * 0.74)));
    float diff2 = diff * diff;
    float diff8 = diff2 * diff2;
    diff8 = diff8 * diff8;
    float specular = diff8 * diff8 * diff8 * diff2; // diff^26

    // A defined edge and a soft bloom; d2 lies within 0 … 1 here.
    float t = clamp((d2 - vBeadEdge.x) * vBeadEdge.y, 0.0, 1.0);
    float bead = 1.0 - t * t * (3.0 - 2.0 * t);
    float glow = 0.30 * (1.0 - d2 * d2 * (3.0 - 2.0 * d2));

    vec3 col = vBase.rgb * (0.42 + 1.15 * diff) + vGlint * specular + vLift;
    fragColor = vec4(col, min(1.0, (0.95 * bead + 0.55 * glow) * vBase.a));
}
)";

const char *const kLineVertexShader = R"(#version 330
in float along;
uniform mat4 viewProjection;
uniform vec3 uEnd;
void main() {
    gl_Position = viewProjection * vec4(uEnd * along, 1.0);
}
)";

// The veil's opacity at a fragment: the view's framebuffer rectangle is uViewport (x, y,
// width, height, origin bottom left); uVeilShape holds the centre on the top edge and
// the radii as fractions of the view, and the stop; uVeilOpacity the inner and outer
// opacity.
#define KELVO_VEIL_AT \
    "uniform vec4 uViewport;\n" \
    "uniform vec4 uVeilShape;\n" \
    "uniform vec2 uVeilOpacity;\n" \
    "float veilAt(vec2 fragment) {\n" \
    "    vec2 p = vec2(fragment.x - uViewport.x, uViewport.y + uViewport.w - fragment.y) / uViewport.zw;\n" \
    "    float along = length(vec2((p.x - uVeilShape.x) / uVeilShape.y, p.y / uVeilShape.z));\n" \
    "    return along >= uVeilShape.w ? uVeilOpacity.y : mix(uVeilOpacity.x, uVeilOpacity.y, along / uVeilShape.w);\n" \
    "}\n"

// Lines are drawn before the veil. Where the veil will be drawn (uVeilRects: x0, y0, x1,
// y1 in framebuffer pixels) it fades them itself; elsewhere they fade as it would have.
const char *const kLineFragmentShader = "#version 330\n" KELVO_VEIL_AT R"(
uniform vec3 uColor;
uniform float uOpacity;
uniform int uVeilRectCount;
uniform vec4 uVeilRects[64];
out vec4 fragColor;
bool underVeil(vec2 f) {
    for (int i = 0; i < uVeilRectCount; ++i) {
        vec4 r = uVeilRects[i];
        if (f.x >= r.x && f.x < r.z && f.y >= r.y && f.y < r.w)
            return true;
    }
    return false;
}
void main() {
    float fade = underVeil(gl_FragCoord.xy) ? 0.0 : veilAt(gl_FragCoord.xy);
    fragColor = vec4(uColor * (1.0 - fade), uOpacity);
}
)";

const char *const kVeilVertexShader = R"(#version 330
in vec2 corner;
uniform vec4 uViewport;
void main() {
    gl_Position = vec4(2.0 * (corner - uViewport.xy) / uViewport.zw - 1.0, 0.0, 1.0);
}
)";

// Premultiplied, blended over what the orbs drew: one minus its alpha of what lies
// under it, plus its colour.
const char *const kVeilFragmentShader = "#version 330\n" KELVO_VEIL_AT R"(
uniform vec3 uVeilColour;
out vec4 fragColor;
void main() {
    float a = veilAt(gl_FragCoord.xy);
    fragColor = vec4(uVeilColour * a, a);
}
)";

} // namespace kelvo::world
