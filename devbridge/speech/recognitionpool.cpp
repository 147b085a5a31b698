/*
 * Runs recognition jobs on worker threads and hands the callback of a finished job to the thread
 * m_home lives in. submit starts the workers on first use and queues the job; run takes jobs in a
 * loop until the destructor sets m_stopping. m_mutex guards the queue and that flag, and m_wake
 * signals changes to either.
 */
#include "recognitionpool.h"

#include "speechrecognizer.h"

#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace devbridge {

RecognitionPool::RecognitionPool(int workers, RecognizerFactory makeRecognizer)
    : m_workerCount(std::max(1, workers)), m_makeRecognizer(std::move(makeRecognizer))
{
}

RecognitionPool::~RecognitionPool()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
        // Jobs still queued are discarded without their callbacks, while a job already running is
        // waited for by join.
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread &worker : m_workers)
        worker.join();
}

int RecognitionPool::defaultWorkers()
{
    return std::max(2, QThread::idealThreadCount());
}

void RecognitionPool::submit(Work work, std::function<void()> done)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_workers.empty()) {
            for (int i = 0; i < m_workerCount; ++i)
                m_workers.emplace_back([this] { run(); });
        }
        m_jobs.push_back(Job{std::move(work), std::move(done)});
    }
    m_wake.notify_one();
}

void RecognitionPool::run()
{
    // Each worker builds its own recognizer outside the lock, so factory calls can overlap.
    const std::unique_ptr<SpeechRecognizer> recognizer = m_makeRecognizer ? m_makeRecognizer() : nullptr;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_jobs.back()); // the newest first
            m_jobs.pop_back();
        }
        job.work(recognizer.get());
        // Queued to m_home: dropped if the pool is destroyed before it is delivered.
        QMetaObject::invokeMethod(&m_home, std::move(job.done), Qt::QueuedConnection);
    }
}

} // namespace devbridge
