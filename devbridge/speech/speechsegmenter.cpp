/*
 * Splits a stream of PCM into utterances with two states: in quiet, frames feed the noise floor
 * and a short lead buffer; in speech, frames are collected until enough quiet or the length cap
 * ends the utterance. push() cuts the bytes into frames and pushFrame() carries the state across
 * calls, so blocks may have any size but must arrive in stream order.
 */
#include "speechsegmenter.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace devbridge {

namespace {
// A frame counts as speech above both a fixed level (about −40 dBFS, so that digital
// silence and a quiet room never do) and three times the noise floor.
constexpr double minSpeechRms = 330;
constexpr double noiseFactor = 3;
} // namespace

QList<std::vector<qint16>> SpeechSegmenter::push(const QByteArray &pcm)
{
    QList<std::vector<qint16>> done;
    m_pending += pcm;
    const qsizetype frameBytes = frameSamples * 2;
    qsizetype offset = 0;
    qint16 frame[frameSamples];
    for (; offset + frameBytes <= m_pending.size(); offset += frameBytes) {
        for (int i = 0; i < frameSamples; ++i)
            frame[i] = qFromLittleEndian<qint16>(m_pending.constData() + offset + 2 * i);
        pushFrame(frame, done);
    }
    m_pending.remove(0, offset);
    return done;
}

bool SpeechSegmenter::isSpeech(double rms) const
{
    // A floor of 100 gives 300, so the fixed 330 decides; a floor of 200 raises the threshold to
    // 600.
    return rms > std::max(minSpeechRms, noiseFactor * m_noiseFloor);
}

void SpeechSegmenter::pushFrame(const qint16 *frame, QList<std::vector<qint16>> &done)
{
    double sum = 0;
    for (int i = 0; i < frameSamples; ++i)
        sum += double(frame[i]) * frame[i];
    const double rms = std::sqrt(sum / frameSamples);
    const bool speech = isSpeech(rms);

    if (!m_inSpeech) {
        if (!speech) {
            // Only quiet frames outside an utterance move the floor, so speech cannot raise its
            // own threshold. A frame of RMS 200 takes a floor of 100 to 105.
            m_noiseFloor = 0.95 * m_noiseFloor + 0.05 * rms;
            m_lead.insert(m_lead.end(), frame, frame + frameSamples);
            const size_t keep = size_t(leadFrames) * frameSamples;
            if (m_lead.size() > keep)
                m_lead.erase(m_lead.begin(), m_lead.end() - std::ptrdiff_t(keep));
            return;
        }
        m_inSpeech = true;
        // The lead goes in first, so a soft onset below the threshold is kept.
        m_utterance = std::exchange(m_lead, {});
        m_quietFrames = 0;
        m_speechFrames = 0;
    }

    m_utterance.insert(m_utterance.end(), frame, frame + frameSamples);
    if (speech) {
        ++m_speechFrames;
        m_quietFrames = 0;
    } else {
        ++m_quietFrames;
    }
    const bool ended = m_quietFrames >= endQuietFrames;
    // The lead counts towards this cap too.
    const bool tooLong = m_utterance.size() >= size_t(maxFrames) * frameSamples;
    if (!ended && !tooLong)
        return;
    if (m_speechFrames >= minSpeechFrames)
        done.append(std::exchange(m_utterance, {}));
    m_utterance.clear();
    m_inSpeech = false;
}

} // namespace devbridge
