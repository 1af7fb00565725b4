#include "tests/support/script/FakeSprite.h"

namespace scripttest {

FakeSpriteFactory::FakeSpriteFactory() {
    ScenarioSpriteFactory f;
    f.create = [this](const char16_t* name) -> std::unique_ptr<IScenarioSprite> {
        auto it = files.find(name);
        if (it == files.end())
            return nullptr;
        auto sprite = std::make_unique<FakeSprite>(it->second);
        made.push_back(sprite.get());
        return sprite;
    };
    f.exists = [this](const char16_t* name) { return files.count(name) != 0; };
    SetScenarioSpriteFactory(f);
}

FakeSpriteFactory::~FakeSpriteFactory() {
    SetScenarioSpriteFactory({});
}

} // namespace scripttest
