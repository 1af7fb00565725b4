// A puppet made for a test: outside any scene and without a handle.
#pragma once

#include "battle/interface/puppet/implement_t.h"

namespace puppettest {

inline std::shared_ptr<quillon::puppet::implement_t> MakeBodyOf(int32_t kind, const char16_t* name,
                                                                float scale = 1.0f, bool fast_turn = false) {
    return quillon::pre_shared::make_pre_shared<quillon::puppet::implement_t>(
        static_cast<quillon::puppet::puppet_t*>(nullptr), static_cast<quillon::core::core_t*>(nullptr), kind,
        quillon::puppet::wide_t(name), scale, fast_turn);
}

} // namespace puppettest
