// The argument text of a traced act command: values appended one by one as the trace hook shows them.
#pragma once

#include "battle/act/commands.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace quillon::battle::act {

class trace_args_t {
  public:
    trace_args_t& operator()(double v) {
        char b[40];
        std::snprintf(b, sizeof b, "%.9g", v);
        return add(b);
    }
    trace_args_t& operator()(int32_t v) { return add(std::to_string(v)); }
    trace_args_t& operator()(uint32_t v) { return add(std::to_string(v)); }
    trace_args_t& operator()(uint64_t v) { return add(std::to_string(v)); }
    trace_args_t& operator()(bool v) { return add(v ? "true" : "false"); }
    trace_args_t& operator()(stratum::grid_point p) {
        return add("(" + std::to_string(p.x) + " " + std::to_string(p.y) + ")");
    }
    trace_args_t& operator()(const stratum::grid_rect& r) {
        return add("(" + std::to_string(r.low.x) + " " + std::to_string(r.low.y) + " " +
                   std::to_string(r.high.x) + " " + std::to_string(r.high.y) + ")");
    }
    trace_args_t& operator()(const char* text) { return add(std::string("\"") + (text ? text : "") + "\""); }
    // Wide text shown with its characters narrowed (the traces hold ASCII texts only).
    trace_args_t& operator()(const char16_t* text) {
        std::string narrow;
        for (const char16_t* c = text; c && *c; ++c)
            narrow += char(*c);
        return (*this)(narrow.c_str());
    }
    // A watched or held object: whether there is one.
    trace_args_t& held(bool present) { return add(present ? "token" : "none"); }
    trace_args_t& count(size_t n) { return add("[" + std::to_string(n) + "]"); }

    std::string text;

  private:
    trace_args_t& add(const std::string& s) {
        if (!text.empty())
            text += ", ";
        text += s;
        return *this;
    }
};

// Hands the command to the trace hook, when one listens, and answers it.
inline driver::node_ptr traced(const char* name, const trace_args_t& args, driver::node_ptr node) {
    if (trace_hook_t* hook = trace_hook())
        hook->made(name, args.text, node);
    return node;
}

} // namespace quillon::battle::act
