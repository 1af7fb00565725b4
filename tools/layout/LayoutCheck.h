// The layout check: reads the module table of the top-level CMakeLists.txt and checks every include of the
// source tree against it.
//
// Rules:
// - A module includes only itself and the modules below it (its row of the table, followed to the bottom).
//   Inside a module with parts (a list <MODULE>_PARTS: PLATFORM_PARTS, BATTLE_PARTS), a part includes only
//   itself and the parts before it, and no file of the module outside its parts; a folder of the module that
//   the list does not name is a problem. PART_EXCEPTIONS names the breaches of the part order the tree still
//   has ("file-or-folder header" rows); an exception that no include needs is a problem too.
// - tests/<folder of M>/ and tests/support/<folder of M>/ follow M's rule and may include the test support
//   of M and of the modules below it, and the tools; tests/<M>/ may include its own folder in tests/.
// - A module includes no test or tool header; only platform and its tests include platform's *Internal.h.
//   A module whose folder lies under tools/ is a module for these rules, except the main.cpp of its program.
// - SDL, GL/epoxy/EGL, POSIX system headers, FreeType, fontconfig, ICU, mpg123, libcurl, GTK, libpng and
//   libjpeg are included only in platform/ (and its tests and test support); tests/, bench/ and fuzz/ may
//   include POSIX and SDL headers where they drive the platform.
// - The table itself names no unknown module and has no cycle.
// - A test or benchmark source keeps its code in a namespace named after the file
// (tools/layout/TestNamespace.h:
//   they are unity builds).
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace layout {

struct Module {
    std::string name;
    std::string folder; // relative to the tree's root, '/' between parts
    std::vector<std::string> uses;
    int line = 0; // in CMakeLists.txt
};

// A known breach of the part order that the tree still has: a file (or every file of a folder) may include
// one header of a later part. An exception no file needs is itself a problem.
struct PartException {
    std::string from;   // a file or folder, relative to the tree's root
    std::string header; // as the include names it
    int line = 0;       // in CMakeLists.txt
};

struct Table {
    std::vector<Module> modules;
    std::map<std::string, std::vector<std::string>> parts; // module -> its parts, lowest first
    std::vector<PartException> exceptions;
};

struct Problem {
    std::string file; // relative to the tree's root
    int line = 0;
    std::string text;
};

// Reads GAME_MODULES, the lists of parts and PART_EXCEPTIONS from the text of a top-level CMakeLists.txt.
// Faults of the table (no table, a row without a folder, an unknown module, a module named twice, a cycle)
// become problems.
Table ReadTable(const std::string& cmakeText, std::vector<Problem>* problems);

// The C/C++ sources and headers below root outside build folders and hidden folders, relative to root with
// '/' between parts, sorted.
std::vector<std::string> SourceFiles(const std::filesystem::path& root, std::vector<Problem>* problems);

// Checks the tree below root (its CMakeLists.txt and every file of SourceFiles). Problems come sorted by file
// and line.
std::vector<Problem> CheckTree(const std::filesystem::path& root);

// Gives every test and benchmark source below root that has none its file namespace (WrapTestNamespace) and
// names the files it changed; the problems are the files it could not wrap.
std::vector<Problem> WrapTestSources(const std::filesystem::path& root, std::vector<std::string>* changed);

// "file:line: text"
std::string FormatProblem(const Problem& problem);

} // namespace layout
