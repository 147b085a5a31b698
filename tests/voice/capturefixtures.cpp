/*
 * Produces 48 kHz mono float samples, from a formula or from a WAV, and can encode such samples to
 * WebM/Opus. The steps chain: speech or a tone becomes samples, and webmOf() turns those into the
 * bytes of a recording. Unusable input or a missing encoder gives an empty result.
 */
#include "capturefixtures.h"

#include "audio/webmopusencoder.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace capturefixtures {

std::vector<float> tone48k(double seconds, double frequency, double amplitude)
{
    std::vector<float> out(std::size_t(seconds * 48000));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / 48000));
    return out;
}

std::vector<float> wavTo48k(const QByteArray &wav, double padSeconds)
{
    if (wav.size() < 44 || !wav.startsWith("RIFF"))
        return {};
    const int rate = int(qFromLittleEndian<quint32>(wav.constData() + 24));
    qsizetype chunk = 12;
    qsizetype dataAt = -1;
    while (chunk + 8 <= wav.size()) {
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + chunk + 4);
        if (wav.mid(chunk, 4) == "data") {
            dataAt = chunk + 8;
            break;
        }
        // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
        chunk += 8 + qsizetype(size) + (size & 1);
    }
    if (dataAt < 0 || rate <= 0)
        return {};
    std::vector<float> in;
    // Reads to the end of the buffer and ignores the chunk's size, which is only a placeholder in
    // a streamed WAV.
    for (qsizetype i = dataAt; i + 1 < wav.size(); i += 2)
        in.push_back(float(qFromLittleEndian<qint16>(wav.constData() + i)) / 32768.0f);
    const std::size_t pad = std::size_t(padSeconds * 48000);
    std::vector<float> out(pad, 0.0f);
    const double step = double(rate) / 48000;
    // The bound keeps in[k + 1] valid. At 24000 Hz the step is 0.5, so every second output sample
    // is the mean of two neighbours.
    for (double at = 0; at + 1 < double(in.size()); at += step) {
        const auto k = std::size_t(at);
        const double f = at - double(k);
        out.push_back(float(in[k] * (1 - f) + in[k + 1] * f));
    }
    out.insert(out.end(), pad, 0.0f);
    return out;
}

QByteArray webmOf(const std::vector<float> &samples)
{
    auto encoder = kelvo::WebmOpusEncoder::create();
    if (!encoder.ok())
        return {};
    encoder.value()->write(samples.data(), qsizetype(samples.size()));
    return encoder.value()->takeChunk() + encoder.value()->finish();
}

} // namespace capturefixtures
