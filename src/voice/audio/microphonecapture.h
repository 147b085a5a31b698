#pragma once

#include "capture.h"
#include "levelwindow.h"
#include "microphone.h"

#include <QTimer>

#include <memory>

namespace kelvo {

class WebmOpusEncoder;

/// Records a microphone as Opus in WebM, one chunk every 250 ms.
class MicrophoneCapture : public Capture {
    Q_OBJECT
public:
    static constexpr int chunkMs = 250;

    explicit MicrophoneCapture(QString micId, QObject *parent = nullptr);
    ~MicrophoneCapture() override;

    Result<> start() override;
    void stop() override;
    [[nodiscard]] double level() const override { return m_level.rms(); }
    [[nodiscard]] QString mediaType() const override;

    /// Whether any sound has arrived yet (the first bytes come some time after start).
    [[nodiscard]] bool heardAnything() const { return m_heardAnything; }

    /// The factory the application uses.
    static CaptureFactory factory();

private:
    void onSamples(const QList<float> &samples);
    void emitChunk(QByteArray chunk);

    QString m_micId;
    Microphone m_microphone;
    LevelWindow m_level;
    std::shared_ptr<WebmOpusEncoder> m_encoder;
    QTimer m_chunkTimer;
    bool m_running = false;
    bool m_heardAnything = false;
};

} // namespace kelvo
