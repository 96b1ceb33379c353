#pragma once

#include "reviewreader.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class SampleStore;

// One read of a review file on a worker thread of its own. While it runs
// the worker owns the reader and the store it fills, and nothing else
// touches them; the GUI thread gets both back whole once the thread is
// joined (a std::thread, so that the join is a synchronisation point the
// thread sanitizer sees too). Progress crosses as values under the lock;
// the queued call that wakes the GUI thread names a slot and carries no
// data. The destructor cancels a read under way and joins its thread, so
// the worker never outlives what it reports to. GUI thread only.
class ReviewLoad : public QObject
{
    Q_OBJECT
public:
    explicit ReviewLoad(QObject *parent = nullptr);
    ~ReviewLoad() override;

    ReviewLoad(const ReviewLoad &) = delete;
    ReviewLoad &operator=(const ReviewLoad &) = delete;

    // Reads what `reader` has not read yet into a store of its own. Not
    // while a read runs.
    void start(std::unique_ptr<ReviewReader> reader);
    // From start() until finished() has been emitted.
    bool isRunning() const { return m_thread.joinable(); }
    // The read stops after the chunk under way; finished() follows.
    void cancel();
    // Bytes of this read done and to do, as the worker last reported them.
    std::pair<qint64, qint64> progress() const;

    struct Result {
        std::unique_ptr<ReviewReader> reader;
        std::unique_ptr<SampleStore> samples; // the samples this read found
        ReviewReader::Outcome outcome = ReviewReader::Outcome::Failed;
    };
    // What the ended read owned; once, after finished().
    Result take();

signals:
    void progressed();
    // The worker has ended and its thread is joined: take() the result.
    void finished();

private slots:
    void wake(); // posted by the worker

private:
    void run(Result *job); // worker thread
    void post();           // worker thread, m_mutex not held

    std::atomic<bool> m_cancel{false};
    mutable std::mutex m_mutex; // guards the four below
    qint64 m_done = 0;
    qint64 m_total = 0;
    bool m_ended = false;
    bool m_posted = false; // a wake is queued and has not yet run
    // What m_job holds is the worker's from start() to the join, then the
    // GUI thread's.
    std::unique_ptr<Result> m_job;
    std::thread m_thread;
};
