// Font description sets for each family and language kind.
#include "qlib/FontDesc.h"

#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace FontDesc_test {

using namespace INTERNATIONAL;

namespace {

std::u16string face(const font_description& d) {
    return std::u16string(d.logfont.lfFaceName);
}

LocalizeInfoEx from_json(const char* json) {
    return LocalizeInfoEx(json, LocalizeInfoEx::environment{});
}

void expect_set(const font_set& s, const std::u16string& a, int wa, const std::u16string& b, int wb,
                int bold_a, int bold_b, BYTE charset, BYTE pitch, DWORD flags) {
    const int weights[4] = {wa, bold_a, wb, bold_b};
    const std::u16string faces[4] = {a, a, b, b};
    for (int i = 0; i < 4; ++i) {
        const LOGFONTW& lf = s.records[i].logfont;
        EXPECT_EQ(face(s.records[i]), faces[i]) << i;
        EXPECT_EQ(lf.lfWeight, weights[i]) << i;
        EXPECT_EQ(lf.lfQuality, i < 2 ? ANTIALIASED_QUALITY : NONANTIALIASED_QUALITY) << i;
        EXPECT_EQ(lf.lfCharSet, charset) << i;
        EXPECT_EQ(lf.lfPitchAndFamily, pitch) << i;
        EXPECT_EQ(s.records[i].flags, flags) << i;
        EXPECT_EQ(lf.lfHeight, 0);
        EXPECT_EQ(lf.lfWidth, 0);
        EXPECT_EQ(lf.lfItalic, 0);
        EXPECT_EQ(lf.lfOutPrecision, 0);
    }
}

} // namespace

TEST(FontDescTest, EnglishBuiltInSets) {
    LocalizeInfoEx info("no file");
    font_sets s = make_font_sets(info);
    expect_set(s.default_set, u"Arial", 400, u"Arial", 400, 700, 700, 0, 0, 0);
    expect_set(s.proportional, u"Trebuchet MS", 400, u"Trebuchet MS", 400, 700, 700, 0, 34, 3);
    expect_set(s.condensed, u"Segoe UI", 400, u"Segoe UI", 400, 700, 700, 0, 34, 3);
    expect_set(s.traditional, u"Georgia", 400, u"Georgia", 400, 700, 700, 0, 18, 3);
    // monospace_wo_anti is empty: records 3 and 4 use the monospace face
    expect_set(s.monospace, u"Lucida Console", 400, u"Lucida Console", 400, 700, 700, 0, 48, 0);
    expect_set(s.console, u"Consolas", 400, u"Consolas", 400, 700, 700, 0, 49, 0);
    // message: proportional; interface M: condensed; interface P: condensed
    EXPECT_EQ(face(s.message.records[0]), u"Trebuchet MS");
    EXPECT_EQ(face(s.interface_m.records[0]), u"Segoe UI");
    EXPECT_EQ(face(s.interface_p.records[0]), u"Segoe UI");
}

TEST(FontDescTest, JapaneseSetsWithWeightsAndTheSecondMonospaceFace) {
    LocalizeInfoEx info = from_json(R"({"1041": {"langid": 1041, "font": {"charset": 128,
        "monomessage": true, "monointerfacem": true, "condensedinterfacep": false,
        "proportional": [{"face": "Noto Sans CJK JP", "weight": 700}, "Other"],
        "condensed": {"face": "Noto Sans CJK JP", "weight": 50},
        "monospace": "MS Gothic", "monospace_wo_anti": "MS Gothic Bitmap"}}})");
    font_sets s = make_font_sets(info);
    expect_set(s.proportional, u"Noto Sans CJK JP", 700, u"Noto Sans CJK JP", 700, 900, 900, 128, 34, 3);
    expect_set(s.condensed, u"Noto Sans CJK JP", 50, u"Noto Sans CJK JP", 50, 350, 350, 128, 34, 3);
    expect_set(s.monospace, u"MS Gothic", 400, u"MS Gothic Bitmap", 400, 700, 700, 128, 48, 0);
    // console copies monospace_wo_anti
    expect_set(s.console, u"MS Gothic Bitmap", 400, u"MS Gothic Bitmap", 400, 700, 700, 128, 49, 0);
    // an empty list: no face, weights 400 and 700
    expect_set(s.traditional, u"", 400, u"", 400, 700, 700, 128, 18, 3);
    EXPECT_EQ(face(s.message.records[2]), u"MS Gothic Bitmap");
    EXPECT_EQ(face(s.interface_m.records[0]), u"MS Gothic");
    EXPECT_EQ(face(s.interface_p.records[0]), u"Noto Sans CJK JP");
    EXPECT_EQ(s.interface_p.records[0].logfont.lfWeight, 700);
}

TEST(FontDescTest, BoldWeightsAreLimitedTo100Through900) {
    struct {
        int weight, bold;
    } cases[] = {{400, 700}, {700, 900}, {50, 350}, {-500, 100}, {900, 900}, {0, 300}};
    for (auto c : cases) {
        font_entries list = {{"F", 1, c.weight}};
        font_set s = make_font_set(0, 34, 3, list);
        EXPECT_EQ(s.records[0].logfont.lfWeight, c.weight);
        EXPECT_EQ(s.records[1].logfont.lfWeight, c.bold) << c.weight;
        EXPECT_EQ(s.records[3].logfont.lfWeight, c.bold) << c.weight;
    }
}

TEST(FontDescTest, LongFaceNamesAreCutToTheField) {
    std::string longname(40, 'x');
    font_entries list = {{longname.c_str(), longname.size(), 400}};
    font_set s = make_font_set(0, 34, 3, list);
    EXPECT_EQ(face(s.records[0]), std::u16string(31, u'x'));
    EXPECT_EQ(s.records[0].logfont.lfFaceName[31], 0);
    // a surrogate pair is never split at the cut
    std::string emoji = std::string(30, 'y') + "\xF0\x9F\x98\x80";
    font_entries list2 = {{emoji.c_str(), emoji.size(), 400}};
    font_set s2 = make_font_set(0, 34, 3, list2);
    EXPECT_EQ(face(s2.records[0]), std::u16string(30, u'y'));
}

TEST(FontDescTest, MonostepFacesSkipItemsWithoutAFace) {
    LocalizeInfoEx info =
        from_json(R"({"1033": {"font": {"monostep": ["A", {"weight": 3}, {"face": "B"}, ""]}}})");
    face_list faces;
    make_monostep_faces(info, &faces);
    ASSERT_EQ(faces.faces.size(), 2u);
    ASSERT_EQ(faces.pointers.size(), 3u);
    EXPECT_EQ(std::u16string(faces.pointers[0]), u"A");
    EXPECT_EQ(std::u16string(faces.pointers[1]), u"B");
    EXPECT_EQ(faces.pointers[2], nullptr);
}

TEST(FontDescTest, CurrentLanguageSetsWithoutALocalizeFile) {
    testsupport::TempDir dir;
    testsupport::ScopedProgramRun run;
    setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
    EXPECT_FALSE(LocalizeInfoEx::instance().error.empty());
    EXPECT_EQ(face(proportional_font().records[0]), u"Trebuchet MS");
    EXPECT_EQ(&message_font(), &message_font());
    EXPECT_EQ(monostep_faces().pointers.size(), 1u);
}

} // namespace FontDesc_test
