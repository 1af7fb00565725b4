// The camp's facilities: what a camp entry opens (the camp itself, a shop, the refinery, the storage, the
// shortcut editor). A command facility fills the command column; its first screen is the command menu.
#pragma once

#include "camp/facilitator.h"
#include "data/GameStateInterface.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::camp {

// A facility with a background picture.
class has_bg_name_t {
  public:
    virtual ~has_bg_name_t() = default;
    // The picture's name in the picture folder (empty: none).
    virtual std::u16string bg_name() const = 0;
};

// A facility whose first screen is the command menu.
class command_facilitator_t : public facilitator_t {
  public:
    // Adds one command: its text id, whether it is enabled and its colour when enabled.
    using add_entry_t = std::function<void(int32_t text_id, bool enabled, uint32_t colour)>;

    // Opens the command menu.
    void start(system_t& system) override;
    virtual bool shows_balloon() { return true; }
    virtual void fill_commands(io_t& io, bool more_than_one_unit, const add_entry_t& add) = 0;
    // The floor items and objects under the player, when there are any.
    virtual std::optional<floor_objects_t> floor_things() { return std::nullopt; }
    virtual void clear_floor_things() {}
};

// The camp itself: opened by a script (the script waits for its result) or from a battle (with the floor
// things under the player).
class camp_t : public command_facilitator_t, public has_bg_name_t {
  public:
    // `from_battle`: opened over a running battle; `report_result`: the leave mode goes to the script word
    // "Result" when the camp ends.
    camp_t(bool from_battle, bool report_result);
    ~camp_t() override;

    std::shared_ptr<status_viewer_t> make_status_viewer(system_t& system) override;
    // The money and the youkon pool the valet screens spend.
    std::shared_ptr<base_viewer_t> make_counter_viewer(system_t& system) override;
    void start(system_t& system) override;
    bool shows_balloon() override { return false; }
    void fill_commands(io_t& io, bool more_than_one_unit, const add_entry_t& add) override;
    std::optional<floor_objects_t> floor_things() override;
    void clear_floor_things() override;
    std::u16string bg_name() const override { return u"camp\\bg_camp"; }

    bool from_battle;
    bool report_result;
    // 0 left normally, 1 to save, 2 to load.
    int32_t leave_mode = 0;
    floor_objects_t floor;
};

// A shop: its mode, goods (the item rows the "btShop" rows of the mode name), a special row, the expansion
// limit and whether something was sold or bought.
class shop_t : public command_facilitator_t {
  public:
    explicit shop_t(int32_t mode);
    std::shared_ptr<status_viewer_t> make_status_viewer(system_t& system) override;
    // The money viewer.
    std::shared_ptr<base_viewer_t> make_counter_viewer(system_t& system) override;
    void fill_commands(io_t& io, bool more_than_one_unit, const add_entry_t& add) override;

    int32_t mode;
    std::vector<const uint8_t*> goods;
    const uint8_t* special = nullptr;
    int32_t expansion_limit = 0;
    bool sold = false;
    bool bought = false;
};

class refinery_t : public command_facilitator_t {
  public:
    std::shared_ptr<status_viewer_t> make_status_viewer(system_t& system) override;
    // The money viewer.
    std::shared_ptr<base_viewer_t> make_counter_viewer(system_t& system) override;
    void fill_commands(io_t& io, bool more_than_one_unit, const add_entry_t& add) override;

    bool refined = false;
};

class storage_t : public command_facilitator_t {
  public:
    void fill_commands(io_t& io, bool more_than_one_unit, const add_entry_t& add) override;
};

// The shortcut editor over a running battle for one shortcut slot.
class shortcut_t : public facilitator_t {
  public:
    explicit shortcut_t(int32_t slot) : slot(slot) {}
    void start(system_t& system) override;

    int32_t slot;
};

// The colour of an enabled command.
constexpr uint32_t command_colour = 0xffffffff;

} // namespace quillon::camp
