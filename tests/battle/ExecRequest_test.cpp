// The execution request: what each constructor fills, the order in which it lets go of what it holds, and a
// skill request with an empty source that reaches no control block.
#include "battle/logic/Presenters.h"
#include "battle/logic/exec_request_t.h"
#include "battle/unit/object_t.h"
#include "data/Items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ExecRequest_test {

namespace {

using quillon::battle::logic::exec_request_t;

std::vector<std::string>& trace() {
    static std::vector<std::string> t;
    return t;
}

// Records the name of a control block when its memory goes back.
template <class T> struct tracing_allocator {
    using value_type = T;
    std::string name;
    explicit tracing_allocator(std::string n) : name(std::move(n)) {}
    template <class U> tracing_allocator(const tracing_allocator<U>& o) : name(o.name) {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) {
        trace().push_back(name);
        std::allocator<T>().deallocate(p, n);
    }
    template <class U> bool operator==(const tracing_allocator<U>&) const { return true; }
};

struct Traced {
    std::string name;
    ~Traced() { trace().push_back(name + " object"); }
};

// A floor item holding one item.
struct FloorItem : quillon::battle::unit::object_t {
    quillon::data::item_t item;
    quillon::data::item_t* held_item() override { return &item; }
};

const uint8_t kRecord[8] = {0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0};
const uint8_t kItemRecord[8] = {7, 0, 0, 0, 0, 0, 0, 0};

void ExpectDefaults(const exec_request_t& r, const char* which) {
    SCOPED_TRACE(which);
    EXPECT_EQ(r.third_record, nullptr);
    EXPECT_TRUE(r.targets.empty());
    EXPECT_EQ(r.engine_a, 0);
    EXPECT_EQ(r.engine_b, 0);
    EXPECT_EQ(r.user_name_id, 0);
    EXPECT_TRUE(r.first_switch);
    EXPECT_FALSE(r.second_switch);
    EXPECT_EQ(r.engine_value, 0);
    EXPECT_FALSE(r.extra_a);
    EXPECT_EQ(r.engine_c, 0);
    EXPECT_EQ(r.engine_d, 0);
    EXPECT_FALSE(r.callback);
    EXPECT_EQ(r.announce_text, 0);
}

TEST(ExecRequest, EachConstructorFillsItsFields) {
    auto holder = std::make_shared<FloorItem>();
    holder->item.id = 0x03000010;
    auto source = std::make_shared<int>(1);

    exec_request_t skill(kRecord, 9, source, true);
    ExpectDefaults(skill, "skill");
    EXPECT_EQ(skill.record, kRecord);
    EXPECT_EQ(skill.item_record, nullptr);
    EXPECT_EQ(skill.effective_record(), kRecord);
    EXPECT_EQ(skill.context_value, 9);
    EXPECT_EQ(skill.source.lock(), source);
    EXPECT_TRUE(skill.npc_announce);
    EXPECT_EQ(skill.item_id, 0);
    EXPECT_EQ(skill.item_index, INT32_MIN);

    exec_request_t listed = exec_request_t::for_listed_item(4, kRecord, 2);
    ExpectDefaults(listed, "listed item");
    EXPECT_EQ(listed.item_id, 0x11223344);
    EXPECT_EQ(listed.item_index, 4);
    EXPECT_EQ(listed.context_value, 2);
    EXPECT_FALSE(listed.npc_announce);
    EXPECT_TRUE(listed.item_holder.expired());

    exec_request_t held = exec_request_t::for_held_skill(holder, kRecord, 5);
    ExpectDefaults(held, "held skill");
    EXPECT_EQ(held.item_id, 0x03000010);
    EXPECT_EQ(held.item_holder.lock(), holder);
    EXPECT_EQ(held.item_index, INT32_MIN);
    EXPECT_FALSE(held.item);

    auto extra = std::make_shared<int>(3);
    std::shared_ptr<void> moved = extra;
    exec_request_t item = exec_request_t::for_item(holder, kRecord, kItemRecord, std::move(moved));
    ExpectDefaults(item, "item");
    EXPECT_EQ(item.effective_record(), kItemRecord);
    EXPECT_EQ(item.item_id, 0x03000010);
    ASSERT_TRUE(item.item);
    EXPECT_NE(item.item.get(), &holder->item); // a private copy
    EXPECT_EQ(item.item->id, 0x03000010);
    EXPECT_EQ(item.extra_b, extra);
    EXPECT_FALSE(moved);
    EXPECT_EQ(item.context_value, 0);

    // Without a holder nothing is used.
    exec_request_t none = exec_request_t::for_item(nullptr, kRecord, nullptr, nullptr);
    EXPECT_EQ(none.item_id, 0);
    EXPECT_FALSE(none.item);
}

TEST(ExecRequest, LetsGoInItsStatedOrder) {
    trace().clear();
    {
        auto holder = std::allocate_shared<FloorItem>(tracing_allocator<FloorItem>("holder"));
        std::shared_ptr<void> source = std::allocate_shared<int>(tracing_allocator<int>("source"), 1);
        exec_request_t r(kRecord, 0, source, false);
        r.item_holder = holder;
        source.reset();
        holder.reset();
        r.item =
            std::allocate_shared<quillon::data::item_t>(tracing_allocator<quillon::data::item_t>("item"));
        r.extra_a = std::allocate_shared<Traced>(tracing_allocator<Traced>("extra_a"), Traced{"extra_a"});
        r.extra_b = std::allocate_shared<Traced>(tracing_allocator<Traced>("extra_b"), Traced{"extra_b"});
        auto guard = std::make_shared<Traced>(Traced{"callback"});
        r.callback = [guard] {};
        guard.reset();
        trace().clear();
    }
    EXPECT_EQ(trace(), (std::vector<std::string>{"callback object", "extra_b object", "extra_b",
                                                 "extra_a object", "extra_a", "source", "item", "holder"}));
}

TEST(ExecRequest, AnEmptySourceTouchesNoControlBlock) {
    exec_request_t r(kRecord, 0, std::weak_ptr<void>(), false);
    std::weak_ptr<void> empty;
    EXPECT_FALSE(r.source.owner_before(empty));
    EXPECT_FALSE(empty.owner_before(r.source));
    EXPECT_EQ(exec_request_t::record_id(nullptr), 0);
}

TEST(Subjects, AUnitAloneOrWithItsPartner) {
    using quillon::battle::logic::subjects_t;
    const subjects_t alone = subjects_t::of(0x20000005);
    EXPECT_EQ(alone.single, 0x20000005);
    EXPECT_TRUE(alone.list.empty());
    EXPECT_EQ(alone.follow_last, 0);
    EXPECT_EQ(alone.fresh_wait, 1);
    const subjects_t pair = subjects_t::of(0x20000005, 0x20000009);
    EXPECT_EQ(pair.single, 0);
    EXPECT_EQ(pair.list, (std::vector<int32_t>{0x20000005, 0x20000009}));
    EXPECT_EQ(pair.fresh_wait, 0);
}

} // namespace

} // namespace ExecRequest_test
