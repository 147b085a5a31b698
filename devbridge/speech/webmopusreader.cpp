#include "webmopusreader.h"

#include <opus.h>
#include <webm/reader.h>
#include <webm/callback.h>
#include <webm/webm_parser.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// An Opus packet is at most 120 ms of 1275-byte frames; anything larger is not Opus.
constexpr std::uint64_t maxPacketBytes = 6 * 1275 + 16;
constexpr int maxPacketMs = 120;

struct OpusDecoderDeleter {
    void operator()(OpusDecoder *decoder) const { opus_decoder_destroy(decoder); }
};

// Collects the first Opus track's packets and decodes them as they come.
class OpusTrackReader : public webm::Callback {
public:
    explicit OpusTrackReader(int sampleRate, DecodedAudio &out) : m_rate(sampleRate), m_out(out) {}

    [[nodiscard]] bool sawTrack() const { return m_track != 0; }

    webm::Status OnTrackEntry(const webm::ElementMetadata &, const webm::TrackEntry &entry) override
    {
        if (m_track != 0 || entry.codec_id.value() != "A_OPUS")
            return webm::Status(webm::Status::kOkCompleted);
        const std::uint64_t channels = entry.audio.value().channels.value();
        if (channels < 1 || channels > 2) {
            m_failure = u"the Opus track has %1 channels; only mono and stereo are understood"_s.arg(channels);
            return webm::Status(webm::Status::kInvalidElementValue);
        }
        int error = OPUS_OK;
        m_decoder.reset(opus_decoder_create(m_rate, int(channels), &error));
        if (!m_decoder || error != OPUS_OK) {
            m_failure = u"the Opus decoder could not be created: %1"_s.arg(QString::fromUtf8(opus_strerror(error)));
            return webm::Status(webm::Status::kInvalidElementValue);
        }
        m_channels = int(channels);
        m_track = entry.track_number.value();
        // Pre-skip comes from the OpusHead (bytes 10-11, little endian, at 48 kHz); the
        // container's CodecDelay says the same in nanoseconds.
        const std::vector<std::uint8_t> &head = entry.codec_private.value();
        int preSkip48 = 0;
        if (head.size() >= 19 && std::equal(head.begin(), head.begin() + 8, "OpusHead"))
            preSkip48 = head[10] | (head[11] << 8);
        else
            preSkip48 = int(entry.codec_delay.value() * 48000 / 1000000000);
        m_skip = qsizetype(preSkip48) * m_rate / 48000;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata &, const webm::SimpleBlock &block, webm::Action *action) override
    {
        *action = block.track_number == m_track && m_track != 0 ? webm::Action::kRead : webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnBlockBegin(const webm::ElementMetadata &, const webm::Block &block, webm::Action *action) override
    {
        *action = block.track_number == m_track && m_track != 0 ? webm::Action::kRead : webm::Action::kSkip;
        return webm::Status(webm::Status::kOkCompleted);
    }

    webm::Status OnFrame(const webm::FrameMetadata &, webm::Reader *reader, std::uint64_t *remaining) override
    {
        if (*remaining > maxPacketBytes) {
            m_failure = u"an Opus packet of %1 bytes is too large"_s.arg(*remaining);
            return webm::Status(webm::Status::kInvalidElementValue);
        }
        const std::size_t size = std::size_t(*remaining);
        m_packet.resize(size);
        std::size_t done = 0;
        while (*remaining > 0) {
            std::uint64_t read = 0;
            const webm::Status status = reader->Read(std::size_t(*remaining), m_packet.data() + done, &read);
            done += std::size_t(read);
            *remaining -= read;
            if (!status.completed_ok() && status.code != webm::Status::kOkPartial)
                return status;
            if (read == 0 && *remaining > 0)
                return webm::Status(webm::Status::kEndOfFile);
        }
        return decode();
    }

    [[nodiscard]] QString failure() const { return m_failure; }

private:
    webm::Status decode()
    {
        const int maxFrames = m_rate * maxPacketMs / 1000;
        m_pcm.resize(std::size_t(maxFrames * m_channels));
        const int frames = opus_decode(m_decoder.get(), m_packet.data(), opus_int32(m_packet.size()), m_pcm.data(), maxFrames, 0);
        if (frames < 0) {
            m_failure = u"Opus packet %1 does not decode: %2"_s.arg(m_out.packets + 1).arg(QString::fromUtf8(opus_strerror(frames)));
            return webm::Status(webm::Status::kInvalidElementValue);
        }
        ++m_out.packets;
        for (int i = 0; i < frames; ++i) {
            int sum = 0;
            for (int c = 0; c < m_channels; ++c)
                sum += m_pcm[std::size_t(i * m_channels + c)];
            if (m_skip > 0) {
                --m_skip;
                continue;
            }
            m_out.samples.push_back(std::int16_t(sum / m_channels));
        }
        return webm::Status(webm::Status::kOkCompleted);
    }

    int m_rate;
    DecodedAudio &m_out;
    std::uint64_t m_track = 0;
    int m_channels = 1;
    qsizetype m_skip = 0;
    std::unique_ptr<OpusDecoder, OpusDecoderDeleter> m_decoder;
    std::vector<std::uint8_t> m_packet;
    std::vector<opus_int16> m_pcm;
    QString m_failure;
};

/// The recording as the parser reads it. The parser asks for no bytes at all on some
/// damaged blocks; the library's own buffer reader asserts on that (and so brings the
/// whole Bridge down on a client's upload), this one takes it as done.
class RecordingReader : public webm::Reader {
public:
    explicit RecordingReader(const QByteArray &bytes) : m_bytes(bytes) {}

