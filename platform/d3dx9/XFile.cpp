// The ID3DXFile objects over the X-file reader.
#include "platform/d3dx9/XFileParser.h"
#include "platform/d3dx9/d3dx9xof.h"
#include "platform/win32/comobject.h"
#include "platform/win32/debug.h"

#include <cstring>
#include <new>

const IID IID_ID3DXFile = {0xCEF08CF9, 0x7B4F, 0x4429, {0x96, 0x24, 0x2A, 0x69, 0x0A, 0x93, 0x32, 0x01}};
const IID IID_ID3DXFileEnumObject = {
    0xCEF08CFA, 0x7B4F, 0x4429, {0x96, 0x24, 0x2A, 0x69, 0x0A, 0x93, 0x32, 0x01}};
const IID IID_ID3DXFileData = {0xCEF08CFB, 0x7B4F, 0x4429, {0x96, 0x24, 0x2A, 0x69, 0x0A, 0x93, 0x32, 0x01}};

namespace {

class XFile;
class EnumObject;

class FileData final : public ComObject<ID3DXFileData, IID_ID3DXFileData> {
  public:
    FileData(EnumObject* owner, std::shared_ptr<const xfile::Document> doc, const xfile::Object* object,
             bool reference);
    ~FileData() override;

    HRESULT GetEnum(ID3DXFileEnumObject** enumObject) override;
    HRESULT GetName(LPSTR name, SIZE_T* size) override {
        if (!size)
            return E_POINTER;
        SIZE_T need = object_->name.size() + 1;
        if (name) {
            if (*size < need)
                return D3DXFERR_BADVALUE;
            std::memcpy(name, object_->name.c_str(), need);
        }
        *size = need;
        return S_OK;
    }
    HRESULT GetId(GUID* id) override {
        if (!id)
            return E_POINTER;
        *id = object_->hasId ? object_->id : GUID{};
        return S_OK;
    }
    HRESULT Lock(SIZE_T* size, LPCVOID* data) override {
        if (!size || !data)
            return E_POINTER;
        static const uint8_t empty = 0;
        *size = object_->data.size();
        *data = object_->data.empty() ? &empty : object_->data.data();
        return S_OK;
    }
    HRESULT Unlock() override { return S_OK; }
    HRESULT GetType(GUID* type) override {
        if (!type)
            return E_POINTER;
        *type = object_->type->id;
        return S_OK;
    }
    BOOL IsReference() override { return reference_; }
    HRESULT GetChildren(SIZE_T* children) override {
        if (!children)
            return E_POINTER;
        *children = object_->children.size();
        return S_OK;
    }
    HRESULT GetChild(SIZE_T index, ID3DXFileData** data) override;

  private:
    EnumObject* owner_;
    std::shared_ptr<const xfile::Document> doc_;
    const xfile::Object* object_;
    bool reference_;
};

class EnumObject final : public ComObject<ID3DXFileEnumObject, IID_ID3DXFileEnumObject> {
  public:
    EnumObject(ID3DXFile* file, std::shared_ptr<const xfile::Document> doc)
        : file_(file), doc_(std::move(doc)) {
        file_->AddRef();
    }
    ~EnumObject() override { file_->Release(); }

    HRESULT GetFile(ID3DXFile** file) override {
        if (!file)
            return E_POINTER;
        file_->AddRef();
        *file = file_;
        return S_OK;
    }
    HRESULT GetChildren(SIZE_T* children) override {
        if (!children)
            return E_POINTER;
        *children = doc_->top.size();
        return S_OK;
    }
    HRESULT GetChild(SIZE_T index, ID3DXFileData** data) override {
        if (!data)
            return E_POINTER;
        *data = nullptr;
        if (index >= doc_->top.size())
            return D3DXFERR_NOMOREOBJECTS;
        return Wrap(doc_->top[index], false, data);
    }
    HRESULT GetDataObjectById(REFGUID id, ID3DXFileData** data) override {
        if (!data)
            return E_POINTER;
        *data = nullptr;
        for (const auto& object : doc_->objects)
            if (object->hasId && object->id == id)
                return Wrap(object.get(), false, data);
        return D3DXFERR_NOTFOUND;
    }
    HRESULT GetDataObjectByName(LPCSTR name, ID3DXFileData** data) override {
        if (!data || !name)
            return E_POINTER;
        *data = nullptr;
        for (const auto& object : doc_->objects)
            if (object->name == name)
                return Wrap(object.get(), false, data);
        return D3DXFERR_NOTFOUND;
    }

