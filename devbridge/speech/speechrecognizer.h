#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace devbridge {

/// Offline speech recognition with pocketsphinx and Debian's US English model. A small
/// grammar of the phrases the demo uses is tried first, because the general model hears
/// synthetic and short speech poorly; its answer is kept only when the general model heard
/// enough of the same words, so that speech outside the grammar is not forced into it.
class SpeechRecognizer {
public:
    struct Outcome {
        QString text;
        QString error; ///< the models could not be loaded; empty otherwise
    };

    /// The recognizer of this process, loaded at first use (about a second) and kept.
    static SpeechRecognizer &instance();
    /// Loads the models (about a second). One recognizer serves one thread at a time.
    SpeechRecognizer();
    ~SpeechRecognizer();

    /// samples: mono 16 kHz.
    Outcome recognize(const std::vector<std::int16_t> &samples);

    /// How many of the grammar's words the general model must also have heard.
    static double grammarAgreement(const QString &grammarText, const QString &generalText);
    static constexpr double minAgreement = 0.34;
    /// 1 − the edit distance between two phone sequences over the longer one's length.
    static double soundAlike(const QStringList &a, const QStringList &b);
    static constexpr double minSoundAlike = 0.5;
    /// A long phrase heard by the general model as about as many words, one of them the
    /// same: the general model often garbles a whole sentence it has no context for.
    static bool sameShape(const QString &grammarText, const QString &generalText);

private:
    struct Decoders;
    std::unique_ptr<Decoders> m_decoders;
    QString m_loadError;
};

} // namespace devbridge
