#include "webmopusencoder.h"

#include "webmwriter.h"

#include <opus.h>

#include <algorithm>

namespace kelvo {

namespace {
// Speech for a transcriber: wideband voice quality is plenty, and small chunks upload fast.
constexpr int bitrate = 32000;
constexpr int maxPacketBytes = 4000;
} // namespace

Result<std::shared_ptr<WebmOpusEncoder>> WebmOpusEncoder::create()
{
    int error = OPUS_OK;
    OpusEncoder *encoder = opus_encoder_create(sampleRate, 1, OPUS_APPLICATION_VOIP, &error);
    if (!encoder || error != OPUS_OK)
        return Result<std::shared_ptr<WebmOpusEncoder>>::failure(
            QStringLiteral("the Opus encoder could not be created (%1)").arg(QString::fromUtf8(opus_strerror(error))));
    opus_encoder_ctl(encoder, OPUS_SET_BITRATE(bitrate));
    opus_int32 lookahead = 312;
    opus_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&lookahead));
    return std::shared_ptr<WebmOpusEncoder>(new WebmOpusEncoder(encoder, lookahead));
}

WebmOpusEncoder::WebmOpusEncoder(OpusEncoder *encoder, int preSkip) : m_encoder(encoder), m_preSkip(preSkip)
{
    m_pending.reserve(samplesPerPacket * 2);
}

WebmOpusEncoder::~WebmOpusEncoder()
{
    opus_encoder_destroy(m_encoder);
}

void WebmOpusEncoder::write(const float *samples, qsizetype count)
{
    if (!samples || count <= 0)
        return;
    for (qsizetype i = 0; i < count; ++i) {
        const float s = samples[i];
        // NaN from a broken driver must not reach the codec.
        m_pending.push_back(s == s ? std::clamp(s, -1.0f, 1.0f) : 0.0f);
    }
    encodePackets();
}

void WebmOpusEncoder::encodePackets()
{
    qsizetype offset = 0;
    unsigned char packet[maxPacketBytes];
    while (qsizetype(m_pending.size()) - offset >= samplesPerPacket) {
        const opus_int32 bytes = opus_encode_float(m_encoder, m_pending.data() + offset, samplesPerPacket, packet, maxPacketBytes);
        offset += samplesPerPacket;
        // An encoder error loses 20 ms; a zero-length packet would be read as packet loss
        // anyway, so a one-byte silent frame stands in and the timeline stays whole.
        if (bytes > 0)
            m_packets.append(QByteArray(reinterpret_cast<const char *>(packet), bytes));
        else
            m_packets.append(QByteArray(1, char(0xF8))); // TOC of a 20 ms CELT frame, no payload: silence
        ++m_packetsEncoded;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + offset);
}

QByteArray WebmOpusEncoder::takeChunk()
{
    if (m_packets.isEmpty())
        return {};
    QByteArray chunk;
    if (!m_headerWritten) {
        chunk = webm::streamHeader(webm::OpusTrack{sampleRate, 1, m_preSkip});
        m_headerWritten = true;
    }
    chunk += webm::cluster(m_chunkStartPacket * packetMs, m_packets, packetMs);
    m_chunkStartPacket = m_packetsEncoded;
    m_packets.clear();
    return chunk;
}

QByteArray WebmOpusEncoder::finish()
{
    if (!m_pending.empty()) {
        m_pending.resize(samplesPerPacket, 0.0f);
        encodePackets();
    }
    return takeChunk();
}

} // namespace kelvo