    HRESULT Wrap(const xfile::Object* object, bool reference, ID3DXFileData** data) {
        *data = new (std::nothrow) FileData(this, doc_, object, reference);
        return *data ? S_OK : E_OUTOFMEMORY;
    }
    const xfile::Document& Document() const { return *doc_; }

  private:
    ID3DXFile* file_;
    std::shared_ptr<const xfile::Document> doc_;
};

FileData::FileData(EnumObject* owner, std::shared_ptr<const xfile::Document> doc, const xfile::Object* object,
                   bool reference)
    : owner_(owner), doc_(std::move(doc)), object_(object), reference_(reference) {
    owner_->AddRef();
}

FileData::~FileData() {
    owner_->Release();
}

HRESULT FileData::GetEnum(ID3DXFileEnumObject** enumObject) {
    if (!enumObject)
        return E_POINTER;
    owner_->AddRef();
    *enumObject = owner_;
    return S_OK;
}

HRESULT FileData::GetChild(SIZE_T index, ID3DXFileData** data) {
    if (!data)
        return E_POINTER;
    *data = nullptr;
    if (index >= object_->children.size())
        return D3DXFERR_NOMOREOBJECTS;
    const auto& child = object_->children[index];
    return owner_->Wrap(child.object, child.reference, data);
}

void LogRefusal(const char* what, const std::string& reason) {
    OutputDebugStringA(("X file: " + std::string(what) + ": " + reason + "\n").c_str());
}

class XFile final : public ComObject<ID3DXFile, IID_ID3DXFile> {
  public:
    HRESULT CreateEnumObject(LPCVOID source, D3DXF_FILELOADOPTIONS options,
                             ID3DXFileEnumObject** enumObject) override {
        if (!enumObject || !source)
            return E_POINTER;
        *enumObject = nullptr;
        if (options != D3DXF_FILELOAD_FROMMEMORY)
            return E_NOTIMPL;
        const auto* memory = static_cast<const D3DXF_FILELOADMEMORY*>(source);
        auto doc = std::make_shared<xfile::Document>();
        doc->templates = templates_;
        std::string reason;
        HRESULT hr = xfile::Read(memory->lpMemory, memory->dSize, *doc, reason);
        if (FAILED(hr)) {
            LogRefusal("refused", reason);
            return hr;
        }
        *enumObject = new (std::nothrow) EnumObject(this, std::move(doc));
        return *enumObject ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT CreateSaveObject(LPCVOID, D3DXF_FILELOADOPTIONS, D3DXF_FILEFORMAT,
                             IUnknown** saveObject) override {
        if (saveObject)
            *saveObject = nullptr;
        return E_NOTIMPL;
    }
    HRESULT RegisterTemplates(LPCVOID data, SIZE_T size) override {
        xfile::Document doc;
        doc.templates = templates_;
        std::string reason;
        HRESULT hr = xfile::Read(data, size, doc, reason);
        if (FAILED(hr)) {
            LogRefusal("templates refused", reason);
            return hr;
        }
        templates_ = doc.templates;
        return S_OK;
    }
    HRESULT RegisterEnumTemplates(ID3DXFileEnumObject* enumObject) override {
        if (!enumObject)
            return E_POINTER;
        templates_ = static_cast<EnumObject*>(enumObject)->Document().templates;
        return S_OK;
    }

  private:
    xfile::Templates templates_;
};

} // namespace

HRESULT D3DXFileCreate(ID3DXFile** file) {
    if (!file)
        return E_POINTER;
    *file = new (std::nothrow) XFile();
    return *file ? S_OK : E_OUTOFMEMORY;
}
