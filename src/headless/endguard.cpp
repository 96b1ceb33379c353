/*
 * Ends the process at a deadline from one detached thread. endWithin() lowers the shared deadline
 * under the mutex, starts the thread on its first call and wakes it; the thread sleeps until the
 * deadline has passed and then calls endNow(), which exits with the atomic status.
 */
#include "endguard.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace
{

// Never destroyed: the guard's thread may still wait on it while the
// process ends normally.
struct Guard {
    std::mutex mutex;
    std::condition_variable changed;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    bool started = false;
    std::atomic<int> status{0};
};

Guard &guard()
{
    static Guard *const instance = new Guard;
    return *instance;
}

void wait()
{
    Guard &g = guard();
    std::unique_lock lock(g.mutex);
    // Loops because wait_until may wake spuriously or be woken by an earlier deadline; each pass
    // waits for the deadline as it stands then.
    while (std::chrono::steady_clock::now() < g.deadline)
        g.changed.wait_until(lock, g.deadline);
    lock.unlock();
    EndGuard::endNow();
}

} // namespace

namespace EndGuard
{

void endWithin(std::chrono::milliseconds deadline)
{
    Guard &g = guard();
    {
        std::lock_guard lock(g.mutex);
        g.deadline = std::min(g.deadline, std::chrono::steady_clock::now() + deadline);
        if (!g.started) {
            g.started = true;
            std::thread(wait).detach();
        }
    }
    g.changed.notify_all();
}

void setStatus(int status)
{
    guard().status = status;
}

void endNow()
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(guard().status.load());
}

} // namespace EndGuard
