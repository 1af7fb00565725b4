#include "tools/benchtable/FigureTable.h"

#include "qlib/Json.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>

namespace benchtable {

namespace {

bool UnitScale(const std::string& unit, double* scale) {
    static const std::map<std::string, double> kScales = {{"ns", 1.0}, {"us", 1e3}, {"ms", 1e6}, {"s", 1e9}};
    auto it = kScales.find(unit);
    if (it == kScales.end())
        return false;
    *scale = it->second;
    return true;
}

// Run names gain "/real_time", "/manual_time" or "/process_time" from how they are timed, and
// "/iterations:N", "/repeats:N", "/min_time:T" or "/min_warmup_time:T" from how long they run; a
// declaration may name them with or without any of these.
std::string WithoutTimingSuffix(const std::string& name) {
    std::string out = name;
    for (bool cut = true; cut;) {
        cut = false;
        const size_t slash = out.rfind('/');
        if (slash == std::string::npos || slash == 0)
            break;
        const std::string last = out.substr(slash + 1);
        for (const char* suffix : {"real_time", "manual_time", "process_time"})
            cut = cut || last == suffix;
        for (const char* prefix : {"iterations:", "repeats:", "min_time:", "min_warmup_time:"})
            cut = cut || last.rfind(prefix, 0) == 0;
        if (cut)
            out.resize(slash);
    }
    return out;
}

// Google Benchmark writes a counter that is not a number as a bare nan or inf, which JSON has no word for:
// such words outside strings read as null, so that one odd counter does not cost the file's figures.
std::string WithNonNumbersAsNull(const std::string& json) {
    std::string out;
    out.reserve(json.size());
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < json.size())
                out += json[++i];
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
            out += c;
            continue;
        }
        bool replaced = false;
        for (const char* word : {"-nan", "nan", "-inf", "inf", "NaN", "-Infinity", "Infinity"}) {
            const size_t n = std::strlen(word);
            if (json.compare(i, n, word) == 0 &&
                (i + n == json.size() || !std::isalnum(static_cast<unsigned char>(json[i + n])))) {
                out += "null";
                i += n - 1;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += c;
    }
    return out;
}

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

bool ParseLimit(const std::string& text, double* ns) {
    std::string t = Trim(text);
    char* end = nullptr;
    double value = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || !std::isfinite(value) || value <= 0)
        return false;
    double scale = 0;
    if (!UnitScale(Trim(end), &scale))
        return false;
    *ns = value * scale;
    return true;
}

std::string FormatTime(double ns) {
    const char* unit = "ns";
    double value = ns;
    if (ns >= 1e9) {
        unit = "s";
        value = ns / 1e9;
    } else if (ns >= 1e6) {
        unit = "ms";
        value = ns / 1e6;
    } else if (ns >= 1e3) {
        unit = "us";
        value = ns / 1e3;
    }
    char text[32];
    int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
    return text;
}

bool FigureTable::addResults(const std::string& json, std::string* error) {
    picojson::value root;
    std::string parseError;
    if (!quillon::ParseJson(WithNonNumbersAsNull(json), root, &parseError)) {
        *error = "not JSON: " + parseError;
        return false;
    }
    if (!root.is<picojson::object>() || !root.contains("benchmarks") ||
        !root.get("benchmarks").is<picojson::array>()) {
        *error = "not a benchmark output (no \"benchmarks\" array)";
        return false;
    }
    const picojson::value& context = root.get("context");
    if (context.is<picojson::object>())
        for (const auto& [key, value] : context.get<picojson::object>())
            if (key.rfind("figure:", 0) == 0 && value.is<std::string>())
                declarations_.push_back({key.substr(7), value.get<std::string>()});
    for (const picojson::value& entry : root.get("benchmarks").get<picojson::array>()) {
        if (!entry.is<picojson::object>() || entry.contains("error_occurred"))
            continue;
        const picojson::value &name = entry.get("run_name"), &type = entry.get("run_type"),
                              &time = entry.get("real_time"), &unit = entry.get("time_unit");
        if (!name.is<std::string>() || !type.is<std::string>() || !time.is<double>() ||
            !unit.is<std::string>())
            continue;
        double scale = 0;
        if (!UnitScale(unit.get<std::string>(), &scale))
            continue;
        bool median = false;
        if (type.get<std::string>() == "aggregate") {
            const picojson::value& aggregate = entry.get("aggregate_name");
            if (!aggregate.is<std::string>() || aggregate.get<std::string>() != "median")
                continue;
            median = true;
        } else if (type.get<std::string>() != "iteration") {
            continue;
        }
        runs_.push_back({name.get<std::string>(), time.get<double>() * scale, median});
    }
    return true;
}

