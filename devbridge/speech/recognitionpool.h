#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace devbridge {

class SpeechRecognizer;

/// Runs recognitions on worker threads, each with a recognizer of its own (a decoder is
/// not shared between threads). The client asks again and again while one recording goes
/// on, each time for a longer stretch of it: the request that waited least is taken first,
/// so the newest question about a recording never waits behind the older ones, which are
/// still answered afterwards. The workers start, and load their models, at the first job.
class RecognitionPool {
public:
    /// Runs on a worker; recognizer is null when makeRecognizer made none.
    using Work = std::function<void(SpeechRecognizer *recognizer)>;
    using RecognizerFactory = std::function<std::unique_ptr<SpeechRecognizer>()>;

    explicit RecognitionPool(int workers, RecognizerFactory makeRecognizer);
    /// Waits for the jobs that are running; the ones still waiting are dropped.
    ~RecognitionPool();

    /// Queues work; done then runs on the thread that made the pool, unless the pool is
    /// gone by then.
    void submit(Work work, std::function<void()> done);

    /// One worker per core, at least two, so that two requests never wait for each other.
    [[nodiscard]] static int defaultWorkers();

private:
    struct Job {
        Work work;
        std::function<void()> done;
    };
    void run();

    const int m_workerCount;
    RecognizerFactory m_makeRecognizer;
    QObject m_home; // lives on the thread that made the pool; done() is posted to it
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs; // oldest first
    bool m_stopping = false;
    std::vector<std::thread> m_workers;
};

} // namespace devbridge
