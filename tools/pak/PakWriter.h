// Writes ".pak" archives: the tree of folders and files, raw-deflated index and members.
#pragma once

#include "platform/windows.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace paktool {

// Raw deflate (window bits -15) of bytes, as members and the index are stored.
std::string raw_deflate(const std::string& in, int level);

// FILETIME for seconds since 1970-01-01 UTC.
FILETIME filetime_from_unix(long long seconds);

class PakWriter {
  public:
    PakWriter();
    ~PakWriter();
    PakWriter(const PakWriter&) = delete;
    PakWriter& operator=(const PakWriter&) = delete;

    // Paths use '\' or '/' between components; missing parent folders are added. Children keep the order
    // in which they were added. Adding a path twice replaces the earlier file.
    void add_file(const std::string& path, const std::string& data, FILETIME write_time = {});
    void add_folder(const std::string& path, FILETIME write_time = {});
    // Adds every file and folder below dir (sorted by name), with their last-write times.
    bool add_directory(const std::string& dir, std::string* error);

    // Version fields: 1/0 stores names as UTF-8; 0/0 means the names are in the ANSI code page.
    void set_version(WORD low, WORD high) {
        version_low_ = low;
        version_high_ = high;
    }
    void set_level(int level) { level_ = level; }

    std::string build() const;
    bool save(const std::string& out_path, std::string* error) const;

  private:
    struct Node;
    Node* find_or_add(const std::string& path, bool folder, FILETIME t);
    std::unique_ptr<Node> root_;
    WORD version_low_ = 1;
    WORD version_high_ = 0;
    int level_ = 9;
};

} // namespace paktool
