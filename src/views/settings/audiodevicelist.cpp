/*
 * Reads the system's audio devices into two labelled lists and reports a new reading through
 * changed(). refresh() can be called directly; while following is on, a QMediaDevices object
 * triggers it whenever inputs or outputs change.
 */
#include "audiodevicelist.h"

#include <QAudioDevice>
#include <QMediaDevices>

namespace kelvo {

namespace {

QList<AudioDevice> listing(const QList<QAudioDevice> &devices, const QString &kind)
{
    QList<AudioDevice> listed;
    for (const QAudioDevice &device : devices)
        listed.append({QString::fromUtf8(device.id()), device.description()});
    return withFallbackLabels(std::move(listed), kind);
}

} // namespace

AudioDeviceList::AudioDeviceList(QObject *parent) : QObject(parent) {}

AudioDeviceList::~AudioDeviceList() = default;

void AudioDeviceList::refresh()
{
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    // One empty list is accepted: with no inputs but two outputs, the microphones are cleared and
    // the speakers replaced.
    if (inputs.isEmpty() && outputs.isEmpty())
        return;
    m_microphones = listing(inputs, QStringLiteral("Microphone"));
    m_speakers = listing(outputs, QStringLiteral("Speaker"));
    emit changed();
}

void AudioDeviceList::setFollowing(bool following)
{
    if (following == (m_devices != nullptr))
        return;
    if (!following) {
        // Deleting the object also drops its connections, and the null pointer marks following as
        // off for the check above.
        delete m_devices;
        m_devices = nullptr;
        return;
    }
    m_devices = new QMediaDevices(this);
    connect(m_devices, &QMediaDevices::audioInputsChanged, this, &AudioDeviceList::refresh);
    connect(m_devices, &QMediaDevices::audioOutputsChanged, this, &AudioDeviceList::refresh);
}

} // namespace kelvo
