// The viewers' part helpers: comparison colours by the sign of the change, increasing serials, under-lines
// only on a viewer with a part list, the status line front ends' arguments, the balloon viewer's show token
// and the parts a viewer draws while they are held.
#include "camp/viewers.h"
#include "tests/support/camp/CampFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ViewerParts_test {

namespace {

using namespace quillon;

class ViewerTest : public camptest::CampTest {};

TEST_F(ViewerTest, ComparisonColoursFollowTheSignOfTheChange) {
    EXPECT_EQ(camp::delta_colour(3), 0xff6ab5ffu);
    EXPECT_EQ(camp::delta_colour(-1), 0xffff796au);
    EXPECT_EQ(camp::delta_colour(0), 0u);
}

TEST_F(ViewerTest, ComparisonPartsGetIncreasingSerialsAndTheColourOfTheirChange) {
    auto system = MakeSystem(std::make_shared<camptest::test_facility_t>());
    camp::status_viewer_t viewer(*system);
    data::item_t item;
    auto first = viewer.make_equipment_part(item, true, 0);
    auto second = viewer.make_equipment_part(item, true, 5);
    EXPECT_GT(second->serial, first->serial);
    EXPECT_EQ(camp::status_viewer_t::last_serial(), second->serial);
}

TEST_F(ViewerTest, UnderLinesNeedAPartList) {
    auto system = MakeSystem(std::make_shared<camptest::test_facility_t>());
    camp::balloon_viewer_t viewer(*system);
    viewer.has_part_list = false;
    viewer.add_under_line(1, 2, 0, 0, 10, 0);
    EXPECT_TRUE(viewer.under_lines().empty());
    viewer.has_part_list = true;
    viewer.add_under_line(1, 2, 0, 5, 10, 5);
    ASSERT_EQ(viewer.under_lines().size(), 1u);
    EXPECT_EQ(viewer.under_lines()[0]->colour, 0xff4937ecu);
    EXPECT_EQ(viewer.under_lines()[0]->b, 2);
}

struct recording_status_t : camp::status_viewer_t {
    using status_viewer_t::status_viewer_t;
    struct call_t {
        int32_t unit, n, f, v, s;
        std::array<int32_t, 4> c;
        std::array<int32_t, 3> e;
        int32_t kind;
        bool operator==(const call_t&) const = default;
    };
    std::shared_ptr<part_t> make_lines(int32_t unit, int32_t n, int32_t f, int32_t v, int32_t s,
                                       const int32_t c[4], const int32_t e[3], int32_t kind) override {
        calls.push_back({unit, n, f, v, s, {c[0], c[1], c[2], c[3]}, {e[0], e[1], e[2]}, kind});
        return status_viewer_t::make_lines(unit, n, f, v, s, c, e, kind);
    }
    std::vector<call_t> calls;
};

TEST_F(ViewerTest, StatusLineFrontEndsFixTheirArguments) {
    auto system = MakeSystem(std::make_shared<camptest::test_facility_t>());
    recording_status_t viewer(*system);
    const int32_t extra = 7;
    using call_t = recording_status_t::call_t;
    const std::vector<std::pair<std::shared_ptr<void>, call_t>> cases = {
        {camp::status_line_builder(&viewer, 10, 3), call_t{10, 0, 0, 0, 1, {0, 4, 0, 0}, {0, 0, 0}, 3}},
        {camp::status_lines_plain(&viewer, 10), call_t{10, 0, 0, 0, 0, {0, 4, 0, 0}, {0, 0, 0}, 0}},
        {camp::status_lines_with_value(&viewer, 10, 9), call_t{10, 0, 0, 9, 1, {0, 4, 0, 0}, {0, 0, 0}, 0}},
        {camp::buildup_preview_part(&viewer, 10, 2, 4), call_t{10, 2, 1, 0, 1, {0, 4, 0, 0}, {0, 0, 0}, 4}},
        {camp::status_lines_with_extra(&viewer, 10, extra, 5),
         call_t{10, 0, 0, 0, 1, {0, 4, 0, 0}, {7, 0, 1}, 5}},
        {camp::status_lines_with_change(&viewer, 10, 1, 2, 3),
         call_t{10, 0, 0, 0, 1, {1, 2, 3, 0}, {0, 0, 0}, 2}},
        {camp::status_lines_with_first_change(&viewer, 10, 6, 1),
         call_t{10, 0, 0, 0, 1, {6, 4, 0, 1}, {0, 0, 0}, 1}},
    };
    ASSERT_EQ(viewer.calls.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_TRUE(cases[i].first) << i;
        EXPECT_EQ(viewer.calls[i], cases[i].second) << i;
    }
    EXPECT_FALSE(camp::status_lines_plain(nullptr, 10));
}

TEST_F(ViewerTest, TheBalloonShowsWhileItsTokenAndPartsAreHeld) {
    texts.texts[51] = {u"Organise", u"Sort the list."};
    auto system = MakeSystem(std::make_shared<camptest::test_facility_t>());
    camp::balloon_viewer_t viewer(*system);
    EXPECT_FALSE(viewer.shown());
    std::shared_ptr<void> token = viewer.show();
    EXPECT_EQ(viewer.show(), token);
    EXPECT_TRUE(viewer.shown());
    auto help = viewer.help_part(51);
    std::vector<camp::view_line_t> lines = viewer.live_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, u"Organise");
    EXPECT_EQ(lines[1].text, u"Sort the list.");
    help.reset();
    EXPECT_TRUE(viewer.live_lines().empty());
    token.reset();
    EXPECT_FALSE(viewer.shown());
}

} // namespace

} // namespace ViewerParts_test
