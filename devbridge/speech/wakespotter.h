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
/// The utterance is decoded into phones and the phrase is searched in them approximately.
/// The phrase's phones come from two places: the pronouncing dictionary (names it lacks
/// are spelled by espeak-ng and mapped to its phone set), and what the recogniser itself
/// hears when espeak-ng says the phrase. The second is what makes synthetic speech, which
/// the US English model hears poorly, wake the Bridge at all.
class WakeSpotter {
public:
    /// Where the phrase ended, in samples from the start of the utterance.
    struct Detection {
        qsizetype endSample = 0;
        double errorRate = 0;
    };

    /// Approximate matches with at most this share of phones wrong count.
    static constexpr double maxErrorRate = 0.4;

    /// The spotter of this process, loaded at first use (about a second) and kept.
    static WakeSpotter &instance();
    ~WakeSpotter();

    /// None when the phrase is not in the utterance (or the models could not be loaded).
    [[nodiscard]] std::optional<Detection> find(const std::vector<std::int16_t> &utterance, const QString &assistantName);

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
    [[nodiscard]] std::vector<Phone> decodePhones(const std::vector<std::int16_t> &samples) const;
    [[nodiscard]] QList<QStringList> patternsFor(const QString &assistantName);
    [[nodiscard]] QStringList lookUp(const QString &word) const;
    [[nodiscard]] QStringList heardPhones(const QString &text) const;

    struct Decoders;
    std::unique_ptr<Decoders> m_decoders;
    QString m_loadError;
    QHash<QString, QList<QStringList>> m_patterns; // per assistant name
};

/// espeak-ng's rendering of a text as 16 kHz mono samples; empty when it cannot run.
[[nodiscard]] std::vector<std::int16_t> synthesizeAt16k(const QString &text);

} // namespace devbridge