// The median of the iteration runs of that name; a reported median where the runs themselves were left out.
bool FigureTable::findTime(const std::string& runName, double* ns, int* repetitions) const {
    std::string wanted = WithoutTimingSuffix(runName);
    std::vector<double> times;
    double reportedMedian = -1;
    for (const Run& run : runs_) {
        if (WithoutTimingSuffix(run.name) != wanted)
            continue;
        if (run.median)
            reportedMedian = run.ns;
        else
            times.push_back(run.ns);
    }
    if (!times.empty()) {
        *ns = Median(times);
        *repetitions = (int)times.size();
        return true;
    }
    if (reportedMedian >= 0) {
        *ns = reportedMedian;
        *repetitions = 0;
        return true;
    }
    return false;
}

std::vector<Figure> FigureTable::figures() const {
    std::map<std::string, Figure> byName;
    for (const Declaration& d : declarations_) {
        Figure f;
        f.name = d.name;
        size_t first = d.value.find('|'),
               second = d.value.find('|', first == std::string::npos ? 0 : first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            f.problem = "bad declaration \"" + d.value + "\"";
            byName[f.name] = f;
            continue;
        }
        f.ours = Trim(d.value.substr(0, first));
        f.peer = Trim(d.value.substr(first + 1, second - first - 1));
        std::string target = Trim(d.value.substr(second + 1));
        char* end = nullptr;
        f.target = std::strtod(target.c_str(), &end);
        if (target.empty() || *end != '\0' || !(f.target > 0)) {
            f.problem = "bad target \"" + target + "\"";
        } else if (!findTime(f.ours, &f.oursNs, &f.repetitions)) {
            f.problem = "no run \"" + f.ours + "\"";
        } else if (!ParseLimit(f.peer, &f.peerNs)) {
            int peerRepetitions = 0;
            if (!findTime(f.peer, &f.peerNs, &peerRepetitions))
                f.problem = "no run \"" + f.peer + "\"";
        }
        if (f.oursNs <= 0 && f.problem.empty())
            f.problem = "no time measured";
        byName[f.name] = f;
    }
    std::vector<Figure> out;
    for (auto& entry : byName)
        out.push_back(entry.second);
    return out;
}

std::string FigureTable::format() const {
    std::vector<Figure> all = figures();
    size_t width = 6;
    for (const Figure& f : all)
        width = std::max(width, f.name.size());
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "%-*s  %10s  %12s  %7s  %8s\n", (int)width, "figure", "ours",
                  "peer/limit", "ratio", "target");
    text += line;
    int met = 0;
    for (const Figure& f : all) {
        char target[32];
        std::snprintf(target, sizeof target, ">= %.2f", f.target);
        if (!f.problem.empty()) {
            std::snprintf(line, sizeof line, "%-*s  %10s  %12s  %7s  %8s  %s\n", (int)width, f.name.c_str(),
                          f.oursNs > 0 ? FormatTime(f.oursNs).c_str() : "-",
                          f.peerNs > 0 ? FormatTime(f.peerNs).c_str() : "-", "-", target, f.problem.c_str());
        } else {
            met += f.met() ? 1 : 0;
            std::snprintf(line, sizeof line, "%-*s  %10s  %12s  %7.2f  %8s  %s\n", (int)width, f.name.c_str(),
                          FormatTime(f.oursNs).c_str(), FormatTime(f.peerNs).c_str(), f.ratio(), target,
                          f.met() ? "met" : "BELOW");
        }
        text += line;
    }
    std::snprintf(line, sizeof line,
                  "%d of %zu figures meet their target (ratio = peer or limit time / our time)\n", met,
                  all.size());
    text += line;
    return text;
}

} // namespace benchtable
