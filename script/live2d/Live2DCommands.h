// The bodies of the scenario's Live2D commands: placing a character as a scene object, starting its motion
// groups and expressions (each also marked as seen for the gallery). Empty object names mean the current
// object of the picture commands.
#pragma once

#include <string>

namespace live2d {

// `model` "#name" duplicates that object ("#" alone: "#BG"); any other model loads "<model>\<model>" from the
// model folder. Object name "" is "BG"; a negative priority is 1 with a name and 0 without.
void L2DLayerCommand(const std::u16string& model, const std::u16string& name, int priority);
// The motion handle of SetMotionGroup; 0 when the object is missing.
int L2DMotionCommand(const char* group, const std::u16string& name, int mode);
void L2DExpressCommand(const char* expression, const std::u16string& name);
// The gallery key of a character's motion group or expression: "<model>_<name>".
std::string GalleryKey(const std::u16string& settingsPath, const char* name);

} // namespace live2d
