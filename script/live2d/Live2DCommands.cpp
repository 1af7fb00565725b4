#include "script/live2d/Live2DCommands.h"

#include "app/ImageCache.h"
#include "app/ShellServices.h"
#include "qlib/TextEncoding.h"
#include "script/live2d/LAppModel.h"
#include "script/scenario/PictureCommands.h"
#include "script/scenario/SceneObjects.h"

namespace live2d {

namespace {

void Live2DCommandsMarkSeen(const std::string& key) {
    const SystemMenuServices& services = GetSystemMenuServices();
    if (services.setMeFlag) {
        services.setMeFlag(key.c_str(), 1);
    }
}

LAppModel* Live2DCommandsFindCharacter(const std::u16string& name) {
    return dynamic_cast<LAppModel*>(FindModelByName(name.empty() ? scenario::currentObjectName : name));
}

} // namespace

std::string GalleryKey(const std::u16string& settingsPath, const char* name) {
    // The model's name: the settings file's name without its folder and its ".model3.json".
    std::u16string model = settingsPath.substr(settingsPath.find_last_of(u"\\/") + 1);
    const size_t dot = model.find(u'.');
    if (dot != std::u16string::npos) {
        model.resize(dot);
    }
    return TRANS_CODE::to_std_multibyte(CP_THREAD_ACP, model.c_str()) + "_" + (name ? name : "");
}

void L2DLayerCommand(const std::u16string& model, const std::u16string& name, int priority) {
    std::u16string path;
    if (!model.empty() && model[0] == u'#') {
        path = model.size() == 1 ? u"#BG" : model;
    } else {
        Live2DCommandsMarkSeen(TRANS_CODE::to_std_multibyte(CP_THREAD_ACP, model.c_str()));
        path = model + u"\\" + model;
    }
    const std::u16string object = name.empty() ? u"BG" : name;
    if (priority < 0) {
        priority = name.empty() ? 0 : 1;
    }
    const BYTE keep = ImageCacheBypass;
    ImageCacheBypass = 1;
    CreateLive2DObject(ScenarioObject::kLive2DLayer, object, path, priority);
    ImageCacheBypass = keep;
    scenario::currentObjectName = object;
}

int L2DMotionCommand(const char* group, const std::u16string& name, int mode) {
    LAppModel* model = Live2DCommandsFindCharacter(name);
    if (!model) {
        return 0;
    }
    Live2DCommandsMarkSeen(GalleryKey(model->settingsPath, group));
    const int handle = model->SetMotionGroup(group ? group : "", mode);
    model->drawn = 0;
    return handle;
}

void L2DExpressCommand(const char* expression, const std::u16string& name) {
    LAppModel* model = Live2DCommandsFindCharacter(name);
    if (!model) {
        return;
    }
    Live2DCommandsMarkSeen(GalleryKey(model->settingsPath, expression));
    model->ApplyNamedExpression(expression ? expression : "");
    model->drawn = 0;
}

} // namespace live2d
