#pragma once

#include "result.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace kelvo {

/// Turns one recording (bytes of the given media type) into text: the Bridge's `transcribe`.
using Transcriber = std::function<QCoro::Task<Result<QString>>(QByteArray audio, QString mediaType)>;

/// A microphone recording: compressed audio delivered in chunks while it runs, plus the
/// live level of the latest samples. The first chunk carries the container header, and
/// the first n chunks joined in order always form a complete recording.
class Capture : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    /// Opens the microphone and starts recording; fails with a message a person can act on.
    virtual Result<> start() = 0;
    /// Ends the recording: the last chunk (if any) is delivered, then stopped().
    virtual void stop() = 0;
    /// The loudness (RMS) of the latest samples heard.
    [[nodiscard]] virtual double level() const = 0;
    [[nodiscard]] virtual QString mediaType() const = 0;

signals:
    /// Never empty.
    void chunkReady(const QByteArray &chunk);
    /// After stop(), once the last chunk is out.
    void stopped();
    /// The microphone gave up while recording; no chunk or stopped() follows.
    void failed(const QString &message);
};

/// Makes the capture for a microphone id (empty: the system default).
using CaptureFactory = std::function<std::unique_ptr<Capture>(const QString &micId)>;

} // namespace kelvo
