#include "reviewload.h"

#include "samplestore.h"
#include "storesink.h"

ReviewLoad::ReviewLoad(QObject *parent) : QObject(parent) {}

ReviewLoad::~ReviewLoad()
{
    if (m_thread.joinable()) {
        m_cancel = true;
        m_thread.join(); // a chunk or two: the reader looks at the flag between chunks
    }
}

void ReviewLoad::start(std::unique_ptr<ReviewReader> reader)
{
    if (m_thread.joinable() || !reader)
        return;
    m_cancel = false;
    {
        std::lock_guard lock(m_mutex);
        m_done = 0;
        m_total = 0;
        m_ended = false;
        m_posted = false;
    }
    m_job = std::make_unique<Result>();
    m_job->reader = std::move(reader);
    m_job->samples = std::make_unique<SampleStore>();
    m_thread = std::thread([this, job = m_job.get()] { run(job); });
}

void ReviewLoad::cancel()
{
    m_cancel = true;
}

std::pair<qint64, qint64> ReviewLoad::progress() const
{
    std::lock_guard lock(m_mutex);
    return {m_done, m_total};
}

ReviewLoad::Result ReviewLoad::take()
{
    if (m_thread.joinable() || !m_job)
        return {};
    Result result = std::move(*m_job);
    m_job.reset();
    return result;
}

void ReviewLoad::run(Result *job)
{
    StoreSink sink(*job->samples);
    job->outcome = job->reader->readMore(sink, &m_cancel, [this](qint64 done, qint64 total) {
        {
            std::lock_guard lock(m_mutex);
            m_done = done;
            m_total = total;
        }
        post();
    });
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
    }
    post();
}

void ReviewLoad::post()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_posted)
            return; // the wake already queued sees this too
        m_posted = true;
    }
    // By name: the call carries no data of ours through Qt's queue, which
    // the thread sanitizer cannot see into.
    QMetaObject::invokeMethod(this, "wake", Qt::QueuedConnection);
}

void ReviewLoad::wake()
{
    bool ended;
    {
        std::lock_guard lock(m_mutex);
        m_posted = false;
        ended = m_ended;
    }
    if (!ended) {
        emit progressed();
        return;
    }
    if (!m_thread.joinable())
        return;
    m_thread.join(); // at once: the worker ends right after saying so
    emit finished();
}
