#pragma once
// What a connection's back end keeps while it runs the steps of one batch:
// the caller's parameters, its row sink and the rows the last statement
// changed.

#include "platform/db/Connection.h"

namespace db {

struct BatchRun {
    Parameters* params = nullptr;
    RowSink* sink = nullptr;
    std::int64_t changes = 0;
    // The sink for a result that starts now; a sink that takes only the
    // first result is handed over once.
    RowSink* takeSink()
    {
        RowSink* taken = sink;
        if (taken && !taken->takesEveryResult())
            sink = nullptr;
        return taken;
    }
};

} // namespace db
