#pragma once

#include "framering.h"
#include "runsettings.h"
#include "testrun.h"

#include <vector>

// The trigger: watches one channel frame by frame and cuts runs out of the
// frame stream, each with its pre- and post-trigger frames.
//
// Armed, it keeps a ring of the last pre-trigger window's frames. It is
// ready once the value is below the level minus the hysteresis (above the
// level plus it, falling); a run starts on the first frame at or past the
// level. The run ends, that frame included, on the chosen end: the value
// back below the level minus the hysteresis, a drop of a percentage from
// the peak, or a number of frames; at the latest at the maximum length. A
// run shorter than the minimum length is dropped as a spike. After the end
// the run takes the post-trigger window's frames, while the trigger is
// ready again at once: the next run may start within that window, and its
// pre-trigger frames are then the previous run's last ones.
//
// Values that are not finite neither start nor end a run, nor count for
// the peak; they are kept with their frames. Thread of its owner (the GUI
// thread in the program); no allocation per frame outside a run's growth.
class RunDetector
{
public:
    enum class State { Off, Armed, InRun };

    explicit RunDetector(const RunSettings &settings = {});

    // Settings change while off only; setSettings() switches the trigger off.
    void setSettings(const RunSettings &settings);
    const RunSettings &settings() const { return m_settings; }

    // The ring starts empty: the first run's pre-trigger window reaches back
    // at most to here.
    void arm();
    // Off: a run in progress ends as Stopped, and runs awaiting their
    // post-trigger frames complete with what they have.
    void disarm();

    void addFrame(const RunFrame &frame);

    State state() const { return m_state; }
    // Ready for a start (armed, and the value was below the re-arm line).
    bool isReady() const { return m_ready; }
    // Runs completed since the last take, in order.
    std::vector<TestRun> takeCompleted();
    bool hasCompleted() const { return !m_completed.empty(); }
    // Spikes dropped for the minimum length since the trigger was made.
    int droppedShort() const { return m_droppedShort; }
    // Runs numbered so far.
    int runCount() const { return m_nextNumber - 1; }
    // Frames the ring holds for the next run's pre-trigger window.
    int preFramesHeld() const { return m_ring.size(); }
    // Frames the current run holds (pre-trigger window included).
    int currentRunFrames() const { return int(m_current.frames.size()); }

private:
    void start(const RunFrame &frame, float x);
    void endRun(TestRun::End end);
    void feedClosing(const RunFrame &frame);

    RunSettings m_settings;
    State m_state = State::Off;
    bool m_ready = false;
    float m_sign = 1;  // values are compared as sign * value: a falling trigger is a rising one
    float m_level = 0; // sign * level
    float m_rearm = 0; // sign * level - hysteresis
    int m_preFrames = 0, m_postFrames = 0, m_endFrames = 1, m_minFrames = 0, m_maxFrames = 1;
    FrameRing m_ring;
    TestRun m_current;
    float m_peakX = 0; // of the current run, sign * value
    bool m_hasPeak = false;
    struct Closing {
        TestRun run;
        int postWanted = 0;
    };
    std::vector<Closing> m_closing;
    std::vector<TestRun> m_completed;
    int m_nextNumber = 1;
    int m_droppedShort = 0;
};
