#pragma once

#include <QByteArray>

#include <vector>

namespace capturefixtures {

/// A sine tone at 48 kHz.
std::vector<float> tone48k(double seconds, double frequency = 440, double amplitude = 0.5);

/// The samples of a mono 16-bit WAV (what espeak-ng writes), resampled linearly to 48 kHz
/// and framed by `padSeconds` of silence on both sides, as a microphone would hear it.
std::vector<float> wavTo48k(const QByteArray &wav, double padSeconds = 0.3);

/// The samples recorded as one WebM/Opus file by the client's encoder.
QByteArray webmOf(const std::vector<float> &samples);

} // namespace capturefixtures
