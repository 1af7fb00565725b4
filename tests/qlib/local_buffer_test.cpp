// local_buffer_t frees its block once and hands ownership on when moved.
#include "qlib/local_buffer.h"

#include <gtest/gtest.h>

#include <utility>

namespace local_buffer_test {

namespace {

TEST(LocalBufferTest, OwnsMovesAndReleasesItsBlock) {
    quillon::local_buffer_t empty;
    EXPECT_FALSE(empty);
    quillon::local_buffer_t a(LocalAlloc(LMEM_ZEROINIT, 16));
    ASSERT_TRUE(a);
    EXPECT_EQ(a.as<unsigned char>()[15], 0);
    void* block = a.get();
    quillon::local_buffer_t b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), block);
    void* kept = b.release();
    EXPECT_FALSE(b);
    LocalFree(kept);
    b.reset(LocalAlloc(0, 4)); // freed by the destructor (the sanitizer build checks)
}

} // namespace

} // namespace local_buffer_test
