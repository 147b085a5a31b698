/*
 * Builds the application description on a helper pthread whose stack size the caller picks, then
 * runs the application on the calling thread. A DescriptionJob on the caller's stack carries the
 * builder in and the result or error text out.
 */
#include "startup.h"

#include <pthread.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace kelvo {

namespace {

struct DescriptionJob {
    // Borrowed, not owned: it stays valid because startApplication joins the thread before
    // returning.
    const std::function<AppDescription()> *describe;
    std::optional<AppDescription> result;
    std::string error;
};

void *buildDescription(void *arg)
{
    pthread_setname_np(pthread_self(), "app-context");
    auto *job = static_cast<DescriptionJob *>(arg);
    // An exception escaping a thread's entry function would terminate the process, so it becomes
    // text that the caller reports.
    try {
        job->result = (*job->describe)();
    } catch (const std::exception &e) {
        job->error = e.what();
    } catch (...) {
        job->error = "unknown error";
    }
    return nullptr;
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return kStartupFailureStatus;
}

} // namespace

int startApplication(const std::function<AppDescription()> &describe,
                     const std::function<int(const AppDescription &)> &run, std::size_t stackBytes)
{
    DescriptionJob job{&describe, std::nullopt, {}};

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0
        && pthread_create(&thread, &attributes, &buildDescription, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
        return fail("unable to create thread with 8MiB stack");
    // After the join nothing else touches the job, so it is read without a lock.
    pthread_join(thread, nullptr);

    if (!job.result)
        return fail("the generated application context failed during creation: " + job.error);

    try {
        return run(*job.result);
    } catch (const std::exception &e) {
        return fail(std::string("error while running the application: ") + e.what());
    }
}

} // namespace kelvo
