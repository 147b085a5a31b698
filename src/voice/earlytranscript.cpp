#include "earlytranscript.h"

#include "latch.h"

namespace kelvo {

// Shared by the running request and whoever waits for its text, so either may go first.
struct EarlyTranscript::Pending {
    Latch answered;
    QString text;
};

namespace {

QCoro::Task<> transcribeInto(std::shared_ptr<Latch> keepAlive, QString *text, Transcriber transcribe,
                             QByteArray audio, QString mediaType)
{
    const Result<QString> result = co_await transcribe(std::move(audio), std::move(mediaType));
    if (result.ok())
        *text = result.value();
    keepAlive->open();
}

} // namespace

EarlyTranscript::EarlyTranscript(int chunks, std::shared_ptr<Pending> pending)
    : m_chunks(chunks), m_pending(std::move(pending))
{
}

std::shared_ptr<EarlyTranscript> EarlyTranscript::start(int chunks, const Transcriber &transcribe,
                                                 QByteArray audio, QString mediaType)
{
    auto pending = std::make_shared<Pending>();
    // The aliasing pointers keep the whole Pending alive through the request.
    transcribeInto(std::shared_ptr<Latch>(pending, &pending->answered), &pending->text, transcribe,
                   std::move(audio), std::move(mediaType));
    return std::shared_ptr<EarlyTranscript>(new EarlyTranscript(chunks, std::move(pending)));
}

QCoro::Task<QString> EarlyTranscript::text()
{
    const std::shared_ptr<Pending> pending = m_pending; // this record may be replaced meanwhile
    co_await pending->answered.wait();
    co_return pending->text;
}

} // namespace kelvo
