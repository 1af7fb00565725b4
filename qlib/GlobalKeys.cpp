// Definitions of the global key strings.
#include "qlib/GlobalKeys.h"

namespace quillon::keys {

namespace state {
const key_string battle("battle");
const key_string inf("inf");
const key_string ivalue("ivalue");
const key_string fvalue("fvalue");
const key_string svalue("svalue");
const key_string pc("pc");
const key_string exist("exist");
const key_string svalet("svalet");
const key_string lvalet("lvalet");
const key_string cvalet("cvalet");
const key_string hvalet("hvalet");
const key_string kvalet("kvalet");
const key_string pvalet("pvalet");
const key_string dvalet("dvalet");
const key_string avalet("avalet");
const key_string valet("valet");
const key_string vyriki("vyriki");
const key_string ryriki("ryriki");
const key_string oyriki("oyriki");
const key_string skill("skill");
const key_string items("items");
const key_string strage("strage");
const key_string delivery("delivery");
const key_string notimport("notimport");
const key_string build("build");
const key_string result("result");
const key_string rvalue("rvalue");
const key_string rflags("rflags");
const key_string key_kb("key_kb");
const key_string status("status");
const key_string dungeon("dungeon");
const key_string dung2("dung2");
const key_string shortcut("shortcut");
const key_string pwords("pwords");
const key_string kill("kill");
const key_string bexp("bexp");
const key_string rdrp("rdrp");
const key_string rem("rem");
const key_string* const all[] = {
    &battle,  &inf,    &ivalue,   &fvalue,    &svalue, &pc,     &exist,  &svalet, &lvalet, &cvalet,
    &hvalet,  &kvalet, &pvalet,   &dvalet,    &avalet, &valet,  &vyriki, &ryriki, &oyriki, &skill,
    &items,   &strage, &delivery, &notimport, &build,  &result, &rvalue, &rflags, &key_kb, &status,
    &dungeon, &dung2,  &shortcut, &pwords,    &kill,   &bexp,   &rdrp,   &rem};
} // namespace state

namespace controller {
const key_string pc("pc");
const key_string ai("ai");
const key_string general("general");
const key_string t_pt("t_pt");
const key_string t_ent("t_ent");
const key_string move_seed("move_seed");
const key_string* const all[] = {&pc, &ai, &general, &t_pt, &t_ent, &move_seed};
} // namespace controller

namespace battle {
const key_string seeds("seeds");
const key_string stratum("stratum");
const key_string marker("marker");
const key_string type("type");
const key_string x("x");
const key_string z("z");
const key_string dir("dir");
const key_string name("name");
const key_string rank("rank");
const key_string units("units");
const key_string lowers("lowers");
const key_string ver("ver");
const key_string turn("turn");
const key_string general("general");
const key_string gacnd("gacnd");
const key_string radar("radar");
const key_string result("result");
const key_string rlocate("rlocate");
const key_string ritem("ritem");
const key_string rtrap("rtrap");
const key_string racqs("racqs");
const key_string racq("racq");
const key_string rbomb("rbomb");
const key_string renemy("renemy");
const key_string alert("alert");
const key_string anacoustic("anacoustic");
const key_string loss("loss");
const key_string dkfh("dkfh");
const key_string stw("stw");
const key_string hi("hi");
const key_string reloc("reloc");
const key_string lyki("lyki");
const key_string lyriki("lyriki");
const key_string poison_rain("poison_rain");
const key_string thunder_storm("thunder_storm");
const key_string* const all[] = {
    &seeds, &stratum, &marker, &type,  &x,       &z,      &dir,         &name,         &rank,
    &units, &lowers,  &ver,    &turn,  &general, &gacnd,  &radar,       &result,       &rlocate,
    &ritem, &rtrap,   &racqs,  &racq,  &rbomb,   &renemy, &alert,       &anacoustic,   &loss,
    &dkfh,  &stw,     &hi,     &reloc, &lyki,    &lyriki, &poison_rain, &thunder_storm};
} // namespace battle

namespace unit {
const key_string unit("unit");
const key_string race("race");
const key_string type("type");
const key_string x("x");
const key_string z("z");
const key_string dir("dir");
const key_string seeds("seeds");
const key_string m_base("m_base");
const key_string no("no");
const key_string ext("ext");
const key_string item("item");
const key_string npc("npc");
const key_string rem("rem");
const key_string general("general");
const key_string valet("valet");
const key_string hug2("hug2");
const key_string* const all[] = {&unit, &race, &type, &x,   &z,   &dir,     &seeds, &m_base,
                                 &no,   &ext,  &item, &npc, &rem, &general, &valet, &hug2};
} // namespace unit

const basic_string_t<char16_t> config_store_name(u"btConfig");
const key_string volume_sample_se("se076");
const key_string volume_sample_voice("Sy20040");
const key_string volume_sample_back;

} // namespace quillon::keys
