#pragma once

#include "result.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

QT_BEGIN_NAMESPACE
class QAudioSource;
class QIODevice;
QT_END_NAMESPACE

namespace kelvo {

/// One open microphone delivering mono float samples at a fixed rate (Qt Multimedia).
class Microphone : public QObject {
    Q_OBJECT
public:
    explicit Microphone(QObject *parent = nullptr);
    ~Microphone() override;

    /// Opens the input whose id is deviceId exactly, or the system default when it is
    /// empty, and starts capturing. Fails with a message a person can act on.
    Result<> open(const QString &deviceId, int sampleRate);
    /// Delivers what the device still holds, then releases it. Safe to call twice.
    void close();

    [[nodiscard]] bool isOpen() const { return m_input != nullptr; }
    [[nodiscard]] int sampleRate() const { return m_sampleRate; }

signals:
    /// Samples in −1…1, in the order they were heard.
    void samplesReady(const QList<float> &samples);
    /// The device stopped on its own (unplugged, server gone); the microphone is closed.
    void failed(const QString &message);

private:
    void readAvailable();
    void onStateChanged();

    std::unique_ptr<QAudioSource> m_source;
    QIODevice *m_input = nullptr;
    int m_sampleRate = 0;
    QByteArray m_partial; // an odd byte left over between reads
};

} // namespace kelvo
