/*
 * Cuts runs out of a frame stream. addFrame() first feeds runs awaiting post-trigger frames. It
 * then compares the trigger channel's value, signed so that a falling edge tests like a rising
 * one, against the level and the re-arm line. start() builds a run from the ring's frames plus the
 * start frame. endRun() drops the run as a spike, completes it, or queues it in m_closing, which
 * feedClosing() empties into m_completed as the post windows fill.
 */
#include "rundetector.h"

#include <cmath>

RunDetector::RunDetector(const RunSettings &settings)
{
    setSettings(settings);
}

void RunDetector::setSettings(const RunSettings &settings)
{
    // Disarming first finishes any open run under the old settings, since endRun() and the closing
    // queue still read the old frame counts.
    disarm();
    m_settings = settings;
    m_sign = settings.edge == RunSettings::Edge::Rising ? 1.0f : -1.0f;
    m_level = m_sign * float(settings.level);
    // Rising, level 100, hysteresis 5: the re-arm line is 95. Falling: m_level is -100 and m_rearm
    // is -105, so the raw value must be above 105.
    m_rearm = m_level - float(settings.hysteresis);
    m_preFrames = settings.preFrames();
    m_postFrames = settings.postFrames();
    m_endFrames = settings.endFrames();
    m_minFrames = settings.minFrames();
    m_maxFrames = settings.maxFrames();
    m_ring.reset(m_preFrames);
}

void RunDetector::arm()
{
    if (m_state != State::Off)
        return;
    m_ring.clear();
    // A start needs a value below the re-arm line first, so a channel that is already past the
    // level when armed starts nothing.
    m_ready = false;
    m_state = State::Armed;
}

void RunDetector::disarm()
{
    if (m_state == State::InRun)
        endRun(TestRun::End::Stopped);
    for (Closing &closing : m_closing) {
        closing.run.postShort = closing.run.postCount < closing.postWanted;
        m_completed.push_back(std::move(closing.run));
    }
    m_closing.clear();
    m_state = State::Off;
    m_ready = false;
}

void RunDetector::addFrame(const RunFrame &frame)
{
    if (m_state == State::Off)
        return;
    // The frame after a run's end frame is its first post-trigger frame.
    if (!m_closing.empty())
        feedClosing(frame);

    const float x = m_sign * channelValue(frame.values, triggerChannel(m_settings.channel));
    const bool finite = std::isfinite(x);
    if (m_state == State::Armed) {
        // A value below the re-arm line is also below the level, because the hysteresis is 0 or
        // more. Such a value only readies the trigger, and a start needs a later frame.
        if (finite && x < m_rearm)
            m_ready = true;
        else if (finite && m_ready && x >= m_level)
            start(frame, x);
    } else {
        m_current.frames.push_back(frame);
        ++m_current.runCount;
        if (finite && (!m_hasPeak || x > m_peakX)) {
            m_peakX = x;
            m_hasPeak = true;
        }
        using End = RunSettings::End;
        // Drop end: a peak of 200 at 50 percent ends the run at 100 or lower. fabs keeps this line
        // below the peak when the signed peak is negative.
        if (finite && m_settings.end == End::Level && x < m_rearm)
            endRun(TestRun::End::Level);
        else if (finite && m_settings.end == End::Drop &&
                 x <= m_peakX - float(m_settings.dropPercent / 100.0) * std::fabs(m_peakX))
            endRun(TestRun::End::Drop);
        else if (m_settings.end == End::Time && m_current.runCount >= m_endFrames)
            endRun(TestRun::End::Time);
        else if (m_current.runCount >= m_maxFrames)
            endRun(TestRun::End::MaxLength);
        // If the run ended on this frame the trigger is Armed again. A level end leaves it ready
        // at once; the other ends wait for a value below the re-arm line.
        if (m_state == State::Armed)
            m_ready = finite && x < m_rearm;
    }
    // A run's own frames go to the ring too, which is what lets a run start within another run's
    // post window.
    m_ring.push(frame);
}

void RunDetector::start(const RunFrame &frame, float x)
{
    m_current = TestRun{};
    // Room for both windows plus 256 run frames before the vector has to grow.
    m_current.frames.reserve(std::size_t(m_preFrames + m_postFrames) + 256);
    m_ring.appendTo(m_current.frames);
    m_current.preCount = int(m_current.frames.size());
    // preShort: the ring held less than the window, as it does soon after arm().
    m_current.preShort = m_current.preCount < m_preFrames;
    m_current.frames.push_back(frame);
    m_current.runCount = 1;
    m_peakX = x;
    m_hasPeak = true;
    m_ready = false;
    m_state = State::InRun;
    // A one-frame run may end on its start frame (time or maximum of 1).
    if (m_settings.end == RunSettings::End::Time && m_endFrames <= 1)
        endRun(TestRun::End::Time);
    else if (m_maxFrames <= 1)
        endRun(TestRun::End::MaxLength);
}

void RunDetector::endRun(TestRun::End end)
{
    m_state = State::Armed;
    // Stopped runs are kept at any length. A shorter run of another kind is dropped here, takes no
    // number, and only counts in droppedShort.
    if (m_current.runCount < m_minFrames && end != TestRun::End::Stopped) {
        ++m_droppedShort;
        m_current = TestRun{};
        return;
    }
    m_current.end = end;
    m_current.number = m_nextNumber++;
    if (m_postFrames == 0 || end == TestRun::End::Stopped) {
        m_current.postShort = end == TestRun::End::Stopped && m_postFrames > 0;
        m_completed.push_back(std::move(m_current));
    } else {
        m_closing.push_back({std::move(m_current), m_postFrames});
    }
    m_current = TestRun{};
}

void RunDetector::feedClosing(const RunFrame &frame)
{
    for (Closing &closing : m_closing) {
        closing.run.frames.push_back(frame);
        ++closing.run.postCount;
    }
    // Runs end in order, so the first one fills first.
    while (!m_closing.empty() && m_closing.front().run.postCount >= m_closing.front().postWanted) {
        m_completed.push_back(std::move(m_closing.front().run));
        m_closing.erase(m_closing.begin());
    }
}

std::vector<TestRun> RunDetector::takeCompleted()
{
    std::vector<TestRun> taken;
    // The swap hands the list over and leaves m_completed empty for the next runs.
    taken.swap(m_completed);
    return taken;
}
