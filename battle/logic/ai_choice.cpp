#include "battle/logic/ai_choice.h"

#include "battle/unit/ai_t.h"
#include "data/GameRecords.h"

#include <algorithm>
#include <climits>

namespace quillon::battle::logic {

namespace {

// A history of another generation starts its map afresh.
void follow_generation(choice_history_t& history) {
    if (history.generation != choice_generation()) {
        history.generation = choice_generation();
        history.last_chosen.clear();
    }
}

// The walk over entries sorted by weight: the first entry with r below its weight, else the last one.
size_t walk(const std::vector<weighted_kind_t>& kinds, double r) {
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (r < kinds[i].weight)
            return i;
        r -= kinds[i].weight;
    }
    return kinds.size() - 1;
}

double total_of(const std::vector<weighted_kind_t>& kinds) {
    double total = 0.0;
    for (const weighted_kind_t& k : kinds)
        total += k.weight;
    return total;
}

} // namespace

void choice_history_t::record(uint8_t kind) {
    follow_generation(*this);
    if (kind == last_kind) {
        ++streak;
    } else {
        last_kind = kind;
        streak = 1;
    }
    ++counter;
    last_chosen[kind] = counter;
}

uint32_t& choice_generation() {
    static uint32_t generation = 0;
    return generation;
}

std::unique_ptr<choice_history_t> make_choice_history() {
    auto history = std::make_unique<choice_history_t>();
    history->generation = choice_generation();
    return history;
}

choice_history_t& choice_history_of(ai_t& ai) {
    if (!ai.choice_history)
        ai.choice_history = std::shared_ptr<choice_history_t>(make_choice_history());
    return *ai.choice_history;
}

bool streak_reached(double p, uint32_t n) {
    double rescaled = p;
    return data::streak_rng_t::adjust(rescaled, int32_t(std::min<uint32_t>(n, INT32_MAX)));
}

uint8_t choose_kind(choice_history_t& history, Xorshift::xorshift_t<64>& generator,
                    std::vector<weighted_kind_t> kinds, uint8_t default_kind) {
    std::erase_if(kinds, [](const weighted_kind_t& k) { return !(k.weight > 0.0); });
    if (kinds.empty())
        return default_kind;
    if (kinds.size() == 1) {
        history.record(kinds[0].kind);
        return kinds[0].kind;
    }
    Xorshift::xorshift_t<64> copy = generator;
    generator.next();
    // Stable on equal (weight, kind): the kinds are distinct, so the order is total.
    std::stable_sort(kinds.begin(), kinds.end(), [](const weighted_kind_t& a, const weighted_kind_t& b) {
        if (a.weight != b.weight)
            return a.weight > b.weight;
        return a.kind > b.kind;
    });
    double total = total_of(kinds);
    const size_t chosen = walk(kinds, Xorshift::canonical64(copy) * total);
    const uint8_t k = kinds[chosen].kind;
    const double q = kinds[chosen].weight / total;
    follow_generation(history);
    if (history.streak == 0) {
        history.record(k);
        return k;
    }
    if (q < 0.5) {
        if (k == history.last_kind && streak_reached(q, history.streak)) {
            std::erase_if(kinds, [k](const weighted_kind_t& e) { return e.kind == k; });
            total = total_of(kinds);
            const uint8_t again = kinds[walk(kinds, Xorshift::canonical64(copy) * total)].kind;
            history.record(again);
            return again;
        }
        history.record(k);
        return k;
    }
    if (q > 0.5 && k != history.last_kind) {
        // How long ago each other kind was chosen last; the last kind's own entry is the current count, so
        // within one generation this never holds.
        int64_t least = INT32_MAX;
        for (const auto& [kind, value] : history.last_chosen)
            if (kind != k)
                least = std::min<int64_t>(least, int64_t(history.counter) - int64_t(value));
        if (streak_reached(q, uint32_t(std::max<int64_t>(least, 0)))) {
            const uint8_t last = history.last_kind;
            history.record(last);
            return last;
        }
    }
    history.record(k);
    return k;
}

} // namespace quillon::battle::logic
