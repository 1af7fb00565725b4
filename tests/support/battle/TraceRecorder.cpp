#include "tests/support/battle/TraceRecorder.h"

#include <cstdio>

namespace battletest {

TraceRecorder::TraceRecorder() {
    quillon::battle::act::set_trace_hook_for_testing(this);
}

TraceRecorder::~TraceRecorder() {
    if (quillon::battle::act::trace_hook() == this)
        quillon::battle::act::set_trace_hook_for_testing(nullptr);
}

void TraceRecorder::made(const char* name, const std::string& arguments,
                         const quillon::driver::node_ptr& command) {
    entries.push_back({name, arguments, command, -1.0});
}

void TraceRecorder::Poll(double now) {
    for (entry_t& e : entries) {
        if (e.started >= 0.0)
            continue;
        std::shared_ptr<quillon::driver::node_t> node = e.command.lock();
        if (!node || node->started)
            e.started = now;
    }
}

std::string TraceRecorder::Text() const {
    std::string out;
    for (const entry_t& e : entries) {
        char time[32];
        if (e.started >= 0.0)
            std::snprintf(time, sizeof time, "%.4f", e.started);
        else
            std::snprintf(time, sizeof time, "-");
        out += e.name + "(" + e.arguments + ") @ " + time + "\n";
    }
    return out;
}

std::vector<const TraceRecorder::entry_t*> TraceRecorder::Named(const std::string& name) const {
    std::vector<const entry_t*> found;
    for (const entry_t& e : entries)
        if (e.name == name)
            found.push_back(&e);
    return found;
}

} // namespace battletest
