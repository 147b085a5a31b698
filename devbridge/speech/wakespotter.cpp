#include "wakespotter.h"

#include "speechsegmenter.h"
#include "sphinxdecoder.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace devbridge {

namespace {

SphinxDecoder makePhoneDecoder()
{
    // Wide beams: the wake phrase is short, and a phone dropped off the beam is a phone
    // missing from the match.
    return makeSphinxDecoder({"-allphone", sphinxModelPath("en-us/en-us-phone.lm.bin"), "-backtrace", "yes", "-beam",
                              "1e-20", "-pbeam", "1e-20", "-lw", "2.0"});
}

SphinxDecoder makeKeyphraseDecoder()
{
    // Every place where the phrase could end is reported with its score (the threshold
    // lets all through, the beam keeps the phrase's path however far behind the phone
    // loop), and the best is judged by find(). The phone loop's low probability keeps it
    // from taking over stretches the phrase explains nearly as well.
    return makeSphinxDecoder({"-kws_threshold", "1e-300", "-kws_plp", "1e-10", "-beam", "1e-300"});
}

// IPA as espeak-ng writes it for English, longest symbols first, to ARPAbet.
const QList<std::pair<QString, QString>> &ipaTable()
{
    static const QList<std::pair<QString, QString>> table = {
        {u"tʃ"_s, u"CH"_s}, {u"dʒ"_s, u"JH"_s}, {u"eɪ"_s, u"EY"_s}, {u"aɪ"_s, u"AY"_s}, {u"aʊ"_s, u"AW"_s},
        {u"ɔɪ"_s, u"OY"_s}, {u"əʊ"_s, u"OW"_s}, {u"oʊ"_s, u"OW"_s}, {u"ɪə"_s, u"IH R"_s}, {u"eə"_s, u"EH R"_s},
        {u"ʊə"_s, u"UH R"_s}, {u"ɜː"_s, u"ER"_s}, {u"ɑː"_s, u"AA"_s}, {u"ɔː"_s, u"AO"_s}, {u"iː"_s, u"IY"_s},
        {u"uː"_s, u"UW"_s}, {u"ɚ"_s, u"ER"_s}, {u"ɝ"_s, u"ER"_s}, {u"ə"_s, u"AH"_s}, {u"ʌ"_s, u"AH"_s},
        {u"ɪ"_s, u"IH"_s}, {u"i"_s, u"IY"_s}, {u"ɛ"_s, u"EH"_s}, {u"e"_s, u"EH"_s}, {u"æ"_s, u"AE"_s},
        {u"a"_s, u"AE"_s}, {u"ɑ"_s, u"AA"_s}, {u"ɒ"_s, u"AA"_s}, {u"ɔ"_s, u"AO"_s}, {u"o"_s, u"OW"_s},
        {u"ʊ"_s, u"UH"_s}, {u"u"_s, u"UW"_s}, {u"p"_s, u"P"_s}, {u"b"_s, u"B"_s}, {u"t"_s, u"T"_s},
        {u"d"_s, u"D"_s}, {u"k"_s, u"K"_s}, {u"ɡ"_s, u"G"_s}, {u"g"_s, u"G"_s}, {u"f"_s, u"F"_s},
        {u"v"_s, u"V"_s}, {u"θ"_s, u"TH"_s}, {u"ð"_s, u"DH"_s}, {u"s"_s, u"S"_s}, {u"z"_s, u"Z"_s},
        {u"ʃ"_s, u"SH"_s}, {u"ʒ"_s, u"ZH"_s}, {u"h"_s, u"HH"_s}, {u"m"_s, u"M"_s}, {u"n"_s, u"N"_s},
        {u"ŋ"_s, u"NG"_s}, {u"l"_s, u"L"_s}, {u"ɫ"_s, u"L"_s}, {u"r"_s, u"R"_s}, {u"ɹ"_s, u"R"_s},
        {u"j"_s, u"Y"_s}, {u"w"_s, u"W"_s},
    };
    return table;
}

QString runEspeak(const QStringList &arguments, const QByteArray &input, QByteArray *output)
{
    const QString program = QStandardPaths::findExecutable(u"espeak-ng"_s);
    if (program.isEmpty())
        return u"espeak-ng is not installed"_s;
    QProcess espeak;
    espeak.start(program, arguments);
    if (!espeak.waitForStarted(10000))
        return espeak.errorString();
    espeak.write(input); // on standard input: a name that looks like an option stays a name
    espeak.closeWriteChannel();
    if (!espeak.waitForFinished(10000)) {
        espeak.kill();
        espeak.waitForFinished(1000);
        return u"espeak-ng did not finish"_s;
    }
    *output = espeak.readAllStandardOutput();
    return {};
}

// The 16-bit samples of a WAV that espeak-ng streamed (placeholder sizes: read to the end).
std::vector<std::int16_t> wavSamples(const QByteArray &wav, int *rate)
{
    if (wav.size() < 44 || !wav.startsWith("RIFF"))
        return {};
    *rate = int(qFromLittleEndian<quint32>(wav.constData() + 24));
    qsizetype chunk = 12;
    while (chunk + 8 <= wav.size()) {
        const quint32 size = qFromLittleEndian<quint32>(wav.constData() + chunk + 4);
        if (wav.mid(chunk, 4) == "data") {
            std::vector<std::int16_t> samples(size_t(wav.size() - chunk - 8) / 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = qFromLittleEndian<qint16>(wav.constData() + chunk + 8 + 2 * i);
            return samples;
        }
        chunk += 8 + qsizetype(size) + (size & 1);
    }
    return {};
}

} // namespace

struct WakeSpotter::Decoders {
    SphinxDecoder phones;
    SphinxDecoder keyphrase;
};

std::vector<std::int16_t> synthesizeAt16k(const QString &text)
{
    QByteArray wav;
    if (!runEspeak({u"--stdout"_s, u"-b"_s, u"1"_s, u"--stdin"_s}, text.toUtf8(), &wav).isEmpty())
        return {};
    int rate = 0;
    const std::vector<std::int16_t> source = wavSamples(wav, &rate);
    if (source.empty() || rate <= 0)
        return {};
    // Band-limited to below 8 kHz on the way down: what lies above (espeak-ng speaks at
    // 22050 Hz, up to 11 kHz) would otherwise fold into the band the recogniser hears,
    // and the phones it hears would be those of no microphone stream.
    const double step = double(rate) / 16000.0;
    const double cutoff = std::min(1.0, 16000.0 / rate) * 0.47; // of the source rate
    constexpr int halfWidth = 24;                               // source samples each side
    std::vector<std::int16_t> out(size_t(double(source.size()) / step));
    for (size_t i = 0; i < out.size(); ++i) {
        const double at = double(i) * step;
        const auto centre = qsizetype(std::floor(at));
        double sum = 0;
        for (qsizetype k = centre - halfWidth + 1; k <= centre + halfWidth; ++k) {
            if (k < 0 || k >= qsizetype(source.size()))
                continue;
            const double x = at - double(k);
            const double sinc = x == 0 ? 2 * cutoff : std::sin(2 * M_PI * cutoff * x) / (M_PI * x);
            const double window = 0.42 + 0.5 * std::cos(M_PI * x / halfWidth) + 0.08 * std::cos(2 * M_PI * x / halfWidth);
            sum += source[size_t(k)] * sinc * window;
        }
        out[i] = std::int16_t(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return out;
}

WakeSpotter &WakeSpotter::instance()
{
    static WakeSpotter spotter;
    return spotter;
}

WakeSpotter::WakeSpotter() : m_decoders(std::make_unique<Decoders>())
{
    m_decoders->phones = makePhoneDecoder();
    m_decoders->keyphrase = makeKeyphraseDecoder();
    if (!m_decoders->phones || !m_decoders->keyphrase)
        m_loadError = u"the speech models could not be loaded"_s;
}

WakeSpotter::~WakeSpotter() = default;

std::vector<WakeSpotter::Phone> WakeSpotter::decodePhones(const std::vector<std::int16_t> &samples) const
{
    std::vector<Phone> phones;
    ps_decoder_t *decoder = m_decoders->phones.get();
    if (!decoder || samples.empty() || ps_start_utt(decoder) < 0)
        return phones;
    // The whole utterance at once: its own mean normalises the features, which a short
    // utterance at the start of a stream needs.
    ps_process_raw(decoder, samples.data(), samples.size(), FALSE, TRUE);
    ps_end_utt(decoder);
    for (ps_seg_t *seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
        const QString name = QString::fromUtf8(ps_seg_word(seg));
        if (name == u"SIL" || name.startsWith(u'+'))
            continue;
        int start = 0, end = 0;
        ps_seg_frames(seg, &start, &end);
        phones.push_back({name, end});
    }
    return phones;
}

std::optional<WakeSpotter::Alignment> WakeSpotter::align(const QByteArray &search,
                                                         const std::vector<std::int16_t> &samples) const
{
    ps_decoder_t *decoder = m_decoders->keyphrase.get();
    if (!decoder || samples.empty() || ps_set_search(decoder, search.constData()) < 0 || ps_start_utt(decoder) < 0)
        return std::nullopt;
    ps_process_raw(decoder, samples.data(), samples.size(), FALSE, TRUE);
    ps_end_utt(decoder);
    std::optional<Alignment> best;
    for (ps_seg_t *seg = ps_seg_iter(decoder); seg; seg = ps_seg_next(seg)) {
        int start = 0, end = 0;
        ps_seg_frames(seg, &start, &end);
        int32 acoustic = 0, language = 0, back = 0;
        const int32 score = ps_seg_prob(seg, &acoustic, &language, &back);
        // Acoustic scores are logarithms in the decoder's base, kept 10 bits right.
        constexpr int acousticShift = 10;
        const double nats = std::ldexp(logmath_log_to_ln(ps_get_logmath(decoder), score), acousticShift);
        const double perFrame = nats / std::max(1, end - start + 1);
        if (!best || perFrame > best->scorePerFrame)
            best = Alignment{perFrame, end};
    }
    return best;
}

QStringList WakeSpotter::heardPhones(const QString &text) const
{
    QStringList names;
    for (const Phone &phone : decodePhones(synthesizeAt16k(text)))
        names.append(phone.name);
    return names;
}

QStringList WakeSpotter::lookUp(const QString &word) const
{
    ps_decoder_t *decoder = m_decoders->phones.get();
    if (decoder) {
        const QByteArray key = word.toLower().toUtf8();
        if (char *spelled = ps_lookup_word(decoder, key.constData())) {
            const QStringList phones = QString::fromUtf8(spelled).split(u' ', Qt::SkipEmptyParts);
            ckd_free(spelled);
            return phones;
        }
    }
    QByteArray ipa;
    if (!runEspeak({u"-q"_s, u"--ipa"_s, u"--stdin"_s}, word.toUtf8(), &ipa).isEmpty())
        return {};
    return phonesFromIpa(QString::fromUtf8(ipa));
}

QStringList WakeSpotter::dictionaryPhones(const QString &assistantName,
                                          const std::function<QStringList(const QString &)> &lookUp)
{
    QStringList phones;
    const QStringList words = (u"hey "_s + assistantName).split(u' ', Qt::SkipEmptyParts);
    for (const QString &word : words)
        phones += lookUp(word);
    return phones;
}

QStringList WakeSpotter::phonesFromIpa(const QString &ipa)
{
    QStringList phones;
    qsizetype i = 0;
    while (i < ipa.size()) {
        bool matched = false;
        for (const auto &[symbol, arpabet] : ipaTable()) {
            if (QStringView(ipa).mid(i).startsWith(symbol)) {
                phones += arpabet.split(u' ');
                i += symbol.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            ++i; // stress and length marks, spaces, anything unknown
    }
    return phones;
}

const WakeSpotter::Patterns &WakeSpotter::patternsFor(const QString &assistantName)
{
    const auto cached = m_patterns.constFind(assistantName);
    if (cached != m_patterns.cend())
        return *cached;
    Patterns patterns;
    patterns.spelled = dictionaryPhones(assistantName, [this](const QString &w) { return lookUp(w); });
    const QStringList heard = heardPhones(u"Hey "_s + assistantName);
    // A word of its own for the heard phones, and a search that spots it.
    const QByteArray word = "wakephrase" + QByteArray::number(m_patterns.size());
    ps_decoder_t *decoder = m_decoders->keyphrase.get();
    if (!heard.isEmpty() && ps_add_word(decoder, word.constData(), heard.join(u' ').toUtf8().constData(), TRUE) >= 0
        && ps_set_keyphrase(decoder, word.constData(), word.constData()) >= 0)
        patterns.heardSearch = word;
    return *m_patterns.insert(assistantName, patterns);
}

std::optional<WakeSpotter::Detection> WakeSpotter::find(const std::vector<std::int16_t> &utterance,
                                                        const QString &assistantName)
{
    if (!m_loadError.isEmpty() || assistantName.trimmed().isEmpty())
        return std::nullopt;
    const Patterns &patterns = patternsFor(assistantName.trimmed());
    // Frames are 10 ms, 160 samples at 16 kHz.
    const auto detection = [&](int endFrame, double margin) {
        return Detection{std::min(qsizetype(endFrame + 1) * 160, qsizetype(utterance.size())), std::clamp(margin, 0.0, 1.0)};
    };
    std::optional<Detection> best;
    if (!patterns.heardSearch.isEmpty()) {
        const std::optional<Alignment> heard = align(patterns.heardSearch, utterance);
        if (heard && heard->scorePerFrame >= minKeyphraseScore)
            best = detection(heard->endFrame, 1 - heard->scorePerFrame / minKeyphraseScore);
    }
    const std::vector<Phone> phones = decodePhones(utterance);
    QStringList names;
    for (const Phone &phone : phones)
        names.append(phone.name);
    const PhoneMatch match = findPhones(patterns.spelled, names);
    if (match.end > 0 && match.errorRate <= maxErrorRate) {
        const Detection spelled = detection(phones[size_t(match.end - 1)].endFrame, 1 - match.errorRate / maxErrorRate);
        if (!best || spelled.margin > best->margin)
            best = spelled;
    }
    return best;
}

std::optional<WakeSpotter::Detection> WakeSpotter::findInRecording(const std::vector<std::int16_t> &stream,
                                                                   const QString &assistantName, qsizetype *utterances)
{
    SpeechSegmenter segmenter;
    const QByteArray pcm(reinterpret_cast<const char *>(stream.data()), qsizetype(stream.size() * 2));
    QList<std::vector<qint16>> cut = segmenter.push(pcm);
    cut += segmenter.push(QByteArray(SpeechSegmenter::sampleRate * 2, '\0')); // a second of quiet ends the last one
    if (utterances)
        *utterances = cut.size();
    std::optional<Detection> best;
    for (const std::vector<qint16> &utterance : cut) {
        const std::optional<Detection> found = find(std::vector<std::int16_t>(utterance.begin(), utterance.end()), assistantName);
        if (found && (!best || found->margin > best->margin))
            best = found;
    }
    return best;
}

} // namespace devbridge
