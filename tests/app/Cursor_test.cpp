// Cursor table, animation frames, the automatic glide and screenshot names.
#include "app/Cursor.h"
#include "app/Settings.h"
#include "platform/win32/registry.h"
#include "qlib/FileName.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace Cursor_test {

namespace {

CursorRecord Record(const char16_t* name, uint32_t frames, uint32_t ms) {
    CursorRecord r;
    r.name = name;
    r.cellWidth = 32;
    r.cellHeight = 32;
    for (int i = 0; i < 16; ++i) {
        r.hotSpots[i] = {i, 2 * i};
        r.animation[i] = {frames, ms};
    }
    return r;
}

TEST(CursorTableTest, RecordsRoundTripAndATrailingPartialRecordIsIgnored) {
    std::vector<CursorRecord> in{Record(u"cursor", 4, 100), Record(u"*", 1, 0),
                                 Record(u"longer_name_here", 2, 50)};
    std::vector<BYTE> bytes = SerializeCursorTable(in);
    ASSERT_EQ(bytes.size(), 3 * kCursorRecordSize);
    bytes.resize(bytes.size() + 100, 0xAB);
    auto out = ParseCursorTable(bytes.data(), bytes.size());
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].name, u"cursor");
    EXPECT_EQ(out[1].name, u"*");
    EXPECT_EQ(out[2].name, u"longer_name_her"); // at most 15 characters stored
    EXPECT_EQ(out[0].hotSpots[5].y, 10);
    EXPECT_EQ(out[0].animation[3].durationMs, 100u);
}

TEST(CursorTableTest, ANameWithoutTerminatorStopsAtItsField) {
    std::vector<BYTE> bytes(kCursorRecordSize, 0);
    for (int i = 64; i < 96; i += 2)
        bytes[(size_t)i] = 'A';
    bytes[96] = 0x20; // cell width right behind the name
    auto out = ParseCursorTable(bytes.data(), bytes.size());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].name, std::u16string(16, u'A'));
    EXPECT_EQ(out[0].cellWidth, 32);
}

TEST(CursorFrameTest, FourFramesOfATenthAdvanceEveryTenthAndWrap) {
    CursorRecord r = Record(u"c", 4, 100);
    double clock = 0;
    std::vector<int> frames;
    for (int i = 0; i < 10; ++i)
        frames.push_back(AdvanceCursorFrame(&r, 2, &clock, 0.1000001, nullptr));
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 0, 1, 2, 3, 0, 1, 2}));
}

TEST(CursorFrameTest, SystemArrowAndZeroDurationDoNotAnimate) {
    CursorRecord arrow = Record(u"*", 4, 100);
    double clock = 0;
    EXPECT_EQ(AdvanceCursorFrame(&arrow, 1, &clock, 0.5, nullptr), 0);
    EXPECT_EQ(clock, 0.0);
    CursorRecord still = Record(u"c", 4, 0);
    EXPECT_EQ(AdvanceCursorFrame(&still, 1, &clock, 0.5, nullptr), 0);
    EXPECT_EQ(CursorColumn(CSRTYPE_HIDDEN), 0);
    EXPECT_EQ(CursorColumn(3), 3);
}

POINT g_mouse;
int g_moves = 0;
bool GetMouse(POINT* p) {
    *p = g_mouse;
    return true;
}
void SetMouse(int x, int y) {
    g_mouse = {x, y};
    ++g_moves;
}

TEST(CursorGlideTest, QuarterOfTheWayEachSixtiethLandingOnTheTarget) {
    ResetCursorAutoMove();
    g_mouse = {0, 0};
    g_cursor.target = {400, 100};
    CursorMover m{GetMouse, SetMouse};
    UpdateCursorAutoMove(1.0 / 60.0 + 1e-9, true, 4, m);
    EXPECT_EQ(g_mouse.x, 100);
    EXPECT_EQ(g_mouse.y, 25);
    for (int i = 0; i < 100 && g_cursor.target.x >= 0; ++i)
        UpdateCursorAutoMove(1.0 / 60.0 + 1e-9, true, 4, m);
    EXPECT_EQ(g_mouse.x, 400);
    EXPECT_EQ(g_mouse.y, 100);
    EXPECT_EQ(g_cursor.target.x, -1); // reached: reset
}

TEST(CursorGlideTest, MovingTheMouseTwiceStopsTheGlide) {
    ResetCursorAutoMove();
    g_mouse = {0, 0};
    g_cursor.target = {400, 400};
    CursorMover m{GetMouse, SetMouse};
    UpdateCursorAutoMove(1.0 / 60.0 + 1e-9, true, 4, m);
    g_mouse = {7, 7};
    UpdateCursorAutoMove(1.0 / 60.0 + 1e-9, true, 4, m);
    EXPECT_GE(g_cursor.target.x, 0);
    g_mouse = {9, 9};
    UpdateCursorAutoMove(1.0 / 60.0 + 1e-9, true, 4, m);
    EXPECT_EQ(g_cursor.target.x, -1);
}

