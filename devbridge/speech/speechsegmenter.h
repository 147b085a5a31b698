#pragma once

#include <QByteArray>
#include <QList>

#include <optional>
#include <vector>

namespace devbridge {

/// Cuts a continuous 16 kHz 16-bit stream into stretches of speech, each with a little of
/// the quiet before and after it, judged by the energy of 20 ms frames against the
/// stream's own noise floor. Each stretch is one utterance for the recogniser.
class SpeechSegmenter {
public:
    static constexpr int sampleRate = 16000;
    static constexpr int frameSamples = 320;     // 20 ms
    static constexpr int leadFrames = 15;        // 300 ms kept before the speech
    static constexpr int endQuietFrames = 35;    // 700 ms of quiet ends an utterance
    static constexpr int maxFrames = 500;        // 10 s: a longer one is cut there
    static constexpr int minSpeechFrames = 10;   // 200 ms: shorter bursts are clicks

    /// Little-endian 16-bit samples; an odd trailing byte waits for the next call.
    /// Returns the utterances completed by these samples, oldest first.
    [[nodiscard]] QList<std::vector<qint16>> push(const QByteArray &pcm);

private:
    void pushFrame(const qint16 *frame, QList<std::vector<qint16>> &done);
    [[nodiscard]] bool isSpeech(double rms) const;

    QByteArray m_pending;
    std::vector<qint16> m_lead;      // the latest quiet frames while no utterance runs
    std::vector<qint16> m_utterance; // the running utterance
    bool m_inSpeech = false;
    int m_quietFrames = 0;
    int m_speechFrames = 0;
    double m_noiseFloor = 100;       // RMS in sample units; adapts on quiet frames
};

} // namespace devbridge
