// Arbitrary bytes as a ghost file. Reading must stay inside the bytes,
// allocate no more than they can hold, and take only a whole run: a run
// that is taken has times that rise, and every time within it gives a
// place between its samples.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ScratchFile.h"
#include "race/GhostRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GhostRun run;
    std::string reason;
    // The track a valid seed was made for, so that whole runs get through.
    const bool taken = run.parse(data, size, "belgium", reason);
    if (!taken) {
        if (!run.samples.empty() || reason.empty()) {
            std::abort(); // a refused file leaves no ghost, and says why
        }
    } else {
        const int32_t first = run.samples.front().milliseconds;
        const int32_t last = run.samples.back().milliseconds;
        const int64_t step = (int64_t(last) - first) / 97 + 1;
        for (int64_t ms = first - 1; ms <= last; ms += step) {
            GhostSample where;
            if (!run.at(int32_t(ms), where)) {
                std::abort(); // inside the run there is always a place
            }
        }
        if (run.serialize().size() != size) {
            std::abort(); // a taken file is exactly what writing it gives
        }
    }
    // The same bytes through the file reader.
    static const ScratchFile scratch("ghost.ghost");
    GhostRun fromFile;
    if (fromFile.load(scratch.write(data, size), "belgium", reason) != taken) {
        std::abort();
    }
    return 0;
}
