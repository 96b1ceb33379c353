/*
 * A single writer thread drains a queue of output reports in order and runs the periodic tick
 * between writes. queue() and setTick() only change state under m_mutex and wake the thread. run()
 * takes either the due tick or the front job and releases the mutex during both, so callers never
 * wait on a write. A failed write marks its channel failed, and the failure handler is called once
 * per channel.
 */
#include "reportwriter.h"

#include "periodictimer.h"

#include <algorithm>
#include <cstdio>
#include <exception>

ReportWriter::ReportWriter(FailureHandler onFailure) : m_onFailure(std::move(onFailure))
{
    m_thread = std::thread([this] { run(); });
}

ReportWriter::~ReportWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // Clearing the queue under the lock drops the waiting reports unwritten. A write already
        // under way still finishes before join returns.
        m_jobs.clear();
    }
    m_wake.notify_all();
    m_thread.join();
}

void ReportWriter::queue(std::shared_ptr<HidWriteChannel> channel, QByteArray report,
                         bool repeatable)
{
    if (!channel || report.isEmpty())
        return;
    {
        std::lock_guard lock(m_mutex);
        // A repeatable report is dropped if one for the same channel still waits. A report already
        // taken for writing has left m_jobs and does not count.
        if (repeatable && std::any_of(m_jobs.begin(), m_jobs.end(), [&](const Job &job) {
                return job.repeatable && job.channel == channel;
            }))
            return;
        m_jobs.push_back({std::move(channel), std::move(report), repeatable});
    }
    m_wake.notify_one();
}

int ReportWriter::pending() const
{
    std::lock_guard lock(m_mutex);
    // m_writing is 1 from when a job is popped until its write ends, so a report being written
    // still counts.
    return int(m_jobs.size()) + m_writing;
}

void ReportWriter::setTick(double intervalSeconds, Tick tick)
{
    {
        std::unique_lock lock(m_mutex);
        m_tick = tick ? std::make_shared<const Tick>(std::move(tick)) : nullptr;
        m_tickSleep = PeriodicTimer::sleepFor(intervalSeconds);
        m_nextTick = std::chrono::steady_clock::now() + m_tickSleep;
        // The old tick is not called again once this returns.
        m_tickDone.wait(lock, [this] { return !m_ticking; });
    }
    m_wake.notify_one();
}

void ReportWriter::runTick(std::unique_lock<std::mutex> &lock)
{
    // This copy of the shared pointer keeps the tick alive while it runs unlocked, even if setTick
    // replaces m_tick meanwhile.
    const std::shared_ptr<const Tick> tick = m_tick;
    m_ticking = true;
    lock.unlock();
    try {
        (*tick)();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "poll tick failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "poll tick failed\n");
    }
    // If setTick ran during the tick, it already set m_nextTick for the new tick. So only an
    // unreplaced tick schedules its next run, counted from its end.
    lock.lock();
    m_ticking = false;
    if (m_tick == tick) // not replaced meanwhile
        m_nextTick = std::chrono::steady_clock::now() + m_tickSleep;
    m_tickDone.notify_all();
}

void ReportWriter::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            for (;;) {
                if (m_stop)
                    return;
                // A due tick runs before any waiting job. With no job waiting, the wait ends at
                // the tick's due time or when a report is queued.
                if (m_tick && std::chrono::steady_clock::now() >= m_nextTick) {
                    runTick(lock);
                    continue;
                }
                if (!m_jobs.empty())
                    break;
                if (m_tick)
                    m_wake.wait_until(lock, m_nextTick);
                else
                    m_wake.wait(lock);
            }
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_writing = 1;
        }
        HidWriteChannel &channel = *job.channel;
        if (!channel.released && !channel.failed) {
            const auto *data = reinterpret_cast<const std::uint8_t *>(job.report.constData());
            const int written = channel.handle->write(data, std::size_t(job.report.size()));
            // Only the first short write on a channel calls the handler, because exchange returns
            // true for every later one.
            if (written != job.report.size() && !channel.failed.exchange(true) && m_onFailure)
                m_onFailure(job.channel);
        }
        job = {}; // a released device's handle closes here, after its last write
        std::lock_guard lock(m_mutex);
        m_writing = 0;
    }
}