TEST(ScreenshotNameTest, DateTimeNamesGetACounterWithinOneSecond) {
    SYSTEMTIME t{2026, 12, 0, 3, 14, 5, 9, 0};
    EXPECT_EQ(ScreenshotFileName(u"\\home\\ss\\", t, u".png", 0), u"\\home\\ss\\261203_140509.png");
    EXPECT_EQ(ScreenshotFileName(u"\\home\\ss", t, u".png", 1), u"\\home\\ss\\261203_140509(1).png");
    EXPECT_EQ(std::u16string(CaptureExtension(1)), u".jpg");
    EXPECT_EQ(std::u16string(CaptureExtension(3)), u".png");
    EXPECT_EQ(std::u16string(CaptureExtension(2)), u".");
}

} // namespace

namespace {

TEST(CursorCellTest, CellsAreCutByColumnAndFrameAndClippedToTheSheet) {
    // A 4 x 2 sheet of 2 x 1 cells: pixel value = x + 10 * y.
    std::vector<uint32_t> sheet(8);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            sheet[(size_t)(y * 4 + x)] = (uint32_t)(x + 10 * y);
    EXPECT_EQ(CutCursorCell(sheet, 4, 2, 2, 1, 1, 1), (std::vector<uint32_t>{12, 13}));
    EXPECT_EQ(CutCursorCell(sheet, 4, 2, 2, 1, 0, 0), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(CutCursorCell(sheet, 4, 2, 2, 1, 2, 0), (std::vector<uint32_t>{0, 0})); // beyond the sheet
}

} // namespace

namespace {

TEST(FrameRateOverlayTest, TextCarriesRateModeFormatsAndMouse) {
    std::u16string t = FrameRateText(59.94, true, 1280, 720, true, 60, "X8R8G8B8", "A8R8G8B8", POINT{12, -3});
    EXPECT_EQ(t, u"FPS=59.94 REC\r\n1280x720(Win:60Hz)\r\nX8R8G8B8(A8R8G8B8)\r\n(12,-3)");
}

} // namespace

namespace {

TEST(CursorTableTest, ACursorImageBeyondTheTableBecomesItsLastRecord) {
    testsupport::TempDir dir;
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    std::vector<CursorRecord> records{Record(u"*", 1, 0), Record(u"a", 1, 0), Record(u"b", 1, 0)};
    std::vector<BYTE> bytes = SerializeCursorTable(records);
    dir.write("data/mainCursor.dat", std::string(bytes.begin(), bytes.end()));
    g_settings.cursorImage = 9;
    LoadCursorTable();
    EXPECT_EQ(g_cursor.table.size(), 3u);
    EXPECT_EQ(g_settings.cursorImage, 2u);
    g_settings.cursorImage = 1;
    LoadCursorTable();
    EXPECT_EQ(g_settings.cursorImage, 1u);
    unsetenv("VELMORRA_PROGRAM_DIR");
}

TEST(CursorTableTest, ASheetThatCannotBeLoadedIsReportedOnceAndNotTriedAgain) {
    testsupport::TempDir dir;
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    std::vector<CursorRecord> records{Record(u"good", 1, 0), Record(u"missing", 1, 0), Record(u"bad", 1, 0)};
    std::vector<BYTE> bytes = SerializeCursorTable(records);
    dir.write("data/mainCursor.dat", std::string(bytes.begin(), bytes.end()));
    dir.write("bmp/good.png", imagefixtures::FlatPicture(d3dxpic::FileKind::Png, 64, 32, 0xFF00FF00));
    dir.write("bmp/bad.png", "not a picture at all");
    g_settings.cursorImage = 0;
    LoadCursorTable();
    testsupport::LogCapture log;
    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_TRUE(LoadCursorSheet(0));
        EXPECT_FALSE(LoadCursorSheet(1));
        EXPECT_FALSE(LoadCursorSheet(2));
    }
    EXPECT_TRUE(CursorSheetFailed(1));
    EXPECT_FALSE(CursorSheetFailed(0));
    auto count = [&log](const std::string& piece) {
        size_t n = 0;
        for (size_t at = log.text().find(piece); at != std::string::npos; at = log.text().find(piece, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("Cursor: the picture \"missing\" of entry 1"), 1u) << log.text();
    EXPECT_EQ(count("Cursor: the picture \"bad\" of entry 2"), 1u) << log.text();
    EXPECT_EQ(count("File not found."), 1u) << log.text();
    // A table read anew tries again.
    LoadCursorTable();
    EXPECT_FALSE(CursorSheetFailed(1));
    EXPECT_FALSE(LoadCursorSheet(1));
    EXPECT_EQ(count("of entry 1"), 2u);
    unsetenv("VELMORRA_PROGRAM_DIR");
}

} // namespace

} // namespace Cursor_test
