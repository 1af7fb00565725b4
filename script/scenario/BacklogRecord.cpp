#include "script/scenario/BacklogRecord.h"

#include "app/D3DFont.h"
#include "qlib/LocalText.h"
#include "qlib/log.h"
#include "script/scenario/ScenarioState.h"

#include <algorithm>
#include <array>

namespace scenario {

namespace {

bool IsSpaceClass(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

bool IsHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool IsWordChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

std::u16string DisplayText(const std::u16string& line) {
    std::array<WCHAR, 4096> buffer{};
    D3DFont::CopySegments(buffer.data(), buffer.size(), line.data(), line.data() + line.size(), 0);
    return buffer.data();
}

} // namespace

std::u16string LogWhitespace() {
    std::u16string blanks = INTERNATIONAL::system_text.get(13);
    return blanks.empty() ? std::u16string(u"\u3000 \t\r\n") : blanks;
}

bool IsBlankLogLine(const std::u16string& line) {
    const std::u16string shown = DisplayText(line);
    const std::u16string set = LogWhitespace();
    return std::all_of(shown.begin(), shown.end(),
                       [&](char16_t c) { return IsSpaceClass(c) || set.find(c) != std::u16string::npos; });
}

int LogLineDisplayLength(const std::u16string& line) {
    return (int)DisplayText(line).size();
}

std::pair<std::u16string, std::u16string> SplitLeadingTags(const std::u16string& text, char16_t open,
                                                           char16_t close) {
    const std::u16string set = LogWhitespace();
    std::u16string tag;
    size_t at = 0;
    while (at < text.size()) {
        const char16_t c = text[at];
        if (set.find(c) != std::u16string::npos) {
            ++at;
        } else if (c == open) {
            const size_t end = text.find(close, at + 1);
            if (end == std::u16string::npos)
                break;
            tag = text.substr(at + 1, end - at - 1);
            at = end + 1;
        } else {
            break;
        }
    }
    return {text.substr(at), tag};
}

std::u16string NormalizeLogLine(const std::u16string& line) {
    auto [rest, tag] = SplitLeadingTags(line, u'[', u']');
    std::reverse(rest.begin(), rest.end());
    rest = SplitLeadingTags(rest, u']', u'[').first;
    std::reverse(rest.begin(), rest.end());
    if (tag.empty())
        return rest;
    return u"[" + tag + u"]" + rest;
}

std::u16string JoinLogLines(std::vector<std::u16string>::const_iterator first,
                            std::vector<std::u16string>::const_iterator last) {
    std::u16string out;
    for (auto it = first; it != last; ++it) {
        if (it != first)
            out += u" []";
        out += NormalizeLogLine(*it);
    }
    return out;
}

std::u16string RemoveBraceTags(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'{') {
            size_t j = i + 1;
            while (j < text.size() && IsHexDigit(text[j]))
                ++j;
            if (j < text.size() && text[j] == u'}') {
                i = j;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::u16string RemoveCommandMarks(const std::u16string& line) {
    std::u16string text = line;
    for (;;) {
        std::u16string out;
        size_t i = 0;
        if (!text.empty() && text[0] == u'&') {
            const size_t w = text.size() > 1 && text[1] == u'-' ? 2 : 1;
            if (w < text.size() && IsWordChar(text[w]))
                i = w + 1;
        }
        for (; i < text.size(); ++i)
            if (text[i] != u'*' && text[i] != u'@' && text[i] != u'+' && text[i] != u'!')
                out += text[i];
        if (out.size() >= text.size())
            return out;
        text.swap(out);
    }
}

std::vector<std::u16string> SplitLogLines(const std::u16string& text) {
    std::vector<std::u16string> lines;
    std::u16string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (!line.empty())
                lines.push_back(std::move(line));
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

std::vector<std::u16string> FoldLogLines(std::vector<std::u16string> lines) {
    if (lines.size() > 3)
        std::erase_if(lines, [](const std::u16string& l) { return IsBlankLogLine(l); });
    if (lines.size() <= 3)
        return lines;
    std::vector<int> lengths;
    for (const auto& l : lines)
        lengths.push_back(LogLineDisplayLength(l));
    const size_t n = lines.size();
    const size_t f = size_t(std::max_element(lengths.begin(), lengths.end()) - lengths.begin());
    if (f == 0)
        return {lines[0], JoinLogLines(lines.begin() + 1, lines.end())};
    const size_t b = n - 1 - size_t(std::max_element(lengths.rbegin(), lengths.rend()) - lengths.rbegin());
    if (b == n - 1)
        return {JoinLogLines(lines.begin(), lines.end() - 1), lines[n - 1]};
    return {JoinLogLines(lines.begin(), lines.begin() + f), lines[f],
            JoinLogLines(lines.begin() + f + 1, lines.end())};
}

} // namespace scenario

using namespace scenario;

void ScenarioState::AppendLogText(const std::u16string& text) {
    if (!current.lines.empty() && (text.empty() || text[0] != u'[')) {
        const std::u16string& last = current.lines.back();
        const size_t close = last.rfind(u']');
        if (close != std::u16string::npos && close != 0 && last[close - 1] != u'[') {
            current.lines.push_back(u"[]" + text);
            return;
        }
    }
    current.lines.push_back(text);
}

void ScenarioState::RecordLog(const char16_t* text, const char16_t* speaker, const char16_t* voice,
                              const char16_t* face) {
    LogEntry composing;
    std::swap(current, composing);
    current.Clear();
    if (!BacklogOpen()) {
        if (speaker && *speaker)
            current.speaker = speaker;
        if (face && *face)
            current.face = face;
        AddVoice(voice && *voice ? voice : u"");
        if (!text || !*text) {
            current.lines.emplace_back();
        } else {
            const std::u16string t = RemoveBraceTags(text);
            if (t.find_first_of(u"\r\n") != std::u16string::npos) {
                for (auto& l : SplitLogLines(t))
                    current.lines.push_back(std::move(l));
            } else {
                current.lines.push_back(t);
            }
        }
    }
    std::vector<std::u16string> lines = current.lines;
    for (auto& l : lines)
        l = RemoveCommandMarks(l);
    current.lines = FoldLogLines(std::move(lines));
    Commit();
    std::swap(current, composing);
}

void ScenarioState::SetLogFace(const char16_t* text) {
    if (BacklogOpen())
        return;
    current.face = text ? text : u"";
}

void LogEntry::Dump() const {
    quillon::log_print_w(u" name  : %s", speaker.c_str());
    if (!face.empty())
        quillon::log_print_w(u" face  : %s", face.c_str());
    for (const auto& v : voices)
        quillon::log_print_w(u" voice : %s", v.c_str());
    for (size_t i = 0; i < lines.size(); ++i)
        quillon::log_print_w(i == 0 ? u" msg   : %s" : u"         %s", lines[i].c_str());
}

void ScenarioState::DumpLog() const {
    if (log.empty()) {
        if (quillon::log_enabled)
            quillon::log_print("<none>");
        return;
    }
    if (logWindow && logWindow->IsOpen()) {
        const std::vector<const LogEntry*> slots = logWindow->VisibleEntries();
        if (slots.size() == 4 && slots[3]) {
            for (size_t i = 0; i < slots.size() && slots[i]; ++i) {
                quillon::log_print("<back %d>", (int)i);
                slots[i]->Dump();
            }
            if (quillon::log_enabled)
                quillon::log_print("<new>");
        }
    }
    log.back().Dump();
}
