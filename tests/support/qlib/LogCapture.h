// Collects log lines (and other debugger output) for one test instead of writing a log file.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Everything logged so far, as UTF-8.
    const std::string& text() const { return text_; }
    bool contains(const std::string& piece) const { return text_.find(piece) != std::string::npos; }
    void clear() { text_.clear(); }

  private:
    std::string text_;
};

// A log file as the program writes it (UTF-16LE behind a byte-order mark) as UTF-8; empty when it cannot be
// read. raw, when given, receives the file's bytes.
std::string ReadLogFile(const std::filesystem::path& file, std::string* raw = nullptr);

// The first "*.log" file in the folder, read as ReadLogFile does; empty when there is none.
std::string ReadLogInFolder(const std::filesystem::path& folder, std::string* raw = nullptr);

} // namespace testsupport
