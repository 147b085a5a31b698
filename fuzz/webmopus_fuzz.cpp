// The development Bridge's reader of recorded speech: a WebM file with an Opus track,
// decoded at one of the rates the recogniser asks for (chosen by the first byte).

#include "fuzzinput.h"
#include "webmopusreader.h"

#include <cstdlib>

using namespace devbridge;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvo::fuzz::FuzzInput input(data, size);
    static constexpr int rates[] = {8000, 12000, 16000, 24000, 48000};
    const int rate = rates[input.byte() % 5];
    const QByteArray webm = input.rest().toByteArray();
    const DecodedAudio audio = decodeWebmOpus(webm, rate);
    if (audio.ok() && audio.sampleRate != rate)
        std::abort();
    // Opus never gives more than 120 ms per packet.
    if (audio.packets >= 0 && qsizetype(audio.samples.size()) > qsizetype(audio.packets + 1) * rate * 12 / 100)
        std::abort();
    return 0;
}
