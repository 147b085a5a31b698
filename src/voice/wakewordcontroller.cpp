#include "wakewordcontroller.h"

#include "statusline.h"

#include <QPointer>

namespace kelvo {

namespace {

bool streamSettingsDiffer(const Settings &a, const Settings &b)
{
    return a.wakeWord != b.wakeWord || a.apiKey != b.apiKey || a.bridgeUrl != b.bridgeUrl || a.baseUrl != b.baseUrl;
}

} // namespace

WakeWordController::WakeWordController(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services))
{
}

WakeWordController::~WakeWordController()
{
    ++m_generation; // a start still under way is stopped when it completes
    stopStream();
}

WakeWordController::StreamStarter WakeWordController::microphoneStarter(BlockSourceFactory openCapture)
{
    return [openCapture = std::move(openCapture)](Settings settings, WakeStream::Callbacks callbacks)
               -> QCoro::Task<Result<std::unique_ptr<WakeStreamHandle>>> {
        Result<std::unique_ptr<WakeStream>> started = WakeStream::start(settings, std::move(callbacks), openCapture);
        if (!started.ok())
            co_return started.error();
        co_return std::unique_ptr<WakeStreamHandle>(std::move(started).value());
    };
}

void WakeWordController::settingsChanged(const Settings &before, const Settings &after)
{
    if (streamSettingsDiffer(before, after))
        restart();
}

void WakeWordController::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    restart();
}

void WakeWordController::restart()
{
    const int generation = ++m_generation;
    stopStream();
    const Settings settings = m_services.settings ? m_services.settings() : Settings{};
    if (!settings.wakeWord || !m_connected || !m_services.startStream) {
        setStatus(QString());
        return;
    }
    startStream(generation, settings);
}

void WakeWordController::pause(bool paused)
{
    m_paused = paused;
    if (m_stream)
        m_stream->pause(paused);
}

QCoro::Task<> WakeWordController::startStream(int generation, Settings settings)
{
    const QPointer<WakeWordController> self(this);
    // Reports of a stream that has been forgotten (stopped for a newer one, or for the
    // switch going off) must not overwrite what the newer state says.
    auto current = [self, generation] { return self && self->m_generation == generation; };
    WakeStream::Callbacks callbacks;
    callbacks.onWake = [self, current](const QString &command) {
        if (current() && !self->m_paused && self->m_onWake)
            self->m_onWake(command);
    };
    callbacks.onStatus = [self, current](const QString &status) {
        if (current())
            self->setStatus(status);
    };
    callbacks.onLevel = [self, current](double level) {
        if (current() && self->m_services.onLevel)
            self->m_services.onLevel(level);
    };

    Result<std::unique_ptr<WakeStreamHandle>> started = co_await m_services.startStream(std::move(settings), std::move(callbacks));
    if (!current()) {
        // Overtaken by another change (or the controller went away) while starting.
        if (started.ok() && started.value())
            started.value()->stop();
        co_return;
    }
    if (!started.ok() || !started.value()) {
        const QString text = QStringLiteral("wake: ") + (started.ok() ? QStringLiteral("no stream") : started.message());
        setStatus(text);
        if (m_services.statusLine)
            m_services.statusLine->setStatusMessage(text);
        co_return;
    }
    m_stream = std::move(started).value();
    if (m_paused)
        m_stream->pause(true);
}

void WakeWordController::stopStream()
{
    if (std::unique_ptr<WakeStreamHandle> stream = std::move(m_stream))
        stream->stop();
}

void WakeWordController::setStatus(const QString &status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit wakeStatusChanged();
}

} // namespace kelvo
