// The act sequencer's trace recorder: installed as the trace hook while it lives, it records each command the
// sequencer makes (its name and arguments) and, polled after each step, the scene time at which the command
// started; the trace's text is compared with golden files.
#pragma once

#include "battle/act/commands.h"

#include <memory>
#include <string>
#include <vector>

namespace battletest {

class TraceRecorder : public quillon::battle::act::trace_hook_t {
  public:
    struct entry_t {
        std::string name;
        std::string arguments;
        std::weak_ptr<quillon::driver::node_t> command;
        double started = -1.0; // the poll time at which it was first seen started; -1: not yet
    };

    TraceRecorder();
    ~TraceRecorder() override;
    TraceRecorder(const TraceRecorder&) = delete;
    TraceRecorder& operator=(const TraceRecorder&) = delete;

    void made(const char* name, const std::string& arguments,
              const quillon::driver::node_ptr& command) override;
    // Marks the commands that have started by `now` (a command already gone counts as started).
    void Poll(double now);
    // One line per command in the order they were made: "name(arguments) @ start" ("@ -" when it never
    // started).
    std::string Text() const;
    // The entries of one command name, in order.
    std::vector<const entry_t*> Named(const std::string& name) const;

    std::vector<entry_t> entries;
};

} // namespace battletest
