#pragma once

namespace kelvo::world {

/// GLSL 3.30 sources of the orb material. Attributes: `position` (location 0) and `aRand`
/// (location 1). Matrices: `modelViewMatrix`, `projectionMatrix`, `normalMatrix` (mat3).
extern const char *const kOrbVertexShader;
extern const char *const kOrbFragmentShader;

/// The faint line from the centre to a specialist: a two-vertex buffer holding 0 and 1 as
/// `along` (location 0), stretched to `uEnd`.
extern const char *const kLineVertexShader;
extern const char *const kLineFragmentShader;
/// How many veil rectangles kLineFragmentShader takes (its uVeilRects).
constexpr int kLineVeilRects = 64;

/// The veil over the orbs: rectangles given by their corners in framebuffer pixels
/// (`corner`, location 0), shaded by the veil's ellipse.
extern const char *const kVeilVertexShader;
extern const char *const kVeilFragmentShader;

} // namespace kelvo::world
