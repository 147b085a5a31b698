#pragma once

#include "phonematch.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace devbridge {

/// Hears the wake phrase "Hey {name}" in one utterance (16 kHz mono), offline with
/// pocketsphinx, and where in the utterance it ends.
///
/// Two ways, and the phrase is heard when either hears it:
/// - The utterance is decoded into phones, and the phrase as the pronouncing dictionary
///   spells it (names it lacks are spelled by espeak-ng and mapped to its phone set) is
///   searched in them approximately.
/// - What the recogniser itself hears when espeak-ng says the phrase is aligned against
///   the utterance, and its acoustic score is compared with that of the free phone loop
///   over the same stretch. This is what makes synthetic speech, which the US English
///   model hears poorly, wake the Bridge at all, and what still hears it when the echo
///   canceller has taken a few uneven decibels off it: the alignment needs no phone to
///   come out first in the loop, only the phrase to explain the sound nearly as well.
class WakeSpotter {
public:
    struct Detection {
        /// Where the phrase ended, in samples from the start of the utterance.
        qsizetype endSample = 0;
        /// How clearly it was heard: 0 just at the bar, 1 as clearly as can be.
        double margin = 0;
    };

    /// Approximate matches of the spelled phrase with at most this share of phones wrong count.
    static constexpr double maxErrorRate = 0.4;
    /// The heard phrase's alignment counts when it scores at least this much per 10 ms frame
    /// against the phone loop (natural log of the likelihood ratio).
    static constexpr double minKeyphraseScore = -3.5;

    /// The spotter of this process, loaded at first use (about a second) and kept.
    static WakeSpotter &instance();
    ~WakeSpotter();

    /// None when the phrase is not in the utterance (or the models could not be loaded).
    [[nodiscard]] std::optional<Detection> find(const std::vector<std::int16_t> &utterance, const QString &assistantName);

    /// A recording of a stream (16 kHz mono) cut into utterances as the wake socket cuts
    /// it, each searched for the phrase: the clearest detection, none when no utterance
    /// holds it. utterances, when given, receives how many utterances there were.
    [[nodiscard]] std::optional<Detection> findInRecording(const std::vector<std::int16_t> &stream,
                                                           const QString &assistantName, qsizetype *utterances = nullptr);

    [[nodiscard]] QString loadError() const { return m_loadError; }

    /// The phones of the wake phrase as the dictionary spells them: "hey" and the name,
    /// each word looked up (lower case) or, when missing, spelled by spell(word).
    [[nodiscard]] static QStringList dictionaryPhones(const QString &assistantName,
                                                      const std::function<QStringList(const QString &word)> &lookUp);
    /// ARPAbet phones for an IPA transcription as espeak-ng writes it ("kˈɛlvəʊ").
    [[nodiscard]] static QStringList phonesFromIpa(const QString &ipa);

private:
    WakeSpotter();
    struct Phone {
        QString name;
        int endFrame = 0; // 10 ms frames
    };
    struct Patterns {
        QStringList spelled;
        QByteArray heardSearch; // the keyphrase search of the heard phones; empty without one
    };
    struct Alignment {
        double scorePerFrame = 0;
        int endFrame = 0;
    };
    [[nodiscard]] std::vector<Phone> decodePhones(const std::vector<std::int16_t> &samples) const;
    [[nodiscard]] std::optional<Alignment> align(const QByteArray &search, const std::vector<std::int16_t> &samples) const;
    [[nodiscard]] const Patterns &patternsFor(const QString &assistantName);
    [[nodiscard]] QStringList lookUp(const QString &word) const;
    [[nodiscard]] QStringList heardPhones(const QString &text) const;

    struct Decoders;
    std::unique_ptr<Decoders> m_decoders;
    QString m_loadError;
    QHash<QString, Patterns> m_patterns; // per assistant name
};

/// espeak-ng's rendering of a text as 16 kHz mono samples; empty when it cannot run.
[[nodiscard]] std::vector<std::int16_t> synthesizeAt16k(const QString &text);

} // namespace devbridge
