#include "tools/layout/LayoutCheck.h"

#include "tools/layout/TestNamespace.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace layout {
namespace {

namespace fs = std::filesystem;

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> Words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

bool StartsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The name of a module's list of parts: its name in capitals with "_PARTS" (PLATFORM_PARTS, BATTLE_PARTS).
std::string PartsListName(const std::string& module) {
    std::string name;
    for (char c : module)
        name += (char)std::toupper((unsigned char)c);
    return name + "_PARTS";
}

// Whether `word` (up to a closing parenthesis) names a list of parts; its module then goes to `module`.
bool ModuleOfPartsList(std::string word, std::string* module) {
    word = word.substr(0, word.find(')'));
    const std::string suffix = "_PARTS";
    if (word.size() <= suffix.size() || word.compare(word.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    std::string name;
    for (char c : word.substr(0, word.size() - suffix.size())) {
        if (!(std::isupper((unsigned char)c) || std::isdigit((unsigned char)c) || c == '_'))
            return false;
        name += (char)std::tolower((unsigned char)c);
    }
    *module = name;
    return true;
}

// Third-party header families that belong to the platform. `driver` families may also be used by tests,
// benchmarks and fuzz targets that drive the platform.
struct Family {
    const char* name;
    std::vector<const char*> prefixes; // a prefix ending in '/' names a folder; otherwise the whole name
    bool driver;
};

const std::vector<Family>& Families() {
    static const std::vector<Family> families = {
        {"SDL", {"SDL.h", "SDL2/", "SDL_"}, true},
        {"GL", {"GL/", "GLES/", "GLES2/", "GLES3/", "EGL/", "KHR/", "epoxy/"}, false},
        {"FreeType", {"ft2build.h", "freetype/", "freetype2/"}, false},
        {"fontconfig", {"fontconfig/"}, false},
        {"ICU", {"unicode/"}, false},
        {"mpg123", {"mpg123.h", "fmt123.h"}, false},
        {"libcurl", {"curl/"}, false},
        {"GTK", {"gtk/", "gdk/", "glib.h", "glib/", "glib-object.h", "gio/", "gobject/"}, false},
        {"libpng", {"png.h", "pngconf.h"}, false},
        {"libjpeg", {"jpeglib.h", "jerror.h", "jconfig.h", "jmorecfg.h"}, false},
        {"POSIX",
         {"unistd.h",  "fcntl.h",   "pthread.h", "dlfcn.h",    "strings.h",  "dirent.h",    "poll.h",
          "termios.h", "pwd.h",     "grp.h",     "spawn.h",    "sched.h",    "semaphore.h", "syslog.h",
          "glob.h",    "fnmatch.h", "libgen.h",  "wordexp.h",  "iconv.h",    "langinfo.h",  "netdb.h",
          "mqueue.h",  "aio.h",     "utime.h",   "ucontext.h", "execinfo.h", "link.h",      "err.h",
          "getopt.h",  "regex.h",   "sys/",      "netinet/",   "arpa/",      "net/",        "linux/",
          "asm/",      "bits/"},
         true},
    };
    return families;
}

const Family* FamilyOf(const std::string& header) {
    for (const Family& f : Families())
        for (const char* p : f.prefixes) {
            const std::string prefix = p;
            const bool folder = prefix.back() == '/' || prefix.back() == '_';
            if (folder ? StartsWith(header, prefix) : header == prefix)
                return &f;
        }
    return nullptr;
}

// What a path of the tree is, for the rules.
struct Place {
    enum Kind { Module, Test, Support, Tool, Driver, Other } kind = Other;
    int module = -1;  // Module, Test, Support
    std::string part; // the part of a file of a module with parts (its first folder), or empty
};

class Checker {
  public:
    Checker(const Table& table, std::vector<Problem>* problems) : table_(table), problems_(problems) {
        for (size_t i = 0; i < table.modules.size(); ++i)
            below_.push_back(Below((int)i));
        for (size_t i = 0; i < table.modules.size(); ++i)
            if (table.modules[i].name == "platform")
                platform_ = (int)i;
        used_.assign(table.exceptions.size(), false);
    }

    // The exceptions no file needed: each is a problem, so the list shrinks with the tree.
    void ReportUnusedExceptions() {
        for (size_t i = 0; i < table_.exceptions.size(); ++i)
            if (!used_[i])
                Report("CMakeLists.txt", table_.exceptions[i].line,
                       "part exception " + table_.exceptions[i].from + " -> " + table_.exceptions[i].header +
                           " is not needed");
    }

    static bool IsProgramEntry(const std::string& path) {
        return path.size() >= 9 && path.compare(path.size() - 9, 9, "/main.cpp") == 0;
    }

    // The module whose folder is the longest prefix of path, or -1.
    int ModuleOf(const std::string& path) const {
        int best = -1;
        size_t bestLength = 0;
        for (size_t i = 0; i < table_.modules.size(); ++i) {
            const std::string& folder = table_.modules[i].folder;
            if (StartsWith(path, folder + "/") && folder.size() > bestLength) {
                best = (int)i;
                bestLength = folder.size();
            }
        }
        return best;
    }

    // The test program a test source goes into: its module's, or for tests outside the table the first folder
    // below tests/.
    std::string ProgramOf(const std::string& path) const {
        const int m = ModuleOf(path.substr(6));
        if (m >= 0)
            return table_.modules[m].name;
        const size_t slash = path.find('/', 6);
        return slash == std::string::npos ? "tests" : path.substr(6, slash - 6);
    }

    Place Classify(const std::string& path) const {
        Place place;
        if (StartsWith(path, "tests/support/")) {
            place.module = ModuleOf(path.substr(14));
            place.kind = place.module >= 0 ? Place::Support : Place::Driver;
        } else if (StartsWith(path, "tests/")) {
            place.module = ModuleOf(path.substr(6));
            place.kind = place.module >= 0 ? Place::Test : Place::Driver;
        } else if (StartsWith(path, "bench/") || StartsWith(path, "fuzz/")) {
            place.kind = Place::Driver;
        } else if (StartsWith(path, "tools/") && (ModuleOf(path) < 0 || IsProgramEntry(path))) {
            // Build-time tools; a module kept under tools/ is checked as a module, but not the main() of its
            // program, which stands beside the composition root.
            place.kind = Place::Tool;
        } else {
            place.module = ModuleOf(path);
            if (place.module >= 0) {
                place.kind = Place::Module;
                if (table_.parts.count(Name(place.module))) {
                    const std::string rest = path.substr(table_.modules[place.module].folder.size() + 1);
                    const size_t slash = rest.find('/');
                    if (slash != std::string::npos)
                        place.part = rest.substr(0, slash);
                }
            }
        }
        return place;
    }

    void CheckFile(const std::string& path, const std::string& text) {
        const Place from = Classify(path);
        if (from.kind == Place::Module && !from.part.empty()) {
            const std::vector<std::string>& parts = table_.parts.at(Name(from.module));
            if (std::find(parts.begin(), parts.end(), from.part) == parts.end())
                Report(path, 1,
                       table_.modules[from.module].folder + "/" + from.part + " is not a part in " +
                           PartsListName(Name(from.module)));
        }
        std::istringstream in(text);
        std::string line;
        int number = 0;
        bool inComment = false;
        while (std::getline(in, line)) {
            ++number;
            std::string t = Trim(line);
            if (inComment) {
                if (t.find("*/") != std::string::npos)
                    inComment = false;
                continue;
            }
            if (StartsWith(t, "/*") && t.find("*/") == std::string::npos) {
                inComment = true;
                continue;
            }
            if (t.empty() || t[0] != '#')
                continue;
            t = Trim(t.substr(1));
            if (!StartsWith(t, "include"))
                continue;
            t = Trim(t.substr(7));
            if (t.empty() || (t[0] != '"' && t[0] != '<'))
                continue; // an include through a macro
            const char close = t[0] == '"' ? '"' : '>';
            const size_t end = t.find(close, 1);
            if (end == std::string::npos)
                continue;
            const std::string header = t.substr(1, end - 1);
            if (t[0] == '<')
                CheckSystemInclude(path, number, from, header);
            else
                CheckProjectInclude(path, number, from, header);
        }
    }

  private:
    std::vector<bool> Below(int m) const {
        std::vector<bool> below(table_.modules.size(), false);
        std::vector<int> queue = {m};
        while (!queue.empty()) {
            int at = queue.back();
            queue.pop_back();
            for (const std::string& used : table_.modules[at].uses)
                for (size_t i = 0; i < table_.modules.size(); ++i)
                    if (table_.modules[i].name == used && !below[i]) {
                        below[i] = true;
                        queue.push_back((int)i);
                    }
        }
        return below;
    }

    bool MayUse(int from, int to) const { return from == to || below_[from][to]; }

    const std::string& Name(int m) const { return table_.modules[m].name; }

    void Report(const std::string& path, int line, std::string text) {
        problems_->push_back({path, line, std::move(text)});
    }

    void CheckSystemInclude(const std::string& path, int line, const Place& from, const std::string& header) {
        const Family* family = FamilyOf(header);
        if (!family)
            return;
        const bool platformSide = from.module >= 0 && from.module == platform_;
        if (platformSide)
            return;
        const bool drives =
            from.kind == Place::Test || from.kind == Place::Support || from.kind == Place::Driver;
        if (drives && family->driver)
            return;
        Report(path, line,
               "<" + header + "> (" + family->name + ") is for platform/ only" +
                   (family->driver ? " (and tests, benchmarks and fuzz targets)" : ""));
    }

    void CheckProjectInclude(const std::string& path, int line, const Place& from,
                             const std::string& header) {
        if (from.kind == Place::Tool || from.kind == Place::Driver || from.kind == Place::Other)
            return;
        const Place to = Classify(header);
        if (to.kind == Place::Other || (to.kind == Place::Driver && !StartsWith(header, "tests/")))
            return; // relative to the including file
        const std::string& self = Name(from.module);
        const std::string who = from.kind == Place::Module ? self : "tests of " + self;
        switch (to.kind) {
        case Place::Module:
            if (!MayUse(from.module, to.module)) {
                Report(path, line,
                       who + " may not include " + header + " (" + Name(to.module) + " is not below " + self +
                           ")");
                return;
            }
            if (to.module == platform_ && from.module != platform_ && header.size() >= 10 &&
                header.compare(header.size() - 10, 10, "Internal.h") == 0) {
                Report(path, line, who + " may not include " + header + " (private to platform)");
                return;
            }
            if (from.kind == Place::Module && from.module == to.module && !from.part.empty() &&
                !to.part.empty())
                CheckParts(path, line, from, to.part, header);
            else if (from.kind == Place::Module && from.module == to.module && !from.part.empty() &&
                     to.part.empty())
                Report(path, line,
                       table_.modules[from.module].folder + "/" + from.part + " may not include " + header +
                           " (it gathers the parts)");
            return;
        case Place::Tool:
            if (from.kind == Place::Module)
                Report(path, line, self + " may not include the tool header " + header);
            return;
        case Place::Support:
            if (from.kind == Place::Module)
                Report(path, line, self + " may not include the test header " + header);
            else if (!MayUse(from.module, to.module))
                Report(path, line,
                       "tests of " + self + " may not include " + header + " (" + Name(to.module) +
                           " is not below " + self + ")");
            return;
        case Place::Test:
        case Place::Driver:
            if (from.kind == Place::Module)
                Report(path, line, self + " may not include the test header " + header);
            else if (from.kind != Place::Test || to.module != from.module)
                Report(path, line,
                       "tests of " + self + " may not include " + header + " (another module's tests)");
            return;
        case Place::Other:
            return;
        }
    }

    // A part includes only itself and the parts before it in its module's list; a folder of the module that
    // is not in the list is named once per file.
    void CheckParts(const std::string& path, int line, const Place& from, const std::string& toPart,
                    const std::string& header) {
        const std::string& module = Name(from.module);
        const std::string& folder = table_.modules[from.module].folder;
        const std::vector<std::string>& parts = table_.parts.at(module);
        auto fromAt = std::find(parts.begin(), parts.end(), from.part);
        auto toAt = std::find(parts.begin(), parts.end(), toPart);
        if (fromAt == parts.end() || toAt == parts.end() || toAt <= fromAt)
            return;
        for (size_t i = 0; i < table_.exceptions.size(); ++i) {
            const PartException& e = table_.exceptions[i];
            const bool fromMatches = path == e.from || StartsWith(path, e.from + "/");
            if (fromMatches && header == e.header) {
                used_[i] = true;
                return;
            }
        }
        Report(path, line,
               folder + "/" + from.part + " may not include " + header + " (" + toPart + " is not before " +
                   from.part + " in " + PartsListName(module) + ")");
    }

    const Table& table_;
    std::vector<Problem>* problems_;
    std::vector<std::vector<bool>> below_;
    std::vector<bool> used_; // per part exception
    int platform_ = -1;
};

bool IsSource(const fs::path& p) {
    static const std::set<std::string> extensions = {".h", ".hpp", ".hh",  ".inl",
                                                     ".c", ".cc",  ".cpp", ".cxx"};
    return extensions.count(p.extension().string()) != 0;
}

bool SkippedFolder(const std::string& name) {
    return name.empty() || name[0] == '.' || name == "build" || StartsWith(name, "build-");
}

} // namespace

Table ReadTable(const std::string& cmakeText, std::vector<Problem>* problems) {
    Table table;
    std::istringstream in(cmakeText);
    std::string line;
    int number = 0;
    enum { Outside, InModules, InParts, InExceptions } state = Outside;
    bool sawModules = false;
    std::map<std::string, int> rowOf;
    std::string partsOf;                      // the list being read: its module's name
    std::map<std::string, int> partsListLine; // module -> line of its parts list
    while (std::getline(in, line)) {
        ++number;
        std::string t = Trim(line);
        const size_t hash = t.find('#');
        if (hash != std::string::npos)
            t = Trim(t.substr(0, hash));
        if (state == Outside) {
            if (StartsWith(t, "set(GAME_MODULES")) {
                state = InModules;
                sawModules = true;
                t = Trim(t.substr(16));
            } else if (StartsWith(t, "set(PART_EXCEPTIONS")) {
                state = InExceptions;
                t = Trim(t.substr(19));
            } else if (StartsWith(t, "set(") && !Words(t.substr(4)).empty() &&
                       ModuleOfPartsList(Words(t.substr(4))[0], &partsOf)) {
                state = InParts;
                t = Trim(t.substr(4 + PartsListName(partsOf).size()));
                partsListLine[partsOf] = number;
                table.parts[partsOf];
            } else {
                continue;
            }
        }
        const bool closes = t.find(')') != std::string::npos;
        if (closes)
            t = t.substr(0, t.find(')'));
        if (state == InModules) {
            for (size_t q = t.find('"'); q != std::string::npos; q = t.find('"', q)) {
                const size_t end = t.find('"', q + 1);
                if (end == std::string::npos)
                    break;
                std::vector<std::string> words = Words(t.substr(q + 1, end - q - 1));
                q = end + 1;
                if (words.size() < 2) {
                    problems->push_back(
                        {"CMakeLists.txt", number, "module table: a row needs a module and a folder"});
                    continue;
                }
                Module m{words[0], words[1], {words.begin() + 2, words.end()}, number};
                if (rowOf.count(m.name))
                    problems->push_back(
                        {"CMakeLists.txt", number, "module table: " + m.name + " is named twice"});
                rowOf[m.name] = (int)table.modules.size();
                table.modules.push_back(std::move(m));
            }
        } else if (state == InParts) {
            for (const std::string& w : Words(t))
                table.parts[partsOf].push_back(w);
        } else if (state == InExceptions) {
            for (size_t q = t.find('"'); q != std::string::npos; q = t.find('"', q)) {
                const size_t end = t.find('"', q + 1);
                if (end == std::string::npos)
                    break;
                std::vector<std::string> words = Words(t.substr(q + 1, end - q - 1));
                q = end + 1;
                if (words.size() != 2) {
                    problems->push_back({"CMakeLists.txt", number,
                                         "part exception: a row needs a file or folder and a header"});
                    continue;
                }
                table.exceptions.push_back({words[0], words[1], number});
            }
        }
        if (closes)
            state = Outside;
    }
    if (!sawModules) {
        problems->push_back({"CMakeLists.txt", 0, "no module table (set(GAME_MODULES ...))"});
        return table;
    }
    for (const auto& [module, line] : partsListLine)
        if (!rowOf.count(module))
            problems->push_back(
                {"CMakeLists.txt", line, PartsListName(module) + ": " + module + " has no row in the table"});
    for (const Module& m : table.modules)
        for (const std::string& used : m.uses)
            if (!rowOf.count(used))
                problems->push_back({"CMakeLists.txt", m.line,
                                     "module table: " + m.name + " uses " + used + ", which has no row"});

    // Cycles: a depth-first walk that reports each cycle once, from the row where it is first entered.
    std::vector<int> state2(table.modules.size(), 0); // 0 new, 1 on the path, 2 done
    std::vector<int> path;
    std::function<void(int)> visit = [&](int at) {
        state2[at] = 1;
        path.push_back(at);
        for (const std::string& used : table.modules[at].uses) {
            auto it = rowOf.find(used);
            if (it == rowOf.end())
                continue;
            const int next = it->second;
            if (state2[next] == 1) {
                std::string text = "module cycle: ";
                auto from = std::find(path.begin(), path.end(), next);
                for (auto i = from; i != path.end(); ++i)
                    text += table.modules[*i].name + " -> ";
                text += table.modules[next].name;
                problems->push_back({"CMakeLists.txt", table.modules[next].line, text});
            } else if (state2[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state2[at] = 2;
    };
    for (size_t i = 0; i < table.modules.size(); ++i)
        if (state2[i] == 0)
            visit((int)i);
    // The build makes the modules in the table's order, so a row may only use the rows above it.
    for (size_t i = 0; i < table.modules.size(); ++i)
        for (const std::string& used : table.modules[i].uses) {
            auto it = rowOf.find(used);
            if (it != rowOf.end() && it->second >= (int)i && it->second != (int)i)
                problems->push_back({"CMakeLists.txt", table.modules[i].line,
                                     "module table: " + table.modules[i].name + " uses " + used +
                                         ", which comes later in the table"});
        }
    return table;
}

std::vector<std::string> SourceFiles(const fs::path& root, std::vector<Problem>* problems) {
    std::vector<std::string> files;
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    if (ec) {
        problems->push_back({root.string(), 0, "cannot be listed: " + ec.message()});
        return files;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) {
            problems->push_back({root.string(), 0, "cannot be listed: " + ec.message()});
            break;
        }
        const fs::path& p = it->path();
        if (it->is_directory()) {
            if (SkippedFolder(p.filename().string()))
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && IsSource(p))
            files.push_back(p.lexically_relative(root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<Problem> CheckTree(const fs::path& root) {
    std::vector<Problem> problems;
    std::ifstream cmake(root / "CMakeLists.txt", std::ios::binary);
    if (!cmake) {
        problems.push_back({"CMakeLists.txt", 0, "cannot be read"});
        return problems;
    }
    std::string cmakeText((std::istreambuf_iterator<char>(cmake)), {});
    const Table table = ReadTable(cmakeText, &problems);
    Checker checker(table, &problems);

    std::map<std::pair<std::string, std::string>, std::string> testNames; // (program, file name) -> path
    for (const std::string& rel : SourceFiles(root, &problems)) {
        std::ifstream in(root / rel, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        checker.CheckFile(rel, text);
        if (!FileNamespaceOf(rel).empty())
            for (Problem& p : CheckTestNamespace(rel, text))
                problems.push_back(std::move(p));
        if (StartsWith(rel, "tests/") && !FileNamespaceOf(rel).empty()) {
            const std::string program = checker.ProgramOf(rel);
            const std::string name = fs::path(rel).filename().string();
            auto [at, added] = testNames.emplace(std::make_pair(program, name), rel);
            if (!added)
                problems.push_back({rel, 0,
                                    "another test of " + program + " is also called " + name + " (" +
                                        at->second + "): the file names the namespace of a unity build"});
        }
    }
    checker.ReportUnusedExceptions();
    std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    return problems;
}

std::vector<Problem> WrapTestSources(const fs::path& root, std::vector<std::string>* changed) {
    std::vector<Problem> problems;
    for (const std::string& rel : SourceFiles(root, &problems)) {
        if (FileNamespaceOf(rel).empty())
            continue;
        std::string text;
        {
            std::ifstream in(root / rel, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), {});
        }
        std::string wrapped = text, why;
        if (!WrapTestNamespace(rel, &wrapped, &why)) {
            problems.push_back({rel, 0, "not wrapped: " + why});
            continue;
        }
        if (wrapped == text)
            continue;
        std::ofstream out(root / rel, std::ios::binary | std::ios::trunc);
        out << wrapped;
        if (!out)
            problems.push_back({rel, 0, "cannot be written"});
        else
            changed->push_back(rel);
    }
    return problems;
}

std::string FormatProblem(const Problem& problem) {
    return problem.file + ":" + std::to_string(problem.line) + ": " + problem.text;
}

} // namespace layout
