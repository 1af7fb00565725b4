// The battle text table: loading the tagged document (numbers, lists, the warnings), lookups and the seam the
// game data reads through, and the messages: markup cleaning and the tag fills.
#include "battle/state/btText.h"
#include "data/BattleTextSource.h"
#include "qlib/FileName.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace btText_test {

namespace {

using namespace quillon;
using btText::entry_t;
using btText::message_t;

// The wide text of an entry as a standard string ("<null>" for no entry).
std::u16string W(const entry_t* e) {
    if (!e)
        return u"<null>";
    const basic_string_t<char16_t>& w = entry_t::wide(e);
    return std::u16string(w.c_str() ? w.c_str() : u"", size_t(w.length()));
}

class BattleTexts : public ::testing::Test {
  protected:
    void SetUp() override { btText::reset(); }
    void TearDown() override { btText::reset(); }
    void Serve(const std::string& json) { files.set(u"btText", testsupport::tagged_from_json(json)); }

    testsupport::FakeDataFiles files;
    testsupport::LogCapture log;
};

TEST_F(BattleTexts, NumbersListsAndVariantsReadAsWritten) {
    // The JSON writer orders an object's members by name: " +12" before "0012", "013" before "13".
    Serve(R"({
      "1": {"5": ["only"], "6": ["a", null, "c"], "7": [null, "x", null], "8": [],
            "9": [12, true], "10": "plain", "0012": "first", " +12": "second",
            "13": ["p", "q"], "013": ["r", "s"], "-13": "negative", "words": "zero",
            "99999999999": "big", "-99999999999": "small"},
      "groupless": {"1": "in group zero"}
    })");
    struct Case {
        int32_t group, id;
        uint32_t n;
        const char16_t* text;
    };
    const Case cases[] = {
        {1, 5, 0, u"only"},
        {1, 5, 1, u"<null>"}, // one element makes no list
        {1, 6, 0, u"a"},
        {1, 6, 1, u""},
        {1, 6, 2, u"c"},
        {1, 6, 3, u"<null>"},
        {1, 7, 0, u"null"},
        {1, 7, 1, u"x"},
        {1, 7, 2, u""}, // a first null reads "null"
        {1, 8, 0, u"<null>"},
        {1, 9, 0, u"12"},
        {1, 9, 1, u"true"},
        {1, 10, 0, u"plain"},
        {1, 10, 1, u"<null>"},
        {1, 12, 0, u"first"}, // a later name of the same number replaces
        {1, 13, 0, u"p"},
        {1, 13, 1, u"s"},
        {1, 13, 2, u"p"},
        {1, 13, 3, u"q"}, // lists append
        {1, -13, 0, u"negative"},
        {1, 0, 0, u"zero"},
        {1, INT32_MAX, 0, u"big"},
        {1, INT32_MIN, 0, u"small"},
        {0, 1, 0, u"in group zero"},
        {2, 1, 0, u"<null>"},
        {1, 99, 0, u"<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(W(btText::text_at(c.group, c.id, c.n)), c.text) << c.group << "/" << c.id << "/" << c.n;
    EXPECT_EQ(btText::text(1, 6), btText::text_at(1, 6, 0));
    EXPECT_TRUE(log.text().empty()) << log.text();
}

TEST_F(BattleTexts, BadPartsAreSkippedWithTheirWarnings) {
    Serve(R"({"1": {"2": "kept", "3": {"a": 1}, "4": 5, "5": false, "6": null, "7": {"$binary": "00"}},
              "2": [1, 2], "3": {"1": "also kept"}})");
    EXPECT_EQ(W(btText::text(1, 2)), u"kept");
    EXPECT_EQ(W(btText::text(3, 1)), u"also kept");
    EXPECT_EQ(btText::text(1, 4), nullptr);
    for (const char* name : {"3", "4", "5", "6", "7"})
        EXPECT_TRUE(
            log.contains(std::string("battle/btText(154): warning: btText unknown value type. ") + name))
            << name << "\n"
            << log.text();
    EXPECT_TRUE(log.contains("battle/btText(158): warning: btText unknown group type.")) << log.text();

    btText::reset();
    log.clear();
    Serve(R"(["not", "an", "object"])");
    EXPECT_EQ(btText::text(0, 0), nullptr);
    EXPECT_TRUE(log.contains("battle/btText(162): warning: btText unknown root type.")) << log.text();
}

TEST_F(BattleTexts, AFailedLoadIsNotRetriedUntilTheReset) {
    EXPECT_EQ(btText::text(1, 1), nullptr);
    EXPECT_EQ(log.text(), "battle/btText(165): warning: btText load error.\r\n") << log.text();
    Serve(R"({"1": {"1": "late"}})");
    EXPECT_EQ(btText::text(1, 1), nullptr);
    EXPECT_EQ(files.reads(u"btText"), 1);
    btText::reset();
    EXPECT_EQ(W(btText::text(1, 1)), u"late");
    EXPECT_EQ(W(btText::text(1, 1)), u"late");
    EXPECT_EQ(files.reads(u"btText"), 2);
}

TEST_F(BattleTexts, FormsAreConvertedOnceAndAssignmentDropsThem) {
    Serve(R"({"1": {"1": "Caf\u00e9", "2": "Caf\u00e9"}})");
    const entry_t* e = btText::text(1, 1);
    const basic_string_t<char16_t>& first = entry_t::wide(e);
    EXPECT_EQ(&first, &entry_t::wide(e));
    EXPECT_EQ(W(e), u"Caf\u00e9");
    EXPECT_EQ(std::string(entry_t::ansi(e).c_str()), "Caf\xe9");
    // Equal texts share one string block.
    EXPECT_EQ(btText::text(1, 2)->text.c_str(), e->text.c_str());
    entry_t copy;
    entry_t::wide(&copy);
    copy = *e;
    EXPECT_FALSE(copy.wide_form);
    EXPECT_FALSE(copy.ansi_form);
    EXPECT_EQ(entry_t::wide(nullptr).length(), 0);
    EXPECT_EQ(entry_t::ansi(nullptr).length(), 0);
}

TEST_F(BattleTexts, ExpandCleansTheMarkupAndKeepsTheFillTags) {
    Serve(R"({"2": {
      "1": "<d><wHello> <unit>, <s1>take <item><i>!",
      "2": ["first", "second <w>and<wx<y>"],
      "3": "<dd><sx>kept: <d <num> <str> <a> <x1>"
    }})");
    EXPECT_EQ(btText::expand(1).text, u"Hello <unit>, take <item>!");
    EXPECT_EQ(btText::expand(2, 1).text, u"second andx<y");
    EXPECT_EQ(btText::expand(3).text, u"kept: <d <num> <str> <a> <x1>");
    EXPECT_EQ(btText::expand(2, 2).text, u"");
    EXPECT_EQ(btText::expand(9).text, u"");
    EXPECT_EQ(btText::expand(1).item_uses, 0);
}

