#pragma once

#include "capture.h"
#include "capturerules.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kelvo {

/// Records hands-free until the user has finished speaking: silence after speech, nobody
/// speaking within six seconds, or the time limit. Transcribes ahead during pauses.
class EndpointRecorder {
public:
    struct Options {
        QString micId;                     ///< empty: the system default
        int maxMs = 20000;                 ///< the capture ends at this age whatever is heard
        int silenceMs = 2000;              ///< quiet after speech that ends the capture
        std::function<void(double)> onLevel; ///< every level measured
        Transcriber transcribe;            ///< without it there is no speculation
        std::function<void()> onEndpoint;  ///< once, before the recorder is stopped
    };

    struct Recording {
        QByteArray blob;              ///< the whole recording
        QString mediaType;
        std::optional<QString> text;  ///< a usable, non-empty speculative transcript
    };

    static constexpr int tickMs = 50;

    /// clock: ms of one monotonic clock; monotonicMs() when empty.
    explicit EndpointRecorder(CaptureFactory makeCapture, std::function<double()> clock = {});

    /// Fails with the message of a microphone or recorder failure.
    [[nodiscard]] QCoro::Task<Result<Recording>> record(Options options) const;

private:
    CaptureFactory m_makeCapture;
    std::function<double()> m_clock;
};

} // namespace kelvo
