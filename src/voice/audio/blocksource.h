#pragma once

#include "result.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace kelvo {

/// A running capture that delivers blocks of 4096 samples of one channel at a fixed
/// rate. Destroying it releases the microphone.
class BlockSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual int sampleRate() const = 0;

signals:
    /// 4096 samples in −1…1.
    void blockReady(const QList<float> &block);
    /// The device gave up (unplugged, sound server gone); no block follows.
    void failed(const QString &message);
};

/// Opens the capture for a microphone id (empty: the system default).
using BlockSourceFactory = std::function<Result<std::unique_ptr<BlockSource>>(const QString &micId)>;

} // namespace kelvo
