/*
 * Builds the bytes of a live WebM stream as nested EBML elements. Inner elements are built first,
 * because each one's size goes in front of its payload; the Segment and the Clusters carry the
 * unknown-size marker instead, so they can be sent before their end is known. Nothing is
 * remembered between calls: the caller puts streamHeader() first and supplies each cluster's start
 * time.
 */
#include "webmwriter.h"

#include <QtEndian>

#include <cstring>

namespace kelvo::webm {

namespace {

// Element ids, written with their length marker bits as they appear on the wire.
constexpr quint32 idEbml = 0x1A45DFA3;
constexpr quint32 idEbmlVersion = 0x4286;
constexpr quint32 idEbmlReadVersion = 0x42F7;
constexpr quint32 idEbmlMaxIdLength = 0x42F2;
constexpr quint32 idEbmlMaxSizeLength = 0x42F3;
constexpr quint32 idDocType = 0x4282;
constexpr quint32 idDocTypeVersion = 0x4287;
constexpr quint32 idDocTypeReadVersion = 0x4285;
constexpr quint32 idSegment = 0x18538067;
constexpr quint32 idInfo = 0x1549A966;
constexpr quint32 idTimecodeScale = 0x2AD7B1;
constexpr quint32 idMuxingApp = 0x4D80;
constexpr quint32 idWritingApp = 0x5741;
constexpr quint32 idTracks = 0x1654AE6B;
constexpr quint32 idTrackEntry = 0xAE;
constexpr quint32 idTrackNumber = 0xD7;
constexpr quint32 idTrackUid = 0x73C5;
constexpr quint32 idTrackType = 0x83;
constexpr quint32 idCodecId = 0x86;
constexpr quint32 idCodecPrivate = 0x63A2;
constexpr quint32 idCodecDelay = 0x56AA;
constexpr quint32 idSeekPreRoll = 0x56BB;
constexpr quint32 idAudio = 0xE1;
constexpr quint32 idSamplingFrequency = 0xB5;
constexpr quint32 idChannels = 0x9F;
constexpr quint32 idCluster = 0x1F43B675;
constexpr quint32 idTimecode = 0xE7;
constexpr quint32 idSimpleBlock = 0xA3;

// Written both in the track entry and at the head of each block; the two must agree for a player
// to match them.
constexpr int trackNumber = 1;
constexpr int trackTypeAudio = 2;
constexpr qint64 nanosPerMs = 1000000;
constexpr qint64 seekPreRollNs = 80 * nanosPerMs; // what Opus needs to converge after a seek

// The "unknown size" marker for live elements: all eight bytes' value bits set.
const QByteArray unknownSize = QByteArray::fromHex("01FFFFFFFFFFFFFF");

// Leading zero bytes are skipped, so 0x4286 goes out as 42 86 and 0xAE as a single byte. Zeros
// after the first written byte are kept, as they belong to the id.
void appendId(QByteArray &out, quint32 id)
{
    bool started = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto byte = static_cast<char>((id >> shift) & 0xFF);
        if (byte != 0 || started) {
            out.append(byte);
            started = true;
        }
    }
}

// A size as an EBML variable-length integer of the fewest bytes.
void appendSize(QByteArray &out, quint64 size)
{
    int length = 1;
    // n bytes hold 7n value bits, but all of them set means "unknown size", hence the - 1: 126
    // fits in one byte (FE), 127 already takes two (40 7F).
    while (length < 8 && size >= (quint64(1) << (7 * length)) - 1)
        ++length;
    for (int i = length - 1; i >= 0; --i) {
        auto byte = static_cast<quint8>((size >> (8 * i)) & 0xFF);
        // The position of the first set bit tells the reader how many bytes the size has; the loop
        // above left that bit free.
        if (i == length - 1)
            byte |= static_cast<quint8>(0x80 >> (length - 1));
        out.append(static_cast<char>(byte));
    }
}

QByteArray element(quint32 id, const QByteArray &payload)
{
    QByteArray out;
    appendId(out, id);
    appendSize(out, quint64(payload.size()));
    out.append(payload);
    return out;
}

QByteArray uintElement(quint32 id, quint64 value)
{
    QByteArray payload;
    // Runs at least once, so 0 still gets one payload byte, as for a cluster at time 0. The lowest
    // byte comes first and is pushed back by the higher ones: 1000000 becomes 0F 42 40.
    do {
        payload.prepend(static_cast<char>(value & 0xFF));
        value >>= 8;
    } while (value != 0);
    return element(id, payload);
}

QByteArray floatElement(quint32 id, double value)
{
    quint64 bits = 0;
    // Copies the bit pattern rather than converting the value; EBML floats are stored big-endian.
    std::memcpy(&bits, &value, sizeof bits);
    QByteArray payload(8, Qt::Uninitialized);
    qToBigEndian(bits, payload.data());
    return element(id, payload);
}

QByteArray stringElement(quint32 id, const char *text)
{
    return element(id, QByteArray(text));
}

} // namespace

