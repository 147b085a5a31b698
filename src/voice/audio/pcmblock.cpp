/*
 * Measures a block of float samples and thins it to little-endian 16-bit PCM. downsample() sizes
 * its buffer with outputSamples(), then passes each picked sample through toPcm16().
 */
#include "pcmblock.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace kelvo::pcmblock {

double level(std::span<const float> block)
{
    if (block.empty())
        return 0;
    double sum = 0;
    for (const float s : block)
        sum += double(s) * double(s);
    return std::sqrt(sum / double(block.size()));
}

qint16 toPcm16(float sample)
{
    // NaN would survive std::clamp and make the cast undefined; it is silence here.
    const double s = std::isnan(sample) ? 0.0 : std::clamp(double(sample), -1.0, 1.0);
    return qint16(std::trunc(s < 0 ? s * 32768.0 : s * 32767.0));
}

int outputSamples(qsizetype blockSize, int captureRate)
{
    if (captureRate <= 0 || blockSize <= 0)
        return 0;
    // Multiplying before dividing keeps the ratio exact: 4096 samples at 48000 give 65536000 /
    // 48000, which is 1365 once the fraction is dropped.
    return int(qint64(blockSize) * targetRate / captureRate);
}

QByteArray downsample(std::span<const float> block, int captureRate)
{
    const int count = outputSamples(qsizetype(block.size()), captureRate);
    QByteArray pcm(qsizetype(count) * 2, Qt::Uninitialized);
    char *out = pcm.data();
    for (int i = 0; i < count; ++i) {
        // Rounding down here and in the count keeps the index inside the block: for 4096 samples
        // at 48000 the last one is 1364 * 3 = 4092.
        const qint64 index = qint64(i) * captureRate / targetRate;
        qToLittleEndian<qint16>(toPcm16(block[size_t(index)]), out + 2 * i);
    }
    return pcm;
}

} // namespace kelvo::pcmblock
