// A text converter's writer that fills one wide program string.
#pragma once

#include "qlib/TextEncoding.h"
#include "qlib/basic_string.h"

#include <new>

namespace quillon::string_detail {

template <class T> class TStringWriter;

// Reserves a fresh block of the string for the converter, sets its final length, or empties the string when
// the conversion fails.
template <> class TStringWriter<char16_t> : public TRANS_CODE::Writer<char16_t> {
  public:
    explicit TStringWriter(basic_string_t<char16_t>& target) : target_(target) {}

    char16_t* Allocate(int32_t n) override {
        using block_t = basic_string_t<char16_t>::block_t;
        reserved_ = n > 0 ? n : 1;
        block_t* block = basic_string_t<char16_t>::allocate(reserved_);
        if (!block)
            throw std::bad_alloc();
        block->text()[0] = 0;
        target_ = basic_string_t<char16_t>::adopt(block);
        return block->text();
    }
    void Resize(int32_t n) override {
        using block_t = basic_string_t<char16_t>::block_t;
        block_t* block = target_.block();
        if (!block)
            return;
        if (n < 0) {
            n = 0;
            while (n < reserved_ && block->text()[n] != 0)
                ++n;
        }
        if (n > reserved_)
            n = reserved_;
        if (n == 0) {
            target_ = basic_string_t<char16_t>();
            return;
        }
        block->length = n;
        block->text()[n] = 0;
    }
    void Clear() override { target_ = basic_string_t<char16_t>(); }

  private:
    basic_string_t<char16_t>& target_;
    int32_t reserved_ = 0;
};

} // namespace quillon::string_detail
