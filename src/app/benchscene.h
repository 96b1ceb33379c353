#pragma once

struct ProgramWindows;

// For the process benchmark only (`make bench`), never for users:
// KLV57_BENCH_SCENE puts the windows into a use the settings file cannot
// describe, as a user's clicks would. A comma-separated list of
// `chart-page` (the chart page shown), `chart-start` (the chart's Start
// pressed) and `big-window` (the big display shown). Recording, the
// chart's rate, window and lines come from config.ini as always. Unset,
// nothing happens. GUI thread, once the windows exist.
void applyBenchScene(ProgramWindows &windows);
