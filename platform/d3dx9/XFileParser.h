// The X-file reader behind the ID3DXFile objects: templates and data objects read from text, binary and MSZIP
// compressed files into a tree whose objects carry their data laid out as their templates say.
#pragma once

#include "platform/win32/windef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xfile {

enum class Primitive : uint8_t { Word, Dword, Float, Double, Char, UChar, Sword, Sdword, String, Template };

// An array dimension: a number, or the name of an earlier member that holds it.
struct Dimension {
    uint32_t constant = 0;
    std::string member;
};

struct Member {
    Primitive type = Primitive::Dword;
    std::string typeName; // the template of a Template member
    std::string name;
    std::vector<Dimension> dims; // empty for a single value
};

struct Template {
    std::string name;
    GUID id{};
    std::vector<Member> members;
    bool open = false;                 // any child object may follow the members
    std::vector<std::string> children; // the templates of the children a restricted template allows
};

// Templates by name and identifier. Copies share the templates themselves, which never change once read.
class Templates {
  public:
    const Template* Find(std::string_view name) const;
    const Template* Find(const GUID& id) const;
    // A template of a name already known replaces the earlier one for what is read next; objects already read
    // keep theirs.
    void Add(std::shared_ptr<const Template> entry);
    size_t Count() const { return list_.size(); }

  private:
    std::vector<std::shared_ptr<const Template>> list_;
    std::map<std::string, size_t, std::less<>> byName_;
    std::vector<std::shared_ptr<const Template>> replaced_;
};

struct Object {
    const Template* type = nullptr;
    std::string name;
    GUID id{};
    bool hasId = false;
    std::vector<uint8_t> data;
    struct Child {
        Object* object = nullptr;
        bool reference = false;
    };
    std::vector<Child> children;
};

struct Document {
    Templates templates; // the registry's and the file's own
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<Object*> top;
};

// Limits that refuse a file before it costs unbounded memory, time or stack.
constexpr size_t kMaxObjectDepth = 64;    // nested data objects
constexpr size_t kMaxMemberDepth = 16;    // templates inside templates
constexpr size_t kMaxInflated = 1u << 30; // bytes a compressed file may expand to

// Reads an X file: its templates join `document.templates` (which may hold registered ones already), its data
// objects the tree. On failure `error` holds a one-line reason and the result is a D3DXFERR code.
HRESULT Read(const void* data, size_t size, Document& document, std::string& error);

// The uncompressed form of a compressed file (header then text or binary), or the reason it cannot be read.
HRESULT Inflate(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& error);

} // namespace xfile
