// The closing table of `make bench`: each figure a benchmark program declared (bench/BenchFigure.h) compared
// with its peer benchmark or its limit, from the programs' JSON outputs.
//
// A figure is declared in a program's JSON context as the key "figure:NAME" with the value
// "OURS|PEER|TARGET": OURS is the run name of our benchmark, PEER the run name of a benchmark doing the same
// work per iteration or a limit time ("200ms", "3ms", "250us"), TARGET the least acceptable ratio
// PEER time / OURS time (1 means as fast as the peer, or within the limit). Times are wall times per
// iteration; with repetitions, the medians.
#pragma once

#include <string>
#include <vector>

namespace benchtable {

struct Figure {
    std::string name, ours, peer;
    double target = 0;
    double oursNs = -1, peerNs = -1; // -1: not found in the results
    std::string problem;             // why the figure has no ratio (a missing run, a bad declaration)
    int repetitions = 0;             // runs the median of our time was taken from (0: unknown)
    bool met() const { return problem.empty() && ratio() >= target; }
    double ratio() const { return oursNs > 0 && peerNs > 0 ? peerNs / oursNs : 0; }
};

class FigureTable {
  public:
    // Adds one program's JSON output; false with a message in `error` when it is not such an output.
    bool addResults(const std::string& json, std::string* error);
    // Every declared figure, in name order, with its times looked up across all results added.
    std::vector<Figure> figures() const;
    // The printed table: a heading, one line per figure and a closing count of figures met.
    std::string format() const;

  private:
    struct Run {
        std::string name;
        double ns;
        bool median; // an aggregate median rather than one iteration run
    };
    struct Declaration {
        std::string name, value;
    };
    bool findTime(const std::string& runName, double* ns, int* repetitions) const;
    std::vector<Run> runs_;
    std::vector<Declaration> declarations_;
};

// A limit such as "200ms", "3 ms", "250us", "1.5s" or "800ns" in nanoseconds; false when it is none.
bool ParseLimit(const std::string& text, double* ns);
// A time with three significant digits in the fitting unit ("412 us", "1.23 ms").
std::string FormatTime(double ns);

} // namespace benchtable
