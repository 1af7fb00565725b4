// The cockpit's log operations: reporting a line, narrowing the scrolling log, the sorted history and its
// window.
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/dynamic_log_t.h"
#include "battle/interface/hud/hud_text.h"
#include "battle/interface/interface_t.h"

#include "app/D3DFont.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillon::Interface {

void cockpit_t::add_log(uint64_t serial, const wstring_t& text, std::weak_ptr<const void> owner) {
    const std::u16string trimmed = trim_white(std::u16string_view(text.c_str(), size_t(text.length())));
    if (trimmed.empty() && owner.expired())
        return;
    const wstring_t& shared = *log_texts.insert(wstring_t(trimmed.c_str(), int32_t(trimmed.size()))).first;
    if (!shared.empty()) {
        log_entries.push_back(log_entry_t{serial, shared});
        log_history_unsorted = true;
    }
    std::shared_ptr<dynamic_log_t> log = current_log.lock();
    if (!log) {
        log = pre_shared::make_pre_shared<dynamic_log_t>(core);
        if (!shown)
            hold_tokens.push_back(log->hold());
        log->hold_while(log_hider);
        current_log = log;
    }
    log->add_line(shared, std::move(owner));
}

void cockpit_t::hide_log_while(std::weak_ptr<const void> holder) {
    log_hider = std::move(holder);
    if (std::shared_ptr<dynamic_log_t> log = current_log.lock())
        log->hold_while(log_hider);
}

std::shared_ptr<const void> cockpit_t::narrow_log() {
    std::shared_ptr<void> token = log_narrowing_token().lock();
    if (!token) {
        token = std::make_shared<int32_t>(0);
        log_narrowing_token() = token;
    }
    if (std::shared_ptr<dynamic_log_t> log = current_log.lock())
        log->narrow();
    return token;
}

const std::vector<log_entry_t>& cockpit_t::log_history() {
    if (log_history_unsorted) {
        log_history_unsorted = false;
        std::stable_sort(log_entries.begin(), log_entries.end(),
                         [](const log_entry_t& a, const log_entry_t& b) { return a.serial < b.serial; });
    }
    return log_entries;
}

std::weak_ptr<stable_log_t> cockpit_t::open_log_history(int32_t mode, std::function<void()> on_close) {
    if (log_entries.empty())
        return {};
    return pre_shared::make_pre_shared<stable_log_t>(core, mode, std::move(on_close), log_history());
}

void interface_t::dump_log(std::u16string& out) const {
    if (!implement || !implement->cockpit)
        return;
    // A line's text goes through a buffer of at most 65535 characters, cut only between text segments.
    std::vector<WCHAR> buffer(65536);
    for (const log_entry_t& entry : implement->cockpit->log_history()) {
        const std::string serial = std::to_string(entry.serial);
        out.append(serial.begin(), serial.end());
        out += u": ";
        const WCHAR* text = entry.text.c_str();
        D3DFont::CopySegments(buffer.data(), buffer.size(), text, text + entry.text.length(), 0);
        out += buffer.data();
        out += u"\r\n";
    }
}

} // namespace quillon::Interface
