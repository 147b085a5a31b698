#pragma once

#include "result.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

struct OpusEncoder;

namespace kelvo {

/// Encodes mono 48 kHz samples as Opus in WebM, handed out in chunks: the first chunk
/// carries the stream header, every chunk holds whole 20 ms packets, and any number of
/// chunks joined from the first one is a complete, decodable recording.
class WebmOpusEncoder {
public:
    static constexpr int sampleRate = 48000;
    static constexpr int packetMs = 20;
    static constexpr int samplesPerPacket = sampleRate * packetMs / 1000;
    static constexpr const char *mediaType = "audio/webm";

    /// Fails with the codec's message when libopus cannot make an encoder.
    static Result<std::shared_ptr<WebmOpusEncoder>> create();
    ~WebmOpusEncoder();
    WebmOpusEncoder(const WebmOpusEncoder &) = delete;
    WebmOpusEncoder &operator=(const WebmOpusEncoder &) = delete;

    /// Samples in −1…1; values outside are clipped.
    void write(const float *samples, qsizetype count);
    /// Everything encoded since the previous chunk; empty while there is no whole packet.
    [[nodiscard]] QByteArray takeChunk();
    /// The last chunk: what is left, padded with silence to a whole packet.
    [[nodiscard]] QByteArray finish();

    [[nodiscard]] qint64 encodedMs() const { return m_packetsEncoded * packetMs; }

private:
    explicit WebmOpusEncoder(OpusEncoder *encoder, int preSkip);
    void encodePackets();

    OpusEncoder *m_encoder;
    int m_preSkip;
    std::vector<float> m_pending;       // samples not yet a whole packet
    QList<QByteArray> m_packets;        // encoded, not yet handed out
    qint64 m_packetsEncoded = 0;
    qint64 m_chunkStartPacket = 0;
    bool m_headerWritten = false;
};

} // namespace kelvo
