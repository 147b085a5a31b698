#pragma once

#include <QByteArray>

#include <pocketsphinx.h>

#include <memory>
#include <vector>

namespace devbridge {

struct SphinxDecoderDeleter {
    void operator()(ps_decoder_t *decoder) const { ps_free(decoder); }
};
using SphinxDecoder = std::unique_ptr<ps_decoder_t, SphinxDecoderDeleter>;

/// A file of the installed English speech model, by its path inside the model folder.
[[nodiscard]] QByteArray sphinxModelPath(const char *relative);

/// A decoder on the English acoustic model and dictionary with further "-name value"
/// arguments, or null when they do not load. Any thread may call it, several at once.
[[nodiscard]] SphinxDecoder makeSphinxDecoder(const std::vector<QByteArray> &extra);

} // namespace devbridge