TEST_F(BattleTexts, FillsReplaceEveryTagLiterally) {
    Serve(R"({"1": {"10": "Mira", "44": "Wolf", "16777217": "Snare", "33554433": "Tonic", "134217729": "Ring",
                    "268435457": "Slash", "301989889": "Gust", "150994945": "Nine"}})");
    message_t m{u"<item> and <item>, <item2>"};
    m.put_tag(2, u"A", nullptr).put_tag(2, u"B", nullptr);
    EXPECT_EQ(m.text, u"A and A, B");
    EXPECT_EQ(m.item_uses, 2);

    EXPECT_EQ(message_t{u"[<num>]"}.put_num(12).text, u"[12]");
    EXPECT_EQ(message_t{u"<num>"}.put_tag(5, u"12", btText::colour_item).text, u"[ffff40]12[]");
    EXPECT_EQ(message_t{u"<str>"}.put_str(u"$& $1 $$").text, u"$& $1 $$");
    EXPECT_EQ(message_t{u"<str>"}.put_str(static_cast<const char16_t*>(nullptr)).text, u"");
    EXPECT_EQ(message_t{u"<col>x[]"}.put_col(u"[123456]").text, u"[123456]x[]");
    EXPECT_EQ(message_t{u"<col>"}.put_col(nullptr).text, u"");
    EXPECT_EQ(message_t{u"<unit>"}.put_tag(8, u"x", nullptr).text, u"<unit>");
    const std::u16string huge(5000, u'z');
    EXPECT_EQ(message_t{u"<str>"}.put_tag(6, huge, btText::colour_foe).text.size(), 5000u + 10u);

    struct Case {
        int32_t id;
        const char16_t* text;
    };
    const char16_t* all = u"<unit>|<trap>|<skill>|<item>|<item2>";
    const Case cases[] = {
        {10, u"[80ffff]Mira[]|<trap>|<skill>|<item>|<item2>"},
        {44, u"[ff8000]Wolf[]|<trap>|<skill>|<item>|<item2>"},
        {20, u"[80ffff][]|<trap>|<skill>|<item>|<item2>"}, // a missing name fills the empty text, coloured
        {0x01000001, u"<unit>|[40ff40]Snare[]|<skill>|<item>|<item2>"},
        {0x02000001, u"<unit>|<trap>|<skill>|[ffff40]Tonic[]|<item2>"},
        {0x08000001, u"<unit>|<trap>|<skill>|[ffff40]Ring[]|<item2>"},
        {0x10000001, u"<unit>|<trap>|[ff80ff]Slash[]|<item>|<item2>"},
        {0x12000001, u"<unit>|<trap>|[ff80ff]Gust[]|<item>|<item2>"},
        {0x09000001, all},
        {0x11000001, all},
        {0x13000001, all},
        {-1, all},
    };
    for (const Case& c : cases) {
        message_t named{all};
        named.put_name(c.id);
        EXPECT_EQ(named.text, c.text) << std::hex << c.id;
        message_t free{all};
        btText::coloured_text_id_name(free, c.id);
        EXPECT_EQ(free.text, c.text) << std::hex << c.id;
    }
    message_t two{u"<item> <item2>"};
    two.put_name(0x02000001).put_name(0x08000001);
    EXPECT_EQ(two.text, u"[ffff40]Tonic[] [ffff40]Ring[]");
    EXPECT_EQ(message_t{u"<unit>"}.put_unit_coloured(44, nullptr).text, u"Wolf");
    EXPECT_EQ(message_t{u"<skill>"}.put_skill(0x10000001).text, u"[ff80ff]Slash[]");
}

