// The model test character: an X-file mesh held as a field map of its own, placed, faded and animated by the
// test object (its animation sets cross-fade when the motion changes).
#pragma once

#include "tools/efftest/TestObject.h"

#include <memory>
#include <string>

class CFieldMap;
class CModel;

namespace lumenta {

class CModelObj : public CObject {
  public:
    CModelObj();
    ~CModelObj() override;

    void Release() override;
    // Loads the mesh of the name (a short name is looked for in the mesh folder).
    bool Load(const WCHAR* name) override;
    void ClearAnimation() override { currentAnim.clear(); }
    void PlayAnimation(const char* name, bool loop, double start) override;
    // The period of the named animation set (the current one for no name).
    double GetAnimationLength(const char* name) const override;
    bool HasAnimation(const char* name) const override;
    void Update(double dt) override;
    const char* ClassName() const override { return "lumenta::CModelObj"; }

    // The model runs on its own clock instead of the shared model clock.
    void KeepOwnClock();
    // The loaded model, or null.
    CModel* Model() const;

    std::shared_ptr<CFieldMap> model;
    std::string currentAnim;
    std::string requestedAnim;
};

} // namespace lumenta
