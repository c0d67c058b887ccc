// A recording handed in with a bug report is outside input: any bytes must either be refused with a
// RecordingError naming the file and the line, or read into a run the replayer can follow: runs of frames
// that follow on from frame 1 with a usable frame length, inputs before the frame that comes next, hashes
// of frames that ran, and an end at the last frame.
#include "app/recording.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    app::Recording r;
    try {
        r = app::readRecording(in, "bug.rec");
    } catch (const app::RecordingError& e) {
        if (std::string_view(e.what()).substr(0, 9) != "bug.rec: ") std::abort();
        return 0;
    }
    long next = 1; // the frame the next run starts at
    for (const app::Step& step : r.steps) {
        if (step.isRun) {
            // A frame of no length is one the engine runs like any other, and the reader takes it.
            if (step.run.frame != next || step.run.count < 1 || !(step.run.dt >= 0) || !std::isfinite(step.run.dt))
                std::abort();
            next += step.run.count;
        } else if (step.input.frame != next) {
            std::abort();
        }
    }
    for (const app::HashLine& h : r.hashes)
        if (h.frame < 1 || h.frame >= next) std::abort();
    if (r.end && r.end->frame != next - 1) std::abort();
    return 0;
}
