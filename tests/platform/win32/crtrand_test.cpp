// The run-time library's generator: the sequence code written against it expects, per thread.
#include "platform/win32/crtrand.h"

#include <gtest/gtest.h>

#include <thread>

namespace crtrand_test {

TEST(CrtRand, GivesTheRunTimeSequenceInItsRangeAndRestartsOnSeed) {
    crt_srand(1);
    EXPECT_EQ(crt_rand(), 41);
    EXPECT_EQ(crt_rand(), 18467);
    EXPECT_EQ(crt_rand(), 6334);
    crt_srand(1);
    EXPECT_EQ(crt_rand(), 41);
    for (int i = 0; i < 1000; ++i) {
        const int v = crt_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, CRT_RAND_MAX);
    }
    int other = 0;
    std::thread([&] { other = crt_rand(); }).join(); // a new thread starts from seed 1
    EXPECT_EQ(other, 41);
}

} // namespace crtrand_test
