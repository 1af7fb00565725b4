#include "tools/layout/TestNamespace.h"

#include <cctype>
#include <map>
#include <sstream>

namespace layout {
namespace {

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsWordChar(char c) {
    return std::isalnum((unsigned char)c) || c == '_';
}

bool IsBlank(const std::string& s) {
    return s.find_first_not_of(" \t\r") == std::string::npos;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// The text with every comment and the contents of every string and character literal turned into spaces
// (line breaks stay), so that braces, directives and words can be read from it line by line.
std::string CodeOnly(const std::string& text) {
    std::string out = text;
    auto blank = [&](size_t from, size_t to) {
        for (size_t i = from; i < to && i < out.size(); ++i)
            if (out[i] != '\n')
                out[i] = ' ';
    };
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const char c = text[i];
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            const size_t end = text.find('\n', i);
            const size_t stop = end == std::string::npos ? n : end;
            blank(i, stop);
            i = stop;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? n : end + 2;
            blank(i, stop);
            i = stop;
        } else if (c == '"') {
            // A raw string's prefix ends in R right before the quote: R, u8R, uR, UR, LR.
            size_t word = i;
            while (word > 0 && IsWordChar(text[word - 1]))
                --word;
            const std::string prefix = text.substr(word, i - word);
            if (prefix == "R" || prefix == "u8R" || prefix == "uR" || prefix == "UR" || prefix == "LR") {
                const size_t open = text.find('(', i + 1);
                if (open == std::string::npos) {
                    blank(i, n);
                    break;
                }
                const std::string close = ")" + text.substr(i + 1, open - i - 1) + "\"";
                const size_t end = text.find(close, open + 1);
                const size_t stop = end == std::string::npos ? n : end + close.size();
                blank(i, stop);
                i = stop;
            } else {
                size_t j = i + 1;
                while (j < n && text[j] != '"' && text[j] != '\n')
                    j += text[j] == '\\' ? 2 : 1;
                const size_t stop = j < n ? j + 1 : n;
                blank(i, stop);
                i = stop;
            }
        } else if (c == '\'') {
            // A quote inside a number (1'000) separates digits; elsewhere it opens a character literal.
            size_t word = i;
            while (word > 0 &&
                   (IsWordChar(text[word - 1]) || text[word - 1] == '\'' || text[word - 1] == '.'))
                --word;
            if (word < i && std::isdigit((unsigned char)text[word])) {
                ++i;
                continue;
            }
            size_t j = i + 1;
            while (j < n && text[j] != '\'' && text[j] != '\n')
                j += text[j] == '\\' ? 2 : 1;
            const size_t stop = j < n ? j + 1 : n;
            blank(i, stop);
            i = stop;
        } else {
            ++i;
        }
    }
    return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A preprocessor directive's name ("include", "define", ...) and the word after it.
struct Directive {
    std::string name;
    std::string word;
};

bool ReadDirective(const std::string& code, Directive* d) {
    std::string t = Trim(code);
    if (t.empty() || t[0] != '#')
        return false;
    t = Trim(t.substr(1));
    size_t e = 0;
    while (e < t.size() && IsWordChar(t[e]))
        ++e;
    d->name = t.substr(0, e);
    t = Trim(t.substr(e));
    e = 0;
    while (e < t.size() && IsWordChar(t[e]))
        ++e;
    d->word = t.substr(0, e);
    return true;
}

// The shape of a test source: where its code begins and whether the file namespace holds all of it.
struct Shape {
    std::vector<std::string> lines; // as written
    std::vector<std::string> code;  // the same lines with comments and literals blanked
    std::vector<bool> directive;    // a preprocessor line (or the continuation of one)
    int firstCode = -1;             // the first line of code after the includes, or -1 when there is none
    int lastPreamble = -1;          // the last directive (or `extern "C"` block) before it
    std::string opened;             // the namespace the first line of code opens, if it opens one
    int closedAt = -1;              // the line where the brace of that namespace closes
    int codeAfterClose = -1;        // the first line with code after that, or -1
};

Shape ReadShape(const std::string& text) {
    Shape s;
    s.lines = SplitLines(text);
    s.code = SplitLines(CodeOnly(text));
    s.code.resize(s.lines.size());
    s.directive.assign(s.lines.size(), false);
    bool continued = false;
    for (size_t i = 0; i < s.code.size(); ++i) {
        const std::string t = Trim(s.code[i]);
        s.directive[i] = continued || (!t.empty() && t[0] == '#');
        continued = s.directive[i] && !s.lines[i].empty() && s.lines[i].back() == '\\';
    }
    for (size_t i = 0; i < s.code.size(); ++i) {
        if (s.directive[i]) {
            s.lastPreamble = (int)i;
            continue;
        }
        if (IsBlank(s.code[i]))
            continue;
        // `extern "C" {` around C headers belongs to the includes.
        if (Trim(s.lines[i]) == "extern \"C\" {") {
            size_t j = i + 1;
            while (j < s.code.size() && (s.directive[j] || IsBlank(s.code[j])))
                ++j;
            if (j < s.code.size() && Trim(s.code[j]) == "}") {
                s.lastPreamble = (int)j;
                i = j;
                continue;
            }
        }
        s.firstCode = (int)i;
        break;
    }
    if (s.firstCode < 0)
        return s;
    const std::string first = Trim(s.code[s.firstCode]);
    if (StartsWith(first, "namespace ") && EndsWith(first, "{")) {
        const std::string name = Trim(first.substr(10, first.size() - 11));
        bool word = !name.empty();
        for (char c : name)
            word = word && (IsWordChar(c) || c == ':');
        if (word)
            s.opened = name;
    }
    int depth = 0;
    for (size_t i = s.firstCode; i < s.code.size(); ++i) {
        if (s.directive[i])
            continue;
        if (s.closedAt >= 0) {
            if (!IsBlank(s.code[i])) {
                s.codeAfterClose = (int)i;
                break;
            }
            continue;
        }
        for (size_t k = 0; k < s.code[i].size(); ++k) {
            const char c = s.code[i][k];
            if (c == '{')
                ++depth;
            else if (c == '}' && --depth == 0) {
                s.closedAt = (int)i;
                if (!IsBlank(s.code[i].substr(k + 1)))
                    s.codeAfterClose = (int)i;
                break;
            }
        }
        if (s.codeAfterClose >= 0)
            break;
    }
    return s;
}

std::string FileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string& path) {
    const std::string name = FileName(path);
    return name.substr(0, name.rfind('.'));
}

// True when name is the file namespace: Stem, or shared::Stem.
bool IsFileNamespace(const std::string& name, const std::string& stem) {
    return name == stem || EndsWith(name, "::" + stem);
}

// Includes after the code begins and macros that outlive the file.
void CheckDirectives(const std::string& path, const Shape& s, std::vector<Problem>* problems) {
    std::map<std::string, int> defined; // macro -> line of its #define
    for (size_t i = 0; i < s.code.size(); ++i) {
        Directive d;
        if (!s.directive[i] || !ReadDirective(s.code[i], &d))
            continue;
        if (d.name == "include" && s.firstCode >= 0 && (int)i > s.firstCode)
            problems->push_back({path, (int)i + 1,
                                 "#include after the code began (it would land inside the "
                                 "file namespace): includes go at the top"});
        else if (d.name == "define" && !d.word.empty())
            defined[d.word] = (int)i + 1;
        else if (d.name == "undef")
            defined.erase(d.word);
    }
    for (const auto& [macro, line] : defined)
        problems->push_back({path, line,
                             "macro " + macro +
                                 " is not #undef'd at the end of the file (in a unity build the next file "
                                 "would see it)"});
}

} // namespace

