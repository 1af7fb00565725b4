// The battle's saves: the automatic save (also the camp's, outside a battle) and the interruption save a
// running battle gives the camp, both through a replaceable save image writer.
#pragma once

#include <functional>

namespace quillon::battle {

class system_t;

// Builds a save image as data::WriteSaveImage does (title, caption, write now, force, interrupt); its answer.
using save_image_writer_t =
    std::function<int(const char16_t* title, const char* caption, bool write_now, bool force, int interrupt)>;
// Replaces the writer (tests); an empty one restores the program's own.
void set_save_image_writer_for_testing(save_image_writer_t writer);

// Not enabled: the save is only marked pending. Enabled: when saving is possible (the console's save switch
// on, and a battle that allows saving, or no battle and the game's "SaveEnable" flag) the main save image is
// rebuilt (titled "*" with the automatic-save caption when `with_caption`, in a game with a battle) and,
// with `refresh`, the save point's snapshot is requested. The pending mark is cleared either way.
void auto_save(bool enabled, bool refresh, bool with_caption);
// The camp's save over a running battle that allows saving: the interruption image, titled with the floor's
// full name (or the plain interruption title), written at once.
void interrupt_save();
// The controller's save once the player may act again: the automatic save with the snapshot refresh, the
// next frame's time clamped (the save may have taken long), and, after everything the first presentation
// container holds, every actor's movement carry-over dropped, so no move starts ahead by the save's time.
void idle_save(system_t& battle);

} // namespace quillon::battle
