// CFieldExtend: the reader of a field definition text; it writes the values it names into a field
// perspective record.
#pragma once

#include "graphics/text/TextLoader.h"
#include "platform/d3d9/d3d9types.h"

class _FLDPERS;

class CFieldExtend : public CTextLoader {
  public:
    explicit CFieldExtend(_FLDPERS& target) : CTextLoader("CFieldExtend"), target_(target) {}
    ~CFieldExtend() override = default;

    bool ParseBody(char* first) override;

  private:
    bool ParseFieldKeyword(int32_t keyword, char* token);
    bool ReadColour(uint32_t& out, char*& token);
    bool ReadLightColour(D3DCOLORVALUE& out, char*& token);
    bool ReadNumbers(float* out, int count, char*& token);

    _FLDPERS& target_;
};
