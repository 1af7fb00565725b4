// Dynamic values: deep copies, destruction and scalars.
#include "qlib/any.h"

#include <gtest/gtest.h>

namespace any_test {

namespace {

struct Counted {
    static int copies;
    static int destroyed;
    int id;
    explicit Counted(int i) : id(i) {}
    Counted(const Counted& o) : id(o.id) { ++copies; }
    ~Counted() { ++destroyed; }
};
int Counted::copies = 0;
int Counted::destroyed = 0;

TEST(AnyTest, CopyOfNestedValuesOwnsNewObjects) {
    any::map_t entries;
    entries.emplace(u"name", any::CAny::string(u"value"));
    any::array_t items;
    items.push_back(any::CAny::map(std::move(entries)));
    any::CAny source = any::CAny::array(std::move(items));

    auto* copy = new any::CAny(source);
    ASSERT_EQ(copy->type(), any::CAny::ARRAY);
    EXPECT_NE(copy->as_array(), source.as_array());
    any::CAny& inner_copy = (*copy->as_array())[0];
    any::CAny& inner_source = (*source.as_array())[0];
    EXPECT_NE(inner_copy.as_map(), inner_source.as_map());
    EXPECT_NE(inner_copy.as_map()->at(u"name").as_string(), inner_source.as_map()->at(u"name").as_string());
    EXPECT_EQ(inner_copy.as_map()->max_load_factor(), inner_source.as_map()->max_load_factor());
    delete copy;
    EXPECT_EQ(*(*source.as_array())[0].as_map()->at(u"name").as_string(), u"value");
}

TEST(AnyTest, ObjectsAreClonedOnceAndDestroyedOnce) {
    {
        any::CAny a = any::CAny::object(Counted(7));
        Counted::copies = 0;
        Counted::destroyed = 0;
        {
            any::CAny b(a);
            EXPECT_EQ(Counted::copies, 1);
            ASSERT_NE(b.as_object<Counted>(), nullptr);
            EXPECT_EQ(b.as_object<Counted>()->id, 7);
            EXPECT_NE(b.as_object<Counted>(), a.as_object<Counted>());
            EXPECT_EQ(b.as_object<int>(), nullptr);
            EXPECT_EQ(b.as_body()->type(), typeid(Counted));
        }
        EXPECT_EQ(Counted::destroyed, 1);
    }
    EXPECT_EQ(Counted::destroyed, 2);
}

TEST(AnyTest, ScalarsAndEmptyValuesCopyTheirBytes) {
    any::CAny empty;
    any::CAny empty_copy(empty);
    EXPECT_EQ(empty_copy.type(), any::CAny::EMPTY);
    EXPECT_EQ(empty_copy.as_string(), nullptr);
    any::CAny number = any::CAny::scalar(2, 0x1122334455667788ull);
    any::CAny number_copy = number;
    EXPECT_EQ(number_copy.type(), 2);
    EXPECT_EQ(number_copy.scalar_value<uint64_t>(), 0x1122334455667788ull);
    any::CAny real = any::CAny::scalar(3, 2.5);
    real = number; // assignment frees nothing for scalars and copies the bytes
    EXPECT_EQ(real.scalar_value<uint64_t>(), 0x1122334455667788ull);
    any::CAny moved(std::move(real));
    EXPECT_EQ(real.type(), any::CAny::EMPTY);
    EXPECT_EQ(moved.type(), 2);
}

} // namespace

} // namespace any_test
