#include "qlib/IntegerConversion.h"
#include "script/LuaCall.h"
#include "script/api/ApiBodies.h"
#include "script/live2d/Faces.h"
#include "script/live2d/Live2DCommands.h"
#include "script/live2d/StandCommands.h"
#include "script/live2d/Stands.h"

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

void api_l2d_touch(const char* hitArea, const char* motion, const char* voices, const char* name) {
    const std::u16string wideVoices = voices ? ToWideChar(voices) : u"";
    live2d::L2DTouchCommand(hitArea, motion, wideVoices, name ? ToWideChar(name) : u"");
}

void api_stand_free(const char* name, const char* text, double value) {
    live2d::StandFreeCommand(name ? ToWideChar(name) : u"", text, value);
}

double api_wait(const char* name, bool clearText, double seconds) {
    return live2d::WaitCommand(name ? ToWideChar(name) : u"", clearText, seconds);
}

void api_l2d_speed(const char* name, double speed) {
    live2d::L2DSpeedCommand(name ? ToWideChar(name) : u"", speed);
}

void api_l2d_lipsync(const char* name, bool on) {
    live2d::L2DLipSyncCommand(name ? ToWideChar(name) : u"", on);
}

const char* api_l2d_motion_memo(const char* group, const char* name) {
    return live2d::L2DMotionMemoCommand(group, name ? ToWideChar(name) : u"");
}

void api_face(const char* name) {
    live2d::SetFace(name ? ToWideChar(name) : nullptr);
}

void api_stand(const char* picture, double slot, double fade, const char* character) {
    const std::u16string widePicture = picture ? ToWideChar(picture) : u"";
    live2d::ShowStand(widePicture, truncate_to_int32(slot), static_cast<float>(fade),
                      character ? ToWideChar(character) : u"");
}

void api_l2d_stand(const char* model, double slot, double fade, const char* character) {
    const std::u16string wideModel = model ? ToWideChar(model) : u"";
    live2d::ShowL2DStand(wideModel, truncate_to_int32(slot), static_cast<float>(fade),
                         character ? ToWideChar(character) : u"");
}

void api_stand_touch(const char* layer, const char* function, double x, double y, double w, double h) {
    live2d::AddStandTouch(layer ? ToWideChar(layer) : u"", function, static_cast<float>(x),
                          static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}
