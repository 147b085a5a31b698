#include "microphone.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QtEndian> // qFromUnaligned: the format is Int16 in the machine's own byte order

namespace kelvo {

namespace {

QString describe(QAudio::Error error)
{
    switch (error) {
    case QAudio::OpenError:
        return QStringLiteral("the microphone could not be opened");
    case QAudio::IOError:
        return QStringLiteral("the microphone stopped delivering audio");
    case QAudio::UnderrunError:
        return QStringLiteral("the microphone fell behind");
    case QAudio::FatalError:
        return QStringLiteral("the microphone failed");
    case QAudio::NoError:
        break;
    }
    return QString();
}

} // namespace

Microphone::Microphone(QObject *parent) : QObject(parent) {}

Microphone::~Microphone()
{
    if (m_source) {
        m_source->disconnect(this);
        m_source->stop();
    }
}

Result<> Microphone::open(const QString &deviceId, int sampleRate)
{
    close();
    QAudioDevice device;
    if (deviceId.isEmpty()) {
        // The list entry's isDefault() is unreliable with PulseAudio; this is not.
        device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return Result<>::failure(QStringLiteral("no microphone found"));
    } else {
        const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
        const auto it = std::find_if(inputs.begin(), inputs.end(),
                                     [&](const QAudioDevice &d) { return QString::fromUtf8(d.id()) == deviceId; });
        if (it == inputs.end())
            return Result<>::failure(QStringLiteral("the selected microphone (%1) is not available").arg(deviceId));
        device = *it;
    }

    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format))
        return Result<>::failure(QStringLiteral("%1 cannot record mono audio at %2 Hz").arg(device.description()).arg(sampleRate));

    auto source = std::make_unique<QAudioSource>(device, format);
    QIODevice *input = source->start();
    if (!input || source->error() != QAudio::NoError) {
        const QString why = describe(source->error());
        source->stop();
        return Result<>::failure(why.isEmpty() ? QStringLiteral("the microphone could not be opened") : why);
    }
    m_source = std::move(source);
    m_input = input;
    m_sampleRate = sampleRate;
    m_partial.clear();
    connect(m_input, &QIODevice::readyRead, this, &Microphone::readAvailable);
    connect(m_source.get(), &QAudioSource::stateChanged, this, &Microphone::onStateChanged);
    return {};
}

void Microphone::close()
{
    if (!m_source)
        return;
    readAvailable();
    m_source->disconnect(this);
    if (m_input)
        m_input->disconnect(this);
    m_source->stop();
    m_source.reset();
    m_input = nullptr;
    m_partial.clear();
}

void Microphone::readAvailable()
{
    if (!m_input)
        return;
    QByteArray bytes = m_partial + m_input->readAll();
    const qsizetype whole = bytes.size() / 2 * 2;
    m_partial = bytes.mid(whole);
    if (whole == 0)
        return;
    QList<float> samples(whole / 2);
    const char *data = bytes.constData();
    for (qsizetype i = 0; i < samples.size(); ++i)
        samples[i] = float(qFromUnaligned<qint16>(data + 2 * i)) / 32768.0f;
    emit samplesReady(samples);
}

void Microphone::onStateChanged()
{
    if (!m_source || m_source->state() != QAudio::StoppedState || m_source->error() == QAudio::NoError)
        return;
    const QString why = describe(m_source->error());
    close();
    emit failed(why);
}

} // namespace kelvo
