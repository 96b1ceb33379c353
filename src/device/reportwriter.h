#pragma once

#include "hiddevice.h"

#include <QByteArray>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Every output report goes out through here, on a thread of its own, in the
// order queued. Callers only queue, so a write that stalls on the USB
// endpoint delays the writes after it and nothing else. A periodic tick
// (the poll) runs on the same thread: the writer sleeps until the tick is
// due or a report is queued, so a poll costs one wake-up, not two.
class ReportWriter
{
public:
    // Writer thread: a write on this channel failed. Called once per channel;
    // later writes on it are dropped.
    using FailureHandler = std::function<void(const std::shared_ptr<HidWriteChannel> &channel)>;

    explicit ReportWriter(FailureHandler onFailure);
    ~ReportWriter(); // drops what still waits, then waits for a write under way

    ReportWriter(const ReportWriter &) = delete;
    ReportWriter &operator=(const ReportWriter &) = delete;

    // Any thread. A `repeatable` report (the poll) is not queued again while
    // one for the same channel still waits: a stall must not pile them up.
    void queue(std::shared_ptr<HidWriteChannel> channel, QByteArray report,
               bool repeatable = false);

    // Any thread: reports queued or being written.
    int pending() const;

    // Any thread but the writer's own: `tick` runs on the writer thread
    // every interval (rounded to whole milliseconds as PeriodicTimer does:
    // 0.0125 s sleeps 12 ms), the sleep counted from the end of the tick
    // before; the first one interval after this call. It may queue
    // reports, which go out after those already waiting. An empty `tick`
    // stops it; the call returns once a tick under way has finished, never
    // waiting for a write.
    using Tick = std::function<void()>;
    void setTick(double intervalSeconds, Tick tick);

private:
    struct Job {
        std::shared_ptr<HidWriteChannel> channel;
        QByteArray report;
        bool repeatable;
    };

    void run(); // writer thread
    // Writer thread, with m_mutex held by `lock`; released during the tick.
    void runTick(std::unique_lock<std::mutex> &lock);

    FailureHandler m_onFailure;
    mutable std::mutex m_mutex; // guards the members below; never held during a write or tick
    std::condition_variable m_wake;
    std::condition_variable m_tickDone;
    std::deque<Job> m_jobs;
    bool m_stop = false;
    int m_writing = 0;
    std::shared_ptr<const Tick> m_tick;
    std::chrono::milliseconds m_tickSleep{0};
    std::chrono::steady_clock::time_point m_nextTick;
    bool m_ticking = false;
    std::thread m_thread;
};
