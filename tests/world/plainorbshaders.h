#pragma once

// The orb's shading written out step by step, the way it is documented, with nothing
// folded or moved between stages. The product's shaders are tuned for software
// rasterisers; tests draw with both and compare.
namespace kelvo::world::plain {

extern const char *const kVertexShader;
extern const char *const kFragmentShader;

} // namespace kelvo::world::plain
