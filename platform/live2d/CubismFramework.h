// Our own small Live2D-shaped character runtime: the framework's start-up and shut-down, its allocator and
// log hooks, its basic types and the interned parameter ids. Models are static pictures driven by parameters:
// the moc file is opaque, motions and expressions move parameter values, the renderer draws texture 0 over
// the canvas. The classes keep the framework's shape so the character layer above reads as it would on the
// real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Live2D::Cubism::Framework {

typedef uint8_t csmByte;
typedef uint32_t csmSizeInt;
typedef float csmFloat32;
typedef int32_t csmInt32;
typedef uint32_t csmUint32;
typedef uint64_t csmUint64;
typedef char csmChar;
template <typename T> using csmVector = std::vector<T>;
template <typename K, typename V> using csmMap = std::map<K, V>;
typedef std::string csmString;

// Memory of the runtime's own objects goes through the allocator handed to StartUp.
class ICubismAllocator {
  public:
    virtual ~ICubismAllocator() = default;
    virtual void* Allocate(csmSizeInt size) = 0;
    virtual void Deallocate(void* memory) = 0;
    virtual void* AllocateAligned(csmSizeInt size, csmUint32 alignment) = 0;
    virtual void DeallocateAligned(void* alignedMemory) = 0;
};

// An interned parameter (or part, drawable) name: one object per name for the whole run, compared by address.
class CubismId {
  public:
    explicit CubismId(std::string name) : name_(std::move(name)) {}
    const csmString& GetString() const { return name_; }

  private:
    csmString name_;
};
typedef const CubismId* CubismIdHandle;

class CubismIdManager {
  public:
    // The handle of the name, made on first use; null for a null name.
    CubismIdHandle GetId(const char* name);
    CubismIdHandle GetId(const csmString& name) { return GetId(name.c_str()); }
    bool IsExist(const char* name) const;

  private:
    std::unordered_map<std::string, std::unique_ptr<CubismId>> ids_;
};

class CubismFramework {
  public:
    typedef void (*csmLogFunction)(const char* message);
    enum LogLevel {
        LogLevel_Verbose = 0,
        LogLevel_Debug,
        LogLevel_Info,
        LogLevel_Warning,
        LogLevel_Error,
        LogLevel_Off
    };

    struct Option {
        csmLogFunction LogFunction = nullptr;
        LogLevel LoggingLevel = LogLevel_Warning;
    };

    // Remembers the allocator and the log option; false (and nothing changes) without an allocator or when
    // already started.
    static bool StartUp(ICubismAllocator* allocator, const Option* option = nullptr);
    static bool IsStarted();
    // Makes the id manager; needs StartUp. Calling again changes nothing.
    static void Initialize();
    static bool IsInitialized();
    // Frees the id manager (every handle becomes invalid) and forgets the allocator and the options.
    static void Dispose();
    // The id manager of an initialised framework, else null.
    static CubismIdManager* GetIdManager();
    static void CoreLogFunction(const char* message);
    static LogLevel GetLoggingLevel();
    static ICubismAllocator* GetAllocator();
};

// Log lines at a level ("[CSM][E]..." and so on, as printf) go to the log function when the level is at or
// above the option's; the caller adds the line end.
void CubismLog(CubismFramework::LogLevel level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The handle of a name through the framework's id manager; null while the framework is not initialised.
CubismIdHandle CubismIdOf(const char* name);

} // namespace Live2D::Cubism::Framework
