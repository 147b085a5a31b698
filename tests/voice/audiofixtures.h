#pragma once

#include <QByteArray>

namespace audiofixtures {

/// A sine tone encoded by libsndfile in the given format (SF_FORMAT_* major | subtype);
/// empty when this libsndfile cannot write it.
QByteArray sineClip(int format, int sampleRate, int channels, double seconds,
                    double amplitude = 0.5, double frequency = 440);

/// What espeak-ng writes to standard output for the text: a WAV streamed with placeholder
/// sizes. Empty when espeak-ng cannot be run.
QByteArray espeakWav(const QString &text);

} // namespace audiofixtures
