// The character layer's small services: its debug printers (every "[APP]" line goes through them and they
// write only while the program's log switch is on), the runtime's log hook and the allocator handed to the
// runtime.
#pragma once

#include "platform/live2d/CubismFramework.h"
#include "platform/windows.h"

#include <cstddef>

// Format (printf rules of the platform), append CR LF, write through the log unless the result is empty.
void PrintDebugLine(const char* format, ...);
void PrintDebugLineW(const WCHAR* format, ...);
// The runtime's log function: its text as one debug line.
void LAppLogFunction(const char* text);

class LAppAllocator : public Live2D::Cubism::Framework::ICubismAllocator {
  public:
    void* Allocate(Live2D::Cubism::Framework::csmSizeInt size) override;
    void Deallocate(void* memory) override;
    // The raw block's address is kept in the pointer-sized slot right before the aligned block.
    void* AllocateAligned(Live2D::Cubism::Framework::csmSizeInt size,
                          Live2D::Cubism::Framework::csmUint32 alignment) override;
    void DeallocateAligned(void* alignedMemory) override;
};
