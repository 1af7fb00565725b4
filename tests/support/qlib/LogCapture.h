// Collects log lines (and other debugger output) for one test instead of writing a log file.
#pragma once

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

} // namespace testsupport
