// Texture rules that need no device: the chain of substitute formats.
#include "app/D3DTexture.h"

#include <gtest/gtest.h>

#include <set>

namespace D3DTexture_test {

namespace {

HRESULT Substitute(const std::set<D3DFORMAT>& supported, D3DFORMAT* format) {
    return D3DTexture::SubstituteFormat([&](D3DFORMAT f) { return supported.count(f) != 0; }, format);
}

TEST(D3DTextureFormats, UnsupportedFormatsMoveAlongTheSubstitutionChain) {
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    EXPECT_EQ(Substitute({D3DFMT_A4R4G4B4}, &format), S_OK);
    EXPECT_EQ(format, D3DFMT_A4R4G4B4);
    format = D3DFMT_X8R8G8B8;
    EXPECT_EQ(Substitute({D3DFMT_R5G6B5}, &format), S_OK);
    EXPECT_EQ(format, D3DFMT_R5G6B5);
    // Others become X8R8G8B8, then R5G6B5.
    format = D3DFMT_R8G8B8;
    EXPECT_EQ(Substitute({D3DFMT_X8R8G8B8}, &format), S_OK);
    EXPECT_EQ(format, D3DFMT_X8R8G8B8);
    format = D3DFMT_A4R4G4B4;
    EXPECT_EQ(Substitute({D3DFMT_R5G6B5}, &format), S_OK);
    EXPECT_EQ(format, D3DFMT_R5G6B5);
    // A supported format stays.
    format = D3DFMT_DXT5;
    EXPECT_EQ(Substitute({D3DFMT_DXT5}, &format), S_OK);
    EXPECT_EQ(format, D3DFMT_DXT5);
}

TEST(D3DTextureFormats, AnUnsupportedR5G6B5EndsTheChainWithAFailure) {
    D3DFORMAT format = D3DFMT_A8R8G8B8;
    EXPECT_EQ(Substitute({}, &format), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(format, D3DFMT_R5G6B5);
}

} // namespace

} // namespace D3DTexture_test
