#include "speechrecognizer.h"

#include "sphinxdecoder.h"

#include <sphinxbase/ckd_alloc.h>

#include <QByteArray>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <future>
#include <vector>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

// The questions, quick actions and approval answers of the demo. Apostrophes and upper
// case would not match the dictionary, so every word is written as the dictionary has it.
constexpr const char *demoGrammar = R"(#JSGF V1.0;
grammar demo;
public <utterance> = <question> | <answer>;
<question> = how are we doing [financially]
  | (what's | what is) on my calendar [today | today and tomorrow]
  | (what's | what is) on the calendar
  | send the invoice mail to mila
  | create [a] weekly report
  | check payouts
  | summarize my mail
  | write a reply
  | what matters most right now
  | plan my day
  | run the briefing now
  | read the latest aloud
  | database health
  | hello
  | good morning ;
<answer> = yes [please] | no | okay | ok | sure | go ahead | approve | allow | deny | cancel | stop | refuse ;
)";

QString decode(ps_decoder_t *decoder, const std::vector<std::int16_t> &samples)
{
    if (ps_start_utt(decoder) < 0)
        return {};
    ps_process_raw(decoder, samples.data(), samples.size(), FALSE, TRUE);
    ps_end_utt(decoder);
    int32 score = 0;
    const char *hypothesis = ps_get_hyp(decoder, &score);
    return hypothesis ? QString::fromUtf8(hypothesis).simplified() : QString();
}

} // namespace

struct SpeechRecognizer::Decoders {
    SphinxDecoder grammar; // the demo phrases, searched wide: short phrases must not fall off the beam
    SphinxDecoder general; // the general language model
};

SpeechRecognizer &SpeechRecognizer::instance()
{
    static SpeechRecognizer recognizer;
    return recognizer;
}

SpeechRecognizer::SpeechRecognizer()
{
    if (!QFileInfo::exists(QString::fromUtf8(sphinxModelPath("en-us/en-us/mdef")))) {
        m_loadError = u"the speech model is not installed (%1)"_s.arg(QString::fromUtf8(sphinxModelPath("en-us")));
        return;
    }
    auto decoders = std::make_unique<Decoders>();
    decoders->grammar = makeSphinxDecoder({"-beam", "1e-80", "-pbeam", "1e-80", "-wbeam", "1e-60"});
    decoders->general = makeSphinxDecoder({"-lm", sphinxModelPath("en-us/en-us.lm.bin")});
    if (!decoders->grammar || !decoders->general
        || ps_set_jsgf_string(decoders->grammar.get(), "demo", demoGrammar) != 0
        || ps_set_search(decoders->grammar.get(), "demo") != 0) {
        m_loadError = u"the speech model could not be loaded"_s;
        return;
    }
    m_decoders = std::move(decoders);
}

SpeechRecognizer::~SpeechRecognizer() = default;

namespace {

// A recording without a sound in it: a decoder that has heard nothing before finds a word
// even in digital silence ("dog").
bool isQuiet(const std::vector<std::int16_t> &samples)
{
    constexpr double quietRms = 10; // about −70 dB below full scale
    double sum = 0;
    for (const std::int16_t s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size())) < quietRms;
}

// The dictionary's phones for every word of a hypothesis, joined.
QStringList phonesOf(ps_decoder_t *decoder, const QString &text)
{
    QStringList phones;
    for (const QString &word : text.split(u' ', Qt::SkipEmptyParts)) {
        char *spelled = ps_lookup_word(decoder, word.toUtf8().constData());
        if (!spelled)
            continue;
        phones += QString::fromUtf8(spelled).split(u' ', Qt::SkipEmptyParts);
        ckd_free(spelled);
    }
    return phones;
}

} // namespace

double SpeechRecognizer::soundAlike(const QStringList &a, const QStringList &b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    // Levenshtein distance over phones, one row at a time.
    QList<int> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return 1.0 - double(row[b.size()]) / double(std::max(a.size(), b.size()));
}

bool SpeechRecognizer::sameShape(const QString &grammarText, const QString &generalText)
{
    const qsizetype expected = grammarText.split(u' ', Qt::SkipEmptyParts).size();
    const qsizetype heard = generalText.split(u' ', Qt::SkipEmptyParts).size();
    return expected >= 4 && std::abs(expected - heard) <= 1 && grammarAgreement(grammarText, generalText) > 0;
}

double SpeechRecognizer::grammarAgreement(const QString &grammarText, const QString &generalText)
{
    const QStringList expected = grammarText.split(u' ', Qt::SkipEmptyParts);
    QStringList heard = generalText.split(u' ', Qt::SkipEmptyParts);
    if (expected.isEmpty())
        return 0;
    int common = 0;
    for (const QString &word : expected) {
        if (heard.removeOne(word))
            ++common;
    }
    return double(common) / double(qMax(expected.size(), heard.size() + common));
}

SpeechRecognizer::Outcome SpeechRecognizer::recognize(const std::vector<std::int16_t> &samples)
{
    if (!m_decoders)
        return {QString(), m_loadError};
    if (samples.empty() || isQuiet(samples))
        return {};
    // The two models hear the same samples independently: the general one decodes on a
    // thread of its own meanwhile, which halves the wait where a core is free.
    std::future<QString> generalDecoded =
        std::async(std::launch::async, [this, &samples] { return decode(m_decoders->general.get(), samples); });
    const QString fromGrammar = decode(m_decoders->grammar.get(), samples);
    const QString general = generalDecoded.get();
    // The grammar always finds its closest phrase, even for speech that is not in it; the
    // general model, which is free to hear anything, has to hear something like it too.
    if (!fromGrammar.isEmpty()
        && (grammarAgreement(fromGrammar, general) >= minAgreement
            || soundAlike(phonesOf(m_decoders->general.get(), fromGrammar), phonesOf(m_decoders->general.get(), general)) >= minSoundAlike
            || sameShape(fromGrammar, general)))
        return {fromGrammar, QString()};
    return {general, QString()};
}

} // namespace devbridge
