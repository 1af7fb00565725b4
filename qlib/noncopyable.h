// The empty base that forbids copying its derived class.
#pragma once

namespace quillon {

class noncopyable {
  protected:
    noncopyable() = default;
    ~noncopyable() = default;

  public:
    noncopyable(const noncopyable&) = delete;
    noncopyable& operator=(const noncopyable&) = delete;
};

} // namespace quillon
