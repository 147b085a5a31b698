/*
 * Turns live microphone samples into encoded WebM chunks. Samples from the Microphone feed the
 * level window and the encoder, and a timer drains the encoder every chunkMs; stop() flushes the
 * remainder as a last chunk before it reports the end. m_running gates the sample path, so samples
 * arriving outside a run are dropped.
 */
#include "microphonecapture.h"

#include "webmopusencoder.h"

namespace kelvo {

MicrophoneCapture::MicrophoneCapture(QString micId, QObject *parent) : Capture(parent), m_micId(std::move(micId))
{
    m_chunkTimer.setInterval(chunkMs);
    connect(&m_chunkTimer, &QTimer::timeout, this, [this] {
        if (m_encoder)
            emitChunk(m_encoder->takeChunk());
    });
    connect(&m_microphone, &Microphone::samplesReady, this, &MicrophoneCapture::onSamples);
    connect(&m_microphone, &Microphone::failed, this, [this](const QString &message) {
        m_running = false;
        m_chunkTimer.stop();
        emit failed(message);
    });
}

MicrophoneCapture::~MicrophoneCapture() = default;

QString MicrophoneCapture::mediaType() const
{
    return QString::fromLatin1(WebmOpusEncoder::mediaType);
}

Result<> MicrophoneCapture::start()
{
    if (m_running)
        return {};
    auto encoder = WebmOpusEncoder::create();
    if (!encoder.ok())
        return encoder.error();
    // Opening the device comes after creating the encoder, so an encoder that cannot be made
    // returns its error with the microphone still untouched.
    const Result<> opened = m_microphone.open(m_micId, WebmOpusEncoder::sampleRate);
    if (!opened.ok())
        return opened;
    m_encoder = std::move(encoder).value();
    m_level.clear();
    m_running = true;
    m_chunkTimer.start();
    return {};
}

void MicrophoneCapture::stop()
{
    if (!m_running)
        return;
    m_chunkTimer.stop();
    // m_running has to stay true across this call: the tail comes in through onSamples(), which
    // would otherwise drop it, and finish() must follow so that the tail is encoded.
    m_microphone.close(); // delivers what the device still held
    m_running = false;
    emitChunk(m_encoder->finish());
    emit stopped();
}

void MicrophoneCapture::onSamples(const QList<float> &samples)
{
    if (!m_running || samples.isEmpty())
        return;
    m_heardAnything = true;
    m_level.push(samples.constData(), samples.size());
    m_encoder->write(samples.constData(), samples.size());
}

void MicrophoneCapture::emitChunk(QByteArray chunk)
{
    if (!chunk.isEmpty()) // a stretch before the first sound arrives yields nothing
        emit chunkReady(chunk);
}

CaptureFactory MicrophoneCapture::factory()
{
    return [](const QString &micId) -> std::unique_ptr<Capture> { return std::make_unique<MicrophoneCapture>(micId); };
}

} // namespace kelvo
