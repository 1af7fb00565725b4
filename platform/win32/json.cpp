#include "platform/win32/json.h"

#include <cmath>
#include <cstdio>

namespace quillon {

namespace {

struct ParseState {
    size_t depth = 0;
    bool too_deep = false;
    bool bad_number = false;
};

// picojson's building context with one depth count for arrays and objects alike, checked before the reader
// descends, and numbers that do not fit a double marked instead of thrown.
class BoundedContext {
  public:
    BoundedContext(picojson::value* out, ParseState* state) : out_(out), state_(state) {}

    bool set_null() {
        *out_ = picojson::value();
        return true;
    }
    bool set_bool(bool b) {
        *out_ = picojson::value(b);
        return true;
    }
#ifdef PICOJSON_USE_INT64
    bool set_int64(int64_t i) {
        *out_ = picojson::value(i);
        return true;
    }
#endif
    bool set_number(double f) {
        // The reader goes on after this call whatever it answers; the mark fails the whole text.
        if (!std::isfinite(f)) {
            state_->bad_number = true;
            *out_ = picojson::value();
            return false;
        }
        *out_ = picojson::value(f);
        return true;
    }
    template <typename Iter> bool parse_string(picojson::input<Iter>& in) {
        *out_ = picojson::value(picojson::string_type, false);
        return picojson::_parse_string(out_->get<std::string>(), in);
    }
    bool parse_array_start() {
        if (!enter())
            return false;
        *out_ = picojson::value(picojson::array_type, false);
        return true;
    }
    template <typename Iter> bool parse_array_item(picojson::input<Iter>& in, size_t) {
        picojson::array& a = out_->get<picojson::array>();
        a.push_back(picojson::value());
        BoundedContext child(&a.back(), state_);
        return picojson::_parse(child, in);
    }
    bool parse_array_stop(size_t) {
        --state_->depth;
        return true;
    }
    bool parse_object_start() {
        if (!enter())
            return false;
        *out_ = picojson::value(picojson::object_type, false);
        return true;
    }
    template <typename Iter> bool parse_object_item(picojson::input<Iter>& in, const std::string& key) {
        picojson::object& o = out_->get<picojson::object>();
        BoundedContext child(&o[key], state_);
        return picojson::_parse(child, in);
    }
    bool parse_object_stop() {
        --state_->depth;
        return true;
    }

  private:
    bool enter() {
        if (state_->depth >= kJsonMaxDepth) {
            state_->too_deep = true;
            return false;
        }
        ++state_->depth;
        return true;
    }

    picojson::value* out_;
    ParseState* state_;
};

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

bool ParseJson(std::string_view text, picojson::value& out, std::string* error, std::string_view* rest) {
    out = picojson::value();
    if (error)
        error->clear();
    if (rest)
        *rest = std::string_view();
    if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
        text.remove_prefix(3);

    ParseState state;
    BoundedContext context(&out, &state);
    picojson::input<const char*> in(text.data(), text.data() + text.size());
    bool ok;
    try {
        ok = picojson::_parse(context, in);
    } catch (...) {
        // Only allocation can fail here.
        ok = false;
    }
    const char* stop = in.cur();
    if (ok && !state.bad_number) {
        if (rest)
            *rest = std::string_view(stop, (size_t)(text.data() + text.size() - stop));
        return true;
    }
    out = picojson::value();
    if (error) {
        char head[96];
        if (state.bad_number) {
            *error = "A number is out of range.";
        } else if (state.too_deep) {
            std::snprintf(head, sizeof head, "nesting deeper than %zu levels at line %d", kJsonMaxDepth,
                          in.line());
            *error = head;
        } else {
            std::snprintf(head, sizeof head, "syntax error at line %d near: ", in.line());
            *error = head;
            // A little of the rest of the line shows where; a hostile file may have one huge line.
            const char* end = text.data() + text.size();
            for (const char* p = stop; p != end && *p != '\n' && error->size() < 120; ++p)
                if ((unsigned char)*p >= ' ')
                    error->push_back(*p);
        }
    }
    return false;
}

bool JsonRestIsBlank(std::string_view rest) {
    for (char c : rest)
        if (!is_blank(c))
            return false;
    return true;
}

} // namespace quillon
