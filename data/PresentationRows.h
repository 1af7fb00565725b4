// Row kinds of the master-data tables that belong to the presentation layers and the battle field. Only
// the record size and the id order are fixed here; each owner adds its field readers (and btField its
// pre-sort step) to its row kind when it is built. The widgets' picture tables, "btImage" and "btChCode",
// are the shell's (app/ImageTables.h).
#pragma once

#include "app/ImageTables.h"
#include "data/MasterRows.h"

namespace quillon {

namespace Interface {
// "btActor"
class actorinf_t : public info::row_view_t<132> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<actorinf_t>;
};
// "btSingly"
class singlyinf_t : public info::row_view_t<32> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<singlyinf_t>;
};
// "btEffect"
class effectinf_t : public info::row_view_t<92> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<effectinf_t>;
};
} // namespace Interface

namespace stratum {
// "btField"
class fieldinf_t : public info::row_view_t<44> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<fieldinf_t>;
    // The field layer's step after loading; nothing until the field layer fills it in.
    using presort_t = fld_detail::no_operate;
};
// "btRoom"
class roominf_t : public info::row_view_t<68> {
  public:
    using row_view_t::row_view_t;
    using fld_less = fld_detail::first_int32_less<roominf_t>;
};
} // namespace stratum

static_assert(Interface::actorinf_t::size == 132 && Interface::singlyinf_t::size == 32);
static_assert(Interface::effectinf_t::size == 92 && stratum::fieldinf_t::size == 44);
static_assert(stratum::roominf_t::size == 68);

} // namespace quillon
