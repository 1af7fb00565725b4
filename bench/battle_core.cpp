// The battle core: the first load of a 5,000-text table, filling battle messages against plain replacement in
// a standard string, and a walk over a 30-unit registry.
#include "battle/state/btText.h"
#include "battle/unit/registry.h"
#include "bench/BenchFigure.h"
#include "platform/windows.h"
#include "qlib/log.h"
#include "tests/support/battle/FakeUnit.h"
#include "tests/support/qlib/DataFixtures.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_battle_core {

namespace {

using namespace quillon;

struct Quiet {
    Quiet() {
        LOG::SetLogFileNameForTesting(u"");
        SetDebugOutputSink([](const std::string&) {});
    }
};

// 5,000 texts: names in group 1, messages with tags in group 2, a few lists.
std::string TextTable() {
    std::string json = "{\"1\": {";
    for (int i = 0; i < 2500; ++i)
        json += (i ? "," : "") + std::string("\"") + std::to_string(i) + "\": \"Name number " +
                std::to_string(i) + "\"";
    json += "}, \"2\": {";
    for (int i = 0; i < 2500; ++i) {
        json += (i ? "," : "") + std::string("\"") + std::to_string(i) + "\": ";
        if (i % 10 == 0)
            json += "[\"<unit> takes <num> from <unit>.\", \"<d><wOuch> <unit> <s1>loses <num>.\"]";
        else
            json += "\"<unit> strikes with <skill> for <num> damage (message " + std::to_string(i) + ").\"";
    }
    json += "}}";
    return json;
}

void FirstLoadOf5000Texts(benchmark::State& state) {
    Quiet quiet;
    testsupport::FakeDataFiles files;
    files.set(u"btText", testsupport::tagged_from_json(TextTable()));
    for (auto _ : state) {
        btText::reset();
        benchmark::DoNotOptimize(btText::text(1, 0));
    }
    btText::reset();
}
BENCHMARK(FirstLoadOf5000Texts)->Unit(benchmark::kMillisecond);

constexpr const char16_t* kMessage = u"<unit> strikes <unit> with <skill> for <num> damage; <unit> reels.";

void FillMessages(benchmark::State& state) {
    Quiet quiet;
    const std::u16string name = u"Mirelle", skill = u"Sweep";
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) {
            btText::message_t m{kMessage};
            m.put_tag(0, name.c_str(), btText::colour_friend)
                .put_tag(1, skill.c_str(), btText::colour_skill)
                .put_num(i);
            benchmark::DoNotOptimize(m.text.data());
        }
}
BENCHMARK(FillMessages);

// The same replacements on a standard string, without colour marks.
void PlainReplacement(benchmark::State& state) {
    auto replace = [](std::u16string& s, std::u16string_view tag, std::u16string_view value) {
        for (size_t at = s.find(tag); at != std::u16string::npos; at = s.find(tag, at + value.size()))
            s.replace(at, tag.size(), value);
    };
    const std::u16string name = u"[80ffff]Mirelle[]", skill = u"[ff80ff]Sweep[]";
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i) {
            std::u16string s = kMessage;
            replace(s, u"<unit>", name);
            replace(s, u"<skill>", skill);
            const std::string n = std::to_string(i);
            replace(s, u"<num>", std::u16string(n.begin(), n.end()));
            benchmark::DoNotOptimize(s.data());
        }
}
BENCHMARK(PlainReplacement);
BENCH_FIGURE("battle texts: 1,000 message fills vs plain replacement", "FillMessages", "PlainReplacement",
             1.0 / 1.5);

void RegistryWalkOf30Units(benchmark::State& state) {
    battle::unit::object_registry_t registry;
    std::vector<std::shared_ptr<battletest::FakeUnit>> units;
    for (int i = 0; i < 30; ++i) {
        units.push_back(battletest::MakeUnit(0x20000000 + i, 10, uint32_t(i), i % 3 == 0));
        units.back()->condition_ids = {0x24000001 + i};
        registry.entries.emplace(units.back()->key, units.back());
    }
    for (auto _ : state) {
        double total = 0;
        battle::unit::for_each_registered_unit(registry, [&](battle::unit::unit_t& u) {
            total += u.life();
            return u.has_condition(0x24000100);
        });
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(RegistryWalkOf30Units);
BENCH_FIGURE("battle registry: a walk over 30 units", "RegistryWalkOf30Units", "2us", 1.0);

} // namespace

} // namespace bench_battle_core
