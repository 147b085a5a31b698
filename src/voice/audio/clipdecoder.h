#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace kelvo {

/// A whole audio clip as float samples in −1…1, channels interleaved.
struct DecodedClip {
    int sampleRate = 0;
    int channels = 0;
    QList<float> samples;

    [[nodiscard]] qsizetype frames() const { return channels > 0 ? samples.size() / channels : 0; }
    [[nodiscard]] double durationMs() const { return sampleRate > 0 ? 1000.0 * double(frames()) / sampleRate : 0; }
};

/// Decodes a clip held in memory: WAV (also a streamed WAV whose header carries a
/// placeholder size), MP3, Ogg Vorbis or Opus, FLAC. No value for anything else, for an
/// empty clip and for absurd ones (more than 8 channels or longer than 5 minutes); a
/// server's garbage is a failure here, never a crash.
[[nodiscard]] std::optional<DecodedClip> decodeClip(const QByteArray &bytes);

} // namespace kelvo
