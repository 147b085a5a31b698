#pragma once

#include <QByteArray>
#include <QList>

namespace kelvo::webm {

/// The one Opus track of a recording.
struct OpusTrack {
    int sampleRate = 48000; ///< of the encoder's input; Opus always runs its clock at 48 kHz
    int channels = 1;
    int preSkip = 312;      ///< samples at 48 kHz that the decoder drops (the encoder's look-ahead)
};

/// Everything before the first Cluster: the EBML header, a Segment of unknown size, Info
/// and Tracks. A live recording never knows its length, so the Segment stays open-ended and
/// there are no Cues; any prefix that ends after a whole Cluster is a complete file.
[[nodiscard]] QByteArray streamHeader(const OpusTrack &track);

/// One Cluster of unknown size starting at timecodeMs, with one SimpleBlock per Opus packet,
/// packetMs apart.
[[nodiscard]] QByteArray cluster(qint64 timecodeMs, const QList<QByteArray> &packets, int packetMs);

/// The 19-byte OpusHead that goes into the track's CodecPrivate.
[[nodiscard]] QByteArray opusHead(const OpusTrack &track);

} // namespace kelvo::webm