std::string FileNamespaceOf(const std::string& path) {
    if (StartsWith(path, "tests/") && !StartsWith(path, "tests/support/") && EndsWith(path, "_test.cpp"))
        return Stem(path);
    if (StartsWith(path, "bench/") && EndsWith(path, ".cpp") && path.find('/', 6) == std::string::npos)
        return "bench_" + Stem(path);
    return "";
}

std::vector<Problem> CheckTestNamespace(const std::string& path, const std::string& text) {
    std::vector<Problem> problems;
    const Shape s = ReadShape(text);
    const std::string stem = FileNamespaceOf(path);
    if (s.firstCode >= 0) {
        if (!IsFileNamespace(s.opened, stem))
            problems.push_back(
                {path, s.firstCode + 1,
                 "the code of a unity-built source goes in the file's own namespace: the first "
                 "line after its includes is `namespace " +
                     stem + " {` (`layout --wrap ROOT` adds it)"});
        else if (s.closedAt < 0)
            problems.push_back({path, s.firstCode + 1, "the namespace " + s.opened + " is not closed"});
        else if (s.codeAfterClose >= 0)
            problems.push_back({path, s.codeAfterClose + 1,
                                "code after the file namespace " + s.opened +
                                    " closed: everything after the includes goes inside it"});
    }
    CheckDirectives(path, s, &problems);
    return problems;
}

bool WrapTestNamespace(const std::string& path, std::string* text, std::string* why) {
    std::vector<Problem> problems = CheckTestNamespace(path, *text);
    if (problems.empty())
        return true;
    const Shape s = ReadShape(*text);
    std::vector<Problem> directives;
    CheckDirectives(path, s, &directives);
    if (!directives.empty()) {
        *why = FormatProblem(directives.front());
        return false;
    }
    const std::string stem = FileNamespaceOf(path);
    std::vector<std::string> lines = s.lines;
    const bool shared = !s.opened.empty() && s.closedAt >= 0 && s.codeAfterClose < 0 &&
                        Trim(s.code[s.closedAt]) == "}" && !IsFileNamespace(s.opened, stem);
    if (shared) {
        // The file's code already lies in one shared namespace: name the file inside it.
        const std::string name = s.opened + "::" + stem;
        std::string& open = lines[s.firstCode];
        const size_t at = open.find(s.opened);
        open.replace(at, s.opened.size(), name);
        lines[s.closedAt] = "} // namespace " + name;
    } else {
        while (!lines.empty() && IsBlank(lines.back()))
            lines.pop_back();
        lines.push_back("");
        lines.push_back("} // namespace " + stem);
        // After the includes and the blank lines that follow them, before any comment leading the code.
        size_t at = s.lastPreamble >= 0 ? s.lastPreamble + 1 : s.firstCode;
        while (at < (size_t)s.firstCode && IsBlank(lines[at]))
            ++at;
        std::vector<std::string> opening = {"namespace " + stem + " {", ""};
        if (at > 0 && !IsBlank(lines[at - 1]))
            opening.insert(opening.begin(), "");
        lines.insert(lines.begin() + at, opening.begin(), opening.end());
    }
    std::string result;
    for (const std::string& line : lines)
        result += line + "\n";
    problems = CheckTestNamespace(path, result);
    if (!problems.empty()) {
        *why = FormatProblem(problems.front());
        return false;
    }
    *text = result;
    return true;
}

} // namespace layout
