#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace devbridge {

/// A recording decoded to mono 16-bit samples.
struct DecodedAudio {
    std::vector<std::int16_t> samples;
    int sampleRate = 0;
    int packets = 0;  ///< Opus packets decoded
    QString error;    ///< why nothing (or not everything) could be decoded; empty when all went well

    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

/// Reads an Opus track from a WebM file with Debian's libwebm parser and decodes it with
/// libopus straight to `sampleRate` (8, 12, 16, 24 or 48 kHz), mixing stereo to mono and
/// dropping the encoder's pre-skip. A file cut off inside an element is an error: the
/// client promises whole chunks.
DecodedAudio decodeWebmOpus(const QByteArray &webm, int sampleRate);

} // namespace devbridge
