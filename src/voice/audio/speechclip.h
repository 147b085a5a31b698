#pragma once

#include "clipdecoder.h"

#include <QByteArray>

#include <optional>

namespace kelvo {

/// One clip as the text-to-speech returned it. It is decoded on first use and the result
/// kept, so that playback and the level track share one decoding.
class SpeechClip {
public:
    explicit SpeechClip(QByteArray bytes) : m_bytes(std::move(bytes)) {}

    [[nodiscard]] const QByteArray &bytes() const { return m_bytes; }
    /// The decoded samples, or nullptr when the clip cannot be decoded.
    [[nodiscard]] const DecodedClip *decoded() const;

private:
    QByteArray m_bytes;
    mutable std::optional<std::optional<DecodedClip>> m_decoded; // outer: tried yet
};

} // namespace kelvo
