#pragma once

// Trace lines formatted (so that their arguments are checked) and then
// dropped, for fuzz targets whose code under test traces.
#include "base/ConfigFile.h"
#include "base/Tracer.h"

struct DroppedTrace {
    DroppedTrace()
    {
        dxTracer.setOutput(&traceFile);
        dxTracer.setEnabled(true);
    }

    ConfigFile traceFile{"/dev/null", ConfigFile::WriteMode};
};
