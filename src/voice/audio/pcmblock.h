#pragma once

#include <QByteArray>

#include <span>

namespace kelvo {

/// The arithmetic of one wake-stream block: its level, and its reduction to the 16 kHz
/// 16-bit PCM that the Bridge listens to. Pure, so every rule is tested without a device.
namespace pcmblock {

/// Samples in one processed block at the capture rate.
inline constexpr int blockSamples = 4096;
/// The rate the Bridge expects.
inline constexpr int targetRate = 16000;

/// The square root of the mean of the squared samples; 0 for an empty block.
[[nodiscard]] double level(std::span<const float> block);

/// One sample as signed 16-bit: clamped to −1…1 first, then scaled asymmetrically
/// (×32768 below zero, ×32767 otherwise) and truncated toward zero, so that −1 and +1
/// both reach the ends of the range.
[[nodiscard]] qint16 toPcm16(float sample);

/// How many 16 kHz samples one block yields: floor(blockSize / ratio), ratio being
/// captureRate / 16000.
[[nodiscard]] int outputSamples(qsizetype blockSize, int captureRate);

/// Every ratio-th sample, picked by index without any filtering (sample i comes from
/// floor(i × ratio)), as little-endian 16-bit PCM. The wake pipeline has taken what lies
/// above 8 kHz out of the block already (SpeechBandFilter), so nothing folds down.
///
/// The index is computed as i × captureRate / 16000 in integers: in floating point,
/// 160 × 2.75625 comes out a hair below 441 and would pick the wrong sample.
[[nodiscard]] QByteArray downsample(std::span<const float> block, int captureRate);

} // namespace pcmblock
} // namespace kelvo
