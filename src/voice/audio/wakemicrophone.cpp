/*
 * Joins the capture device to the echo-cancelling pipeline and offers the result as a block
 * source. Device samples enter the pipeline with their arrival time, finished blocks leave as
 * blockReady and device errors as failed. An open that fails returns an error and no source.
 */
#include "wakemicrophone.h"

#include "echocanceller.h"
#include "monotonicclock.h"
#include "wakeaudiopipeline.h"

namespace kelvo {

namespace {
// Rates the echo canceller runs at natively, best first.
constexpr int captureRates[] = {48000, 32000, 16000};
} // namespace

WakeMicrophone::~WakeMicrophone()
{
    // Cut first, so that nothing signalled during the close reaches a half-destroyed object;
    // m_pipeline, declared last, is destroyed before m_microphone.
    m_microphone.disconnect(this);
    m_microphone.close();
}

Result<std::unique_ptr<BlockSource>> WakeMicrophone::open(const QString &micId, std::shared_ptr<const PlayedAudio> played)
{
    std::unique_ptr<WakeMicrophone> source(new WakeMicrophone);
    Result<> opened = Result<>::failure(QStringLiteral("the microphone could not be opened"));
    int rate = 0;
    // The first rate that opens wins; if none does, the error returned is the last attempt's.
    for (const int candidate : captureRates) {
        opened = source->m_microphone.open(micId, candidate);
        if (opened.ok()) {
            rate = candidate;
            break;
        }
    }
    if (!opened.ok())
        return opened.error();

    Result<std::unique_ptr<EchoCanceller>> canceller = EchoCanceller::create(rate);
    if (!canceller.ok()) {
        source->m_microphone.close();
        return canceller.error();
    }
    // The lambdas keep this raw address: it stays valid when the unique_ptr is moved into the
    // result.
    WakeMicrophone *self = source.get();
    source->m_pipeline = std::make_unique<WakeAudioPipeline>(
        std::move(canceller).value(), rate, std::move(played),
        [self](const QList<float> &block) { emit self->blockReady(block); });
    connect(&source->m_microphone, &Microphone::samplesReady, source.get(),
            [self](const QList<float> &samples) { self->m_pipeline->push(samples, monotonicMs()); });
    connect(&source->m_microphone, &Microphone::failed, source.get(),
            [self](const QString &message) { emit self->failed(message); });
    return std::unique_ptr<BlockSource>(std::move(source));
}

BlockSourceFactory WakeMicrophone::factory(std::shared_ptr<const PlayedAudio> played)
{
    return [played = std::move(played)](const QString &micId) { return open(micId, played); };
}

int WakeMicrophone::sampleRate() const
{
    return m_pipeline ? m_pipeline->sampleRate() : 0;
}

} // namespace kelvo