QByteArray opusHead(const OpusTrack &track)
{
    QByteArray head("OpusHead");
    head.append(char(1)); // version
    head.append(static_cast<char>(track.channels));
    // OpusHead is little-endian, unlike the EBML around it: a preSkip of 312 is written 38 01.
    char le[4];
    qToLittleEndian<quint16>(quint16(track.preSkip), le);
    head.append(le, 2);
    qToLittleEndian<quint32>(quint32(track.sampleRate), le);
    head.append(le, 4);
    head.append(2, char(0)); // output gain
    head.append(char(0));    // channel mapping family: mono or stereo
    return head;
}

QByteArray streamHeader(const OpusTrack &track)
{
    QByteArray out = element(idEbml, uintElement(idEbmlVersion, 1) + uintElement(idEbmlReadVersion, 1)
                                         + uintElement(idEbmlMaxIdLength, 4) + uintElement(idEbmlMaxSizeLength, 8)
                                         + stringElement(idDocType, "webm") + uintElement(idDocTypeVersion, 4)
                                         + uintElement(idDocTypeReadVersion, 2));
    // Only the id and the marker are written, not element(): whatever is appended later, Clusters
    // included, then lies inside the Segment.
    appendId(out, idSegment);
    out.append(unknownSize);

    // One timecode unit is 1000000 ns, which is why cluster() can write plain milliseconds.
    out.append(element(idInfo, uintElement(idTimecodeScale, nanosPerMs) + stringElement(idMuxingApp, "kelvo")
                                   + stringElement(idWritingApp, "kelvo")));

    // The divisor stays 48000 whatever the track's sampleRate, since preSkip counts 48 kHz
    // samples: 312 give 6500000 ns. Widened first, as the product overflows 32 bits.
    const qint64 codecDelayNs = qint64(track.preSkip) * 1000000000 / 48000;
    const QByteArray audio = floatElement(idSamplingFrequency, track.sampleRate) + uintElement(idChannels, quint64(track.channels));
    const QByteArray entry = uintElement(idTrackNumber, trackNumber) + uintElement(idTrackUid, 1)
        + uintElement(idTrackType, trackTypeAudio) + stringElement(idCodecId, "A_OPUS")
        + element(idCodecPrivate, opusHead(track)) + uintElement(idCodecDelay, quint64(codecDelayNs))
        + uintElement(idSeekPreRoll, seekPreRollNs) + element(idAudio, audio);
    out.append(element(idTracks, element(idTrackEntry, entry)));
    return out;
}

QByteArray cluster(qint64 timecodeMs, const QList<QByteArray> &packets, int packetMs)
{
    // A block's time is 16 bits relative to its cluster; a chunk longer than that (the
    // event loop stalled for half a minute) continues in further clusters.
    const qsizetype perCluster = qMax(1, 30000 / qMax(1, packetMs));
    QByteArray out;
    qsizetype first = 0;
    // An empty packet list still yields one Cluster, with a timecode and no blocks.
    do {
        appendId(out, idCluster);
        out.append(unknownSize);
        // With 20 ms packets a Cluster takes 1500, so a second one in the same call starts 30000
        // ms after timecodeMs. A negative time is written as 0, as the element is unsigned.
        out.append(uintElement(idTimecode, quint64(qMax<qint64>(0, timecodeMs + first * packetMs))));
        const qsizetype end = qMin(packets.size(), first + perCluster);
        for (qsizetype i = first; i < end; ++i) {
            QByteArray block;
            block.append(static_cast<char>(0x80 | trackNumber)); // track number as a one-byte vint
            char relative[2];
            // Counted from this Cluster's first packet, so it restarts at 0 each time; at 20 ms it
            // ends at 29980, within the signed 16 bits.
            qToBigEndian<qint16>(qint16((i - first) * packetMs), relative);
            block.append(relative, 2);
            block.append(static_cast<char>(0x80)); // keyframe: every Opus packet stands alone
            block.append(packets[i]);
            out.append(element(idSimpleBlock, block));
        }
        first = end;
    } while (first < packets.size());
    return out;
}

} // namespace kelvo::webm