    webm::Status Read(std::size_t count, std::uint8_t *buffer, std::uint64_t *done) override
    {
        const std::uint64_t n = take(count);
        if (n > 0)
            std::memcpy(buffer, m_bytes.constData() + (m_position - n), n);
        *done = n;
        return statusFor(count, n);
    }

    webm::Status Skip(std::uint64_t count, std::uint64_t *done) override
    {
        const std::uint64_t n = take(count);
        *done = n;
        return statusFor(count, n);
    }

    [[nodiscard]] std::uint64_t Position() const override { return m_position; }

private:
    std::uint64_t take(std::uint64_t count)
    {
        const std::uint64_t n = std::min<std::uint64_t>(count, std::uint64_t(m_bytes.size()) - m_position);
        m_position += n;
        return n;
    }
    static webm::Status statusFor(std::uint64_t asked, std::uint64_t given)
    {
        if (given == asked)
            return webm::Status(webm::Status::kOkCompleted);
        return webm::Status(given > 0 ? webm::Status::kOkPartial : webm::Status::kEndOfFile);
    }

    const QByteArray &m_bytes;
    std::uint64_t m_position = 0;
};

QString statusText(webm::Status status)
{
    switch (status.code) {
    case webm::Status::kEndOfFile:
        return u"the recording ends inside an element (cut short)"_s;
    case webm::Status::kInvalidElementId:
    case webm::Status::kInvalidElementSize:
    case webm::Status::kIndefiniteUnknownElement:
    case webm::Status::kElementOverflow:
    case webm::Status::kInvalidElementValue:
    case webm::Status::kExceededRecursionDepthLimit:
        return u"the recording is not valid WebM (parser status %1)"_s.arg(status.code);
    default:
        return u"the recording could not be read (parser status %1)"_s.arg(status.code);
    }
}

} // namespace

DecodedAudio decodeWebmOpus(const QByteArray &webm, int sampleRate)
{
    DecodedAudio out;
    out.sampleRate = sampleRate;
    if (webm.isEmpty()) {
        out.error = u"the recording is empty"_s;
        return out;
    }
    RecordingReader reader(webm);
    OpusTrackReader callback(sampleRate, out);
    webm::WebmParser parser;
    const webm::Status status = parser.Feed(&callback, &reader);
    if (!callback.failure().isEmpty())
        out.error = callback.failure();
    else if (!status.completed_ok())
        out.error = statusText(status);
    else if (!callback.sawTrack())
        out.error = u"the recording has no Opus track"_s;
    return out;
}

} // namespace devbridge
