// What a client sends on the development Bridge's wake-word socket: the first message
// (its key, as JSON text) and then binary audio, cut into messages of any size. The
// first byte picks the piece sizes' seed length; the next line is the key message.

#include "fuzzinput.h"
#include "speechsegmenter.h"
#include "wakesocket.h"

#include <cstdlib>

using namespace devbridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvo::fuzz::FuzzInput input(data, size);
    const QByteArrayView seed = input.take(input.byte() % 16);
    const QString first = QString::fromUtf8(input.line());
    (void)wakeKeyFromMessage(first);

    const QByteArrayView audio = input.rest();
    SpeechSegmenter segmenter;
    qsizetype samples = 0;
    for (const QByteArrayView piece : kelvo::fuzz::chunked(audio, seed)) {
        for (const std::vector<qint16> &utterance : segmenter.push(piece.toByteArray())) {
            const qsizetype longest = qsizetype(SpeechSegmenter::leadFrames + SpeechSegmenter::maxFrames
                                                + SpeechSegmenter::endQuietFrames)
                * SpeechSegmenter::frameSamples;
            if (utterance.empty() || qsizetype(utterance.size()) > longest)
                std::abort();
            samples += qsizetype(utterance.size());
        }
    }
    (void)samples;
    return 0;
}
