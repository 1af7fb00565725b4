// The process named "Script" that exists once per running script label: each frame its update runs the top
// label of the script stack.
#pragma once

#include "app/Process.h"

class CScriptProcess : public CProcess {
  public:
    CScriptProcess();
    bool Update(double dt) override;
};

// Made by the script core when a label starts; CProcess puts it on top of the process stack.
CProcess* CreateScriptProcess();
