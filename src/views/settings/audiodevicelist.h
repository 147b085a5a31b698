#pragma once

#include "deviceoptions.h"

#include <QObject>

class QMediaDevices;

namespace kelvo {

/// The audio inputs and outputs of the last listing, labelled for the drop-downs. While it
/// follows the system, devices that come and go update the lists at once.
class AudioDeviceList : public QObject {
    Q_OBJECT

public:
    explicit AudioDeviceList(QObject *parent = nullptr);
    ~AudioDeviceList() override;

    [[nodiscard]] const QList<AudioDevice> &microphones() const { return m_microphones; }
    [[nodiscard]] const QList<AudioDevice> &speakers() const { return m_speakers; }

    /// Lists the devices now. Without a sound server the lists come back empty; the
    /// previous ones stay then, since an empty listing says nothing about the devices.
    void refresh();
    /// Starts or stops following the system's device changes.
    void setFollowing(bool following);

signals:
    void changed();

private:
    QMediaDevices *m_devices = nullptr;
    QList<AudioDevice> m_microphones;
    QList<AudioDevice> m_speakers;
};

} // namespace kelvo
