/*
 * Makes audio clips in memory for tests, either a sine tone encoded by libsndfile or speech from
 * the espeak-ng program. The two functions share no state, and both report failure as an empty
 * QByteArray.
 */
#include "audiofixtures.h"

#include <QList>
#include <QProcess>
#include <QTemporaryFile>

#include <sndfile.h>

#include <cmath>

namespace audiofixtures {

QByteArray sineClip(int format, int sampleRate, int channels, double seconds, double amplitude,
                    double frequency)
{
    QTemporaryFile file;
    if (!file.open())
        return {};
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    SNDFILE *out = sf_open(file.fileName().toLocal8Bit().constData(), SFM_WRITE, &info);
    if (!out)
        return {};
    // A frame holds one sample per channel: 0.4 s at 24000 Hz gives 9600 frames, so 19200 floats
    // in stereo.
    const auto frames = sf_count_t(std::lround(seconds * sampleRate));
    QList<float> samples(frames * channels);
    for (sf_count_t i = 0; i < frames; ++i) {
        const float value = float(amplitude * std::sin(2 * M_PI * frequency * double(i) / sampleRate));
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = value;
    }
    const sf_count_t written = sf_writef_float(out, samples.constData(), frames);
    // Closing completes the header and flushes the data, so the file is read back only after this.
    sf_close(out);
    if (written != frames)
        return {};
    file.seek(0);
    return file.readAll();
}

QByteArray espeakWav(const QString &text)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("--stdout"), text});
    if (!espeak.waitForFinished(30000) || espeak.exitCode() != 0)
        return {};
    return espeak.readAllStandardOutput();
}

} // namespace audiofixtures
