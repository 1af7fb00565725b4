#include "qlib/IntegerConversion.h"
#include "script/LuaCall.h"
#include "script/api/ApiBodies.h"
#include "script/live2d/Live2DCommands.h"

using quillon::truncate_to_int32;

// Texts arrive in the thread's code page; each is made wide (null as empty) before the next conversion.
void api_l2d_layer(const char* model, const char* name, double priority) {
    const std::u16string wideModel = model ? ToWideChar(model) : u"";
    live2d::L2DLayerCommand(wideModel, name ? ToWideChar(name) : u"", truncate_to_int32(priority));
}

double api_l2d_motion(const char* group, const char* name, double mode) {
    return live2d::L2DMotionCommand(group ? group : "", name ? ToWideChar(name) : u"",
                                    truncate_to_int32(mode));
}

void api_l2d_express(const char* expression, const char* name) {
    live2d::L2DExpressCommand(expression ? expression : "", name ? ToWideChar(name) : u"");
}
