// The little-endian field helpers and the interface-object base.
#include "platform/win32/byteorder.h"
#include "platform/win32/comobject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace byteorder_comobject_test {

TEST(ByteOrder, ReadsAndWritesEveryWidthAtAnyAlignment) {
    std::vector<uint8_t> bytes{0xAA}; // odd start: fields are read unaligned
    append_le_u16(bytes, 0x1234);
    append_le_i32(bytes, -2);
    append_le_u64(bytes, 0x0102030405060708ull);
    append_le_f32(bytes, 1.5f);
    append_le_f64(bytes, -0.25);
    ASSERT_EQ(bytes.size(), 1u + 2 + 4 + 8 + 4 + 8);
    const uint8_t* p = bytes.data() + 1;
    EXPECT_EQ(p[0], 0x34);
    EXPECT_EQ(p[1], 0x12);
    EXPECT_EQ(le_u16(p), 0x1234);
    EXPECT_EQ(le_i32(p + 2), -2);
    EXPECT_EQ(le_u32(p + 2), 0xFFFFFFFEu);
    EXPECT_EQ(p[6], 0x08);
    EXPECT_EQ(le_u64(p + 6), 0x0102030405060708ull);
    EXPECT_EQ(le_f32(p + 14), 1.5f);
    EXPECT_EQ(le_f64(p + 18), -0.25);
    uint8_t two[2];
    put_le_i16(two, -1);
    EXPECT_EQ(le_i16(two), -1);
    EXPECT_EQ(le_u16(two), 0xFFFF);
}

TEST(ByteOrder, FieldsOfAWidthGivenByTheData) {
    uint8_t field[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0xEE};
    for (size_t width : {1u, 2u, 3u, 4u, 8u}) {
        put_le_uint(field, 0x0807060504030201ull, width);
        EXPECT_EQ(field[0], 0x01) << width;
        EXPECT_EQ(le_uint(field, width),
                  0x0807060504030201ull & (width == 8 ? ~0ull : (1ull << (8 * width)) - 1))
            << width;
    }
    EXPECT_EQ(field[8], 0xEE) << "nothing is written past eight bytes";
    EXPECT_EQ(le_uint(field, 0), 0u);
}

namespace {

const IID IID_ITestThing = {0x7e57, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
const IID IID_IOther = {0x7e58, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};

struct ITestThing : IUnknown {
    virtual int Value() = 0;
};

int g_destroyed = 0;

class Thing final : public ComObject<ITestThing, IID_ITestThing> {
  public:
    int Value() override { return 7; }
    ~Thing() override { ++g_destroyed; }
};

} // namespace

TEST(ComObject, AnswersItsInterfacesAndDiesAtItsLastRelease) {
    g_destroyed = 0;
    ITestThing* thing = new Thing;
    void* out = nullptr;
    EXPECT_EQ(thing->QueryInterface(IID_ITestThing, &out), S_OK);
    EXPECT_EQ(out, thing);
    EXPECT_EQ(thing->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(thing->QueryInterface(IID_IOther, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(thing->QueryInterface(IID_IOther, nullptr), E_POINTER);
    EXPECT_EQ(thing->Release(), 2u);
    EXPECT_EQ(thing->Release(), 1u);
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(thing->Value(), 7);
    EXPECT_EQ(thing->Release(), 0u);
    EXPECT_EQ(g_destroyed, 1);
}

} // namespace byteorder_comobject_test
