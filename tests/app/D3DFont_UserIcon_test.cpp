// Icon sheet layouts: divisions from the picture, refused sizes, icon rectangles and sampler filters.
#include "app/D3DFont_UserIcon.h"
#include "platform/d3d9/d3d9types.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace D3DFont_UserIcon_test {

namespace {

TEST(UserIconLayout, DivisionsComeFromThePictureSize) {
    D3DFont_UserIconLayout l;
    ASSERT_TRUE(D3DFont_UserIconLayoutFor(256, 130, 16, &l));
    EXPECT_EQ(l.div_x, 16);
    EXPECT_EQ(l.div_y, 8);
    EXPECT_EQ(l.size, 16);
    ASSERT_TRUE(D3DFont_UserIconLayoutFor(0, 0, 24, &l)); // nothing loaded: one icon
    EXPECT_EQ(l.div_x, 1);
    EXPECT_EQ(l.div_y, 1);
}

TEST(UserIconLayout, ZeroOrNegativeSizesAreRefusedWithALogLine) {
    struct Case {
        int width, height, size;
    } cases[] = {{256, 256, 0}, {256, 256, -16}, {10, 256, 16}, {256, 10, 16}};
    for (const Case& c : cases) {
        testsupport::LogCapture log;
        D3DFont_UserIconLayout l{7, 7, 7};
        EXPECT_FALSE(D3DFont_UserIconLayoutFor(c.width, c.height, c.size, &l));
        EXPECT_EQ(l.div_x, 7); // untouched
        EXPECT_TRUE(log.contains("D3DFont_UserIcon")) << log.text();
    }
    testsupport::LogCapture log;
    EXPECT_TRUE(D3DFont_UserIconLayoutValid(D3DFont_UserIconLayout{}, "D3DFont::SetGlobalUserIcon"));
    EXPECT_FALSE(
        D3DFont_UserIconLayoutValid(D3DFont_UserIconLayout{0, 16, 16}, "D3DFont::SetGlobalUserIcon"));
    EXPECT_FALSE(
        D3DFont_UserIconLayoutValid(D3DFont_UserIconLayout{16, -1, 16}, "D3DFont::SetGlobalUserIcon"));
    EXPECT_FALSE(
        D3DFont_UserIconLayoutValid(D3DFont_UserIconLayout{16, 16, 0}, "D3DFont::SetGlobalUserIcon"));
    EXPECT_TRUE(log.contains("D3DFont::SetGlobalUserIcon"));
}

TEST(UserIconLayout, IconsLieInRowsOfTheSheet) {
    D3DFont_UserIconLayout l{16, 16, 16};
    RECT r = D3DFont_UserIconSource(l, 5);
    EXPECT_EQ(r.left, 80);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.right, 96);
    EXPECT_EQ(r.bottom, 16);
    r = D3DFont_UserIconSource(l, 17);
    EXPECT_EQ(r.left, 16);
    EXPECT_EQ(r.top, 16);
    r = D3DFont_UserIconSource(l, 300); // beyond the sheet: below it, not checked
    EXPECT_EQ(r.top, 18 * 16);
    r = D3DFont_UserIconSource(l, 0xFFFFFFFFu);
    EXPECT_GT(r.bottom, r.top);
    r = D3DFont_UserIconSource(D3DFont_UserIconLayout{0, 0, 16}, 3);
    EXPECT_EQ(r.right, 0);
}

TEST(UserIconLayout, FiltersArePointOnlyAtNaturalSize) {
    auto f = D3DFont_UserIconFiltersFor(10, 26, 16, true);
    EXPECT_EQ(f.min_mag, (DWORD)D3DTEXF_POINT);
    EXPECT_EQ(f.mip, (DWORD)D3DTEXF_NONE);
    f = D3DFont_UserIconFiltersFor(10, 42, 16, true);
    EXPECT_EQ(f.min_mag, (DWORD)D3DTEXF_LINEAR);
    EXPECT_EQ(f.mip, (DWORD)D3DTEXF_LINEAR);
    f = D3DFont_UserIconFiltersFor(10, 42, 16, false);
    EXPECT_EQ(f.mip, (DWORD)D3DTEXF_NONE);
}

} // namespace

} // namespace D3DFont_UserIcon_test
