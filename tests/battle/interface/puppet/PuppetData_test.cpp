// The puppet data file: the reader's rules as a table of small documents, each summed up as text, and the
// loader that shares one read among the puppets alive.
#include "battle/interface/puppet/event_t.h"
#include "battle/interface/puppet/puppet_loader.h"

#include "qlib/FileName.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace PuppetData_test {

namespace {

using namespace quillon::puppet;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Num(double v) {
    if (std::isnan(v))
        return "nan";
    if (v >= 1.7976931348623157e308)
        return "max";
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string Narrow(const narrow_t& s) {
    return s.c_str();
}

std::string Wide(const wide_t& s) {
    std::string out;
    for (const char16_t* p = s.c_str(); *p; ++p)
        out += char(*p);
    return out;
}

std::string Event(const event_t& e) {
    char text[160];
    if (auto* s = dynamic_cast<const sound_t*>(&e))
        return "sound('" + Wide(s->name) + "'," + Num(s->volume) + ")";
    if (auto* c = dynamic_cast<const callback_t*>(&e))
        return "call(" + std::to_string(c->id) + "," + Num(c->value) + ")";
    if (auto* m = dynamic_cast<const smoke_t*>(&e))
        return "smoke(" + std::to_string(int32_t(m->locater)) + "," + Num(m->size) + "," +
               (m->variant ? "1" : "0") + ")";
    if (auto* a = dynamic_cast<const show_accessory_t*>(&e)) {
        std::snprintf(text, sizeof text, "show(%d,t%g,%g,%g,r%g,%g,%g,s%g,%g,%g)", int32_t(a->slot),
                      a->translation.x, a->translation.y, a->translation.z, a->rotation.x, a->rotation.y,
                      a->rotation.z, a->scale.x, a->scale.y, a->scale.z);
        return text;
    }
    if (auto* h = dynamic_cast<const hide_accessory_t*>(&e))
        return "hide(" + std::to_string(int32_t(h->slot)) + ")";
    if (auto* l = dynamic_cast<const begin_locus_t*>(&e)) {
        const locus_param_t& p = *l->param;
        std::snprintf(text, sizeof text, "locus(%d,%s,%08X,e%u/%s,s%u/%s,w%g,r%u,'%s',uv%s,k%s)",
                      int32_t(l->slot), Num(p.duration).c_str(), p.colour, p.fade_easing,
                      Num(p.fade_time).c_str(), p.shrink_easing, Num(p.shrink_time).c_str(), p.end_width,
                      p.sample_rate, Wide(p.texture).c_str(),
                      p.has_uv_mode ? std::to_string(p.uv_mode).c_str() : "-",
                      p.has_uv_scale ? Num(p.uv_scale).c_str() : "-");
        return text;
    }
    return "?";
}

std::string Motion(const anime_inf_t& m) {
    std::string out = "{";
    if (m.source && m.source->parts) {
        out += "parts=[";
        for (const anime_part_t& p : *m.source->parts) {
            out += std::to_string(p.flags);
            if (p.flags & part_timed)
                out += " t" + Num(p.time);
            if (p.flags & part_counted)
                out += " c" + std::to_string(p.count);
            if (p.flags & part_blend)
                out += " b" + Num(p.blend);
            if (p.flags & part_start)
                out += " s" + Num(p.start);
            if (p.flags & part_animation)
                out += " " + Narrow(p.name);
            out += ";";
        }
        out += "] ";
    }
    if (!m.events.empty()) {
        out += "events=[";
        for (const auto& [time, e] : m.events)
            out += Num(time) + " " + Event(*e) + ";";
        out += "] ";
    }
    if (m.source)
        out += "marks=" + Num(m.source->mark_l) + "/" + Num(m.source->mark_h) + "/" + Num(m.source->mark_d) +
               (m.source->has_marks ? " has" : "") + " ";
    out += "fwd=" + Num(m.forward_override) + "}";
    return out;
}

// One puppet's record as text: flags, properties, then its motions by name.
std::string Dump(const puppet_data_t& d) {
    std::string out = "model=" + std::to_string(d.is_model) + " sprite=" + std::to_string(d.is_sprite);
    out += " l=[";
    for (const narrow_t& n : d.locater_names)
        out += Narrow(n) + ";";
    out += "] s=[";
    for (int32_t a : d.shadow_anchors)
        out += std::to_string(a) + ";";
    out += "] a=";
    if (d.accessory_anchors) {
        out += "[";
        for (int32_t a : *d.accessory_anchors)
            out += std::to_string(a) + ";";
        out += "]";
    } else {
        out += "none";
    }
    out += " r=";
    if (d.locus_edge)
        out += std::to_string(d.locus_edge->first) + "," + std::to_string(d.locus_edge->second) + " '" +
               Wide(d.locus_edge->texture) + "' uv" + std::to_string(d.locus_edge->uv_mode);
    else
        out += "none";
    out += " f=";
    if (d.faces) {
        out += Narrow(d.faces->material) + ":[";
        for (const face_entry_t& f : d.faces->faces) {
            if (f.kind == face_entry_t::texture) {
                out += Wide(f.name);
            } else if (f.kind == face_entry_t::animation) {
                for (const wide_t& t : f.anime->textures)
                    out += Wide(t) + ",";
                for (const face_frame_t& fr : f.anime->frames)
                    out += Num(fr.duration) + "@" + std::to_string(fr.texture) + ",";
            } else {
                out += "-";
            }
            out += "|";
        }
        out += "]";
    } else {
        out += "none";
    }
    std::vector<std::string> motions;
    for (const auto& [name, m] : d.motions)
        motions.push_back(" " + Narrow(name) + Motion(*m));
    std::sort(motions.begin(), motions.end());
    for (const std::string& m : motions)
        out += m;
    return out;
}

kind_map_t Read(const std::string& json) {
    const std::string bytes = testsupport::tagged_from_json(json);
    return read_puppet_data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string DumpOf(const kind_map_t& data, int32_t kind, const std::u16string& name) {
    auto k = data.find(kind);
    if (k == data.end())
        return "no kind";
    auto p = k->second.find(wide_t(name.c_str()));
    return p == k->second.end() ? "no puppet" : Dump(p->second);
}

struct ReadCase {
    const char* what;
    const char* members;  // the members of puppet "P" in section "m"
    const char* expected; // a piece of its dump
};

const ReadCase kCases[] = {
    {"accessory anchors keep converted entries and lose -1 at the end", R"(".a": [3, "x", -1])", "a=[3;]"},
    {"a -1 before a kept anchor stays", R"(".a": [-1, 2])", "a=[-1;2;]"},
    {"a lone -1 leaves no anchors", R"(".a": -1)", "a=none"},
    {"one anchor value", R"(".a": 4)", "a=[4;]"},
    {"a trail edge needs two ends", R"(".r": [4])", "r=none"},
    {"a -1 end at the back is dropped", R"(".r": [4, -1])", "r=none"},
    {"an edge may start at no locater", R"(".r": [-1, 4])", "r=-1,4 '' uv0"},
    {"a number after the ends is the uv mode", R"(".r": [1, 2, 7])", "r=1,2 '' uv7"},
    {"a text after the ends is the texture", R"(".r": [1, 2, "T", 3])", "r=1,2 'T' uv3"},
    {"the face table", R"(".f": ["M", "A", [], [["T0", "T1"], [[0.1, 0, 1], [0, 1]]]])",
     "f=M:[A|-|T0,T1,0.1@0,0.1@1,|]"},
    {"a null face and an object face are none", R"(".f": ["M", null, {"x": 1}, 5])", "f=M:[-|-|5|]"},
    {"locater names from texts and numbers", R"(".l": ["R_HAND", 7, ["no"]])", "l=[R_HAND;7;]"},
    {"one locater name", R"(".l": "HEAD")", "l=[HEAD;]"},
    {"shadow anchors skip what does not convert", R"(".s": [0, "2", "x"])", "s=[0;2;]"},
    {"an unknown property is skipped", R"(".q": 1, ".zz": [[8, "A"]])", " .ZZ{parts=[8 A;]"},
    {"marks with a positive L", R"("run": {"aL": 0.2, "bH": 0.5, "cD": 1.0})", "RUN{marks=0.2/0.7/1.2 has"},
    {"marks do not depend on member order", R"("run": {"aD": 1.0, "bH": 0.5, "cL": 0.2})",
     "RUN{marks=0.2/0.7/1.2 has"},
    {"a negative L turns positive and leaves H and D", R"("run": {"xL": -0.2, "xH": 0.5, "xD": 1.0})",
     "RUN{marks=0.2/0.5/1 has"},
    {"marks and the forward override are not read from text",
     R"("run": {"xL": "0.5", "xH": "0.5", "xP": "1"})", "no RUN"},
    {"the forward override", R"("run": {"aP": 2.5})", "RUN{marks=0/0/nan fwd=2.5}"},
    {"an array motion is its part list", R"("stand": [[8, "stand"]])", "STAND{parts=[8 STAND;]"},
    {"any key ending in A gives the parts", R"("hit": {"QA": [[10, 2, "HIT"], [1, 0.3]]})",
     "HIT{parts=[10 c2 HIT;1 t0.3;]"},
    {"parts read their fields in bit order", R"("p": [[31, 0.5, 3, 0.1, 0.2, "x"], [8], [0], "junk", []])",
     "P{parts=[31 t0.5 c3 b0.1 s0.2 X;8 ;0;]"},
    {"bit 31 is cleared and a flag word in text counts", R"("p": [[2147483656, "a"], ["9", 1, "b"]])",
     "P{parts=[8 A;9 t1 B;]"},
    {"time and count together keep both", R"("p": [[3, 0.75, 4]])", "P{parts=[3 t0.75 c4;]"},
    {"missing part fields take their defaults", R"("p": [[23]])", "P{parts=[23 t0 c0 bnan s0;]"},
    {"a sound event without a name", R"("p": {"xE": [[0, 0.2, 0.5]]})", "events=[0.2 sound('',0.5);]"},
    {"an event time may be text", R"("p": {"xE": [[1, "0.5", 7, 2]]})", "events=[0.5 call(7,2);]"},
    {"a voice event", R"("p": {"xE": [[0, 0, "*La0001"]]})", "events=[0 sound('*La0001',1);]"},
    {"a smoke event", R"("p": {"xE": [[2, 0.1, 1, 2.5, true]]})", "events=[0.1 smoke(1,2.5,1);]"},
    {"show and hide", R"("p": {"xE": [[4, 0.3, 2, 1, 2, 3], [5, 0.4, 2], [4, 0.1]]})",
     "events=[0.1 show(-1,t0,0,0,r0,0,0,s1,1,1);0.3 show(2,t1,2,3,r0,0,0,s1,1,1);0.4 hide(2);]"},
    {"a trail with every default", R"("p": {"xE": [[6, 1.0]]})",
     "events=[1 locus(-1,max,FFFFFFFF,e20/0.5,s20/0.5,w1,r60,'',uv-,k-);]"},
    {"a trail's rate 0 becomes 1 and its alpha goes into the colour",
     R"("p": {"xE": [[6, 0, 3, 1, 16711680, 0.5, 1, 2, 3, 4, 0.5, 0, "tex", 6, 2]]})",
     "locus(3,1,80FF0000,e1/2,s3/4,w0.5,r1,'tex',uv2,k2)"},
    {"kinds 3 and 7 are dropped, equal times keep file order",
     R"("p": {"xE": [[3, 0], [7, 0], [1, 0.5, 1], [1, 0.5, 2], [1, "x", 3], [1]]})",
     "events=[0.5 call(1,0);0.5 call(2,0);]"},
    {"a later part list replaces an earlier one, an empty one does not",
     R"("p": {"aA": [[8, "one"]], "bA": [[8, "two"]], "cA": [["x"]]})", "P{parts=[8 TWO;]"},
};

TEST(PuppetData, ReaderRules) {
    for (const ReadCase& c : kCases) {
        const std::string json = std::string(R"({"m": {"P": {)") + c.members + "}}}";
        const std::string dump = DumpOf(Read(json), 'M', u"P");
        if (std::string(c.expected).rfind("no ", 0) == 0)
            EXPECT_THAT(dump, Not(HasSubstr(std::string(c.expected).substr(3) + "{"))) << c.what;
        else
            EXPECT_THAT(dump, HasSubstr(c.expected)) << c.what << "\n" << dump;
    }
}

TEST(PuppetData, SectionsChooseKindAndFlags) {
    const kind_map_t data = Read(R"({
        "m": {"A": {"stand": [[8, "S"]]}, "B": {".l": "X"}},
        "M": {"A": {"run": [[8, "R"]]}, "C": {"stand": [[8, "S"]]}},
        "s": {"UNIT\\CH001": {"stand": [[8, "STAND"]]}},
        "E": {".EFFECT_2": {}},
        "xy": {"Q": {"stand": [[8, "S"]]}},
        "z": 5,
        "S": {"a": {"Stand": [[8, "s"]]}, "A": {"STAND": [[8, "s"]]}, "list": [1]}
    })");
    // "m" and "M" share kind M; the flags come from the section whose motion was read last (the fixture's
    // members go in key order, so "m" comes after "M").
    EXPECT_THAT(DumpOf(data, 'M', u"A"), HasSubstr("model=1 sprite=0"));
    EXPECT_THAT(DumpOf(data, 'M', u"A"), HasSubstr(" RUN{"));
    EXPECT_THAT(DumpOf(data, 'M', u"A"), HasSubstr(" STAND{"));
    EXPECT_THAT(DumpOf(data, 'M', u"B"), HasSubstr("model=0 sprite=0 l=[X;]")); // no motion: no flags
    EXPECT_THAT(DumpOf(data, 'M', u"C"), HasSubstr("model=0 sprite=0"));
    EXPECT_THAT(DumpOf(data, 'S', u"UNIT\\CH001"), HasSubstr("model=0 sprite=1"));
    EXPECT_EQ(data.count('E'), 0u); // an object without members makes no record
    EXPECT_EQ(data.count('x'), 0u);
    EXPECT_EQ(data.count('z'), 0u);
    // Names that differ in case are two puppets; motion names are upper-cased.
    EXPECT_THAT(DumpOf(data, 'S', u"a"), HasSubstr(" STAND{parts=[8 S;]"));
    EXPECT_THAT(DumpOf(data, 'S', u"A"), HasSubstr(" STAND{parts=[8 S;]"));
    EXPECT_EQ(DumpOf(data, 'S', u"list"), "no puppet");
}

TEST(PuppetData, NamesAreSharedThroughThePools) {
    const kind_map_t data = Read(R"({"m": {"A": {"walk": [[8, "Walk"]]}, "B": {"WALK": [[8, "walk"]]}}})");
    const puppet_data_t& a = data.at('M').at(wide_t(u"A"));
    const puppet_data_t& b = data.at('M').at(wide_t(u"B"));
    const narrow_t& name_a = a.motions.begin()->first;
    const narrow_t& name_b = b.motions.begin()->first;
    EXPECT_EQ(name_a.block(), name_b.block());
    EXPECT_EQ((*a.motions.begin()->second->source->parts)[0].name.block(), name_a.block());
}

TEST(PuppetData, DocumentsThatAreNotObjectsGiveNothing) {
    EXPECT_TRUE(Read("[1, 2]").empty());
    EXPECT_TRUE(read_puppet_data(nullptr, 0).empty());
    const uint8_t junk[] = {0xFF, 0x00, 0x13};
    EXPECT_TRUE(read_puppet_data(junk, sizeof junk).empty());
}

class PuppetLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override { SetupFileNameTables(u"Orvendale\\velmorra_2_trial"); }
    testsupport::FakeDataFiles files;
    testsupport::LogCapture log;
};

TEST_F(PuppetLoaderTest, LivePuppetsShareOneReadAndTheNextReadComesAfterTheyAreGone) {
    files.set(u"btPuppet", testsupport::tagged_from_json(R"({"m": {"A": {"stand": [[8, "S"]]}}})"));
    {
        std::shared_ptr<shared_t> first = acquire_shared_data();
        std::shared_ptr<shared_t> second = acquire_shared_data();
        EXPECT_EQ(first, second);
        EXPECT_EQ(files.reads(u"btPuppet"), 1);
        EXPECT_EQ(first->kinds.at('M').size(), 1u);
    }
    files.set(u"btPuppet", testsupport::tagged_from_json(R"({"m": {"A": {}, "B": {"run": [[8, "R"]]}}})"));
    std::shared_ptr<shared_t> again = acquire_shared_data();
    EXPECT_EQ(files.reads(u"btPuppet"), 2);
    EXPECT_EQ(again->kinds.at('M').count(wide_t(u"B")), 1u);
    EXPECT_FALSE(log.contains("btPuppet"));
}

TEST_F(PuppetLoaderTest, UnknownNamesGetOneEmptyRecordThatStays) {
    files.set(u"btPuppet", testsupport::tagged_from_json(R"({"m": {"A": {"stand": [[8, "S"]]}}})"));
    std::shared_ptr<shared_t> data = acquire_shared_data();
    puppet_data_t& first = find_record(*data, 'Q', wide_t(u"nobody"));
    puppet_data_t& second = find_record(*data, 'Q', wide_t(u"nobody"));
    EXPECT_EQ(&first, &second);
    EXPECT_TRUE(first.motions.empty());
    EXPECT_FALSE(first.faces);
    EXPECT_EQ(&find_record(*data, 'M', wide_t(u"A")), &data->kinds.at('M').at(wide_t(u"A")));
}

TEST_F(PuppetLoaderTest, AMissingOrMalformedFileGivesNoPuppetsAndOneLogLine) {
    {
        std::shared_ptr<shared_t> data = acquire_shared_data();
        EXPECT_TRUE(data->kinds.empty());
        const std::string& text = log.text();
        EXPECT_NE(text.find("btPuppet"), std::string::npos);
        EXPECT_EQ(text.find("btPuppet", text.find("btPuppet") + 1), std::string::npos) << text;
    }
    log.clear();
    files.set(u"btPuppet", testsupport::tagged_from_json("[1]"));
    std::shared_ptr<shared_t> data = acquire_shared_data();
    EXPECT_TRUE(data->kinds.empty());
    EXPECT_THAT(log.text(), HasSubstr("btPuppet"));
    EXPECT_THAT(log.text(), HasSubstr("error"));
}

} // namespace

} // namespace PuppetData_test
