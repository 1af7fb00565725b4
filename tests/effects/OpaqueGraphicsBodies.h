// The graphics layer's types stay opaque to effects; the effects tests that hold them give them a body here,
// in the namespace the effects headers declare them in.
#pragma once

#include <string>

class D3DObject {
  public:
    int refs = 1;
};
class CFieldMap {
  public:
    int refs = 1;
    std::u16string path;
};