TEST_F(BattleTexts, FillsGrowAndShrinkTheTextAroundEveryTag) {
    struct Case {
        const char16_t* text;
        uint32_t tag;
        const char16_t* value;
        const char16_t* colour;
        const char16_t* filled;
    };
    const Case cases[] = {
        {u"<num><num>x<num>", 5, u"123", btText::colour_item, u"[ffff40]123[][ffff40]123[]x[ffff40]123[]"},
        {u"<skill>a<skill><skill>", 1, u"S", nullptr, u"SaSS"},
        {u"<unit><unit>", 0, nullptr, nullptr, u""},
        {u"a<str>b<str>", 6, u"12345", nullptr, u"a12345b12345"},
        {u"<str>|<str>", 6, u"<str><str>", nullptr,
         u"<str><str>|<str><str>"}, // a value is not searched again
        {u"<str>|<str>", 6, u"<st", nullptr, u"<st|<st"},
        {u"<<unit <uni<unit>t>", 0, u"X", nullptr, u"<<unit <uniXt>"},
        {u"<un", 0, u"X", nullptr, u"<un"},
        {u"ab<col>", 7, u"[010203]", nullptr, u"ab[010203]"},
        {u"<trap><trap>", 4, u"", btText::colour_trap, u"[40ff40][][40ff40][]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(message_t{c.text}.put_tag(c.tag, c.value, c.colour).text, c.filled)
            << std::u16string(c.text).size();

    // A tag at every offset after false starts, in short and long texts, alone and twice.
    for (size_t k = 0; k < 12; ++k) {
        const std::u16string before(k, u'<'), after(k, u'm');
        EXPECT_EQ(message_t{before + u"<num>" + after}.put_num(7).text, before + u"7" + after) << k;
        EXPECT_EQ(message_t{before + u"<num>" + after + u"<num>"}.put_num(-45).text,
                  before + u"-45" + after + u"-45")
            << k;
    }

    // A value or colour read out of the message's own text, in room the text already has.
    message_t grow{u"<str>0123456789"};
    grow.text.reserve(100);
    grow.put_tag(6, std::u16string_view(grow.text).substr(5), btText::colour_foe);
    EXPECT_EQ(grow.text, u"[ff8000]0123456789[]0123456789");
    message_t shrink{u"<str>=ab<str>"};
    shrink.put_tag(6, std::u16string_view(shrink.text).substr(5, 3), nullptr);
    EXPECT_EQ(shrink.text, u"=ab=ab=ab");
    message_t tint{u"<num>#[123456]"};
    tint.text.reserve(100);
    tint.put_tag(5, u"9", tint.text.c_str() + 6);
    EXPECT_EQ(tint.text, u"[123456]9[]#[123456]");
}

TEST_F(BattleTexts, TheGameDataReadsThroughTheSeam) {
    Serve(R"({"1": {"30": "Hero", "5": ["a", "b"]}, "2": {"7": "<wHi> <unit>"}})");
    btText::install_text_source();
    data::battle_text_source_t& source = data::battle_texts();
    EXPECT_EQ(source.text(1, 30), u"Hero");
    EXPECT_EQ(source.text(1, 31), std::nullopt);
    EXPECT_EQ(source.text_at(1, 5, 1), u"b");
    EXPECT_EQ(source.form(1, 5, 1), u"b");
    EXPECT_EQ(source.text_at(1, 5, -1), std::nullopt);
    std::u16string text = source.expand(7, 0);
    EXPECT_EQ(text, u"Hi <unit>");
    source.put_unit_coloured(text, 30, btText::colour_friend);
    EXPECT_EQ(text, u"Hi [80ffff]Hero[]");
    std::u16string item = u"<item>!";
    source.put_tag(item, 2, u"Axe", u"[ffff40]");
    EXPECT_EQ(item, u"[ffff40]Axe[]!");
    data::set_battle_texts(nullptr);
}

TEST(DemoBattleTexts, TheDemoTableLoadsWithoutAWarning) {
    setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    btText::reset();
    testsupport::LogCapture log;
    EXPECT_EQ(W(btText::text(1, 0x20000001)), u"Brannoc");
    EXPECT_FALSE(btText::expand(20).text.empty());
    EXPECT_TRUE(log.text().empty()) << log.text();
    btText::reset();
    unsetenv("VELMORRA_PROGRAM_DIR");
}

} // namespace

} // namespace btText_test
