// The effect catalog behind the factory: one function per catalog operation, gathered from the catalog's
// groups (each group a source file with a table of rows, one row per operation), the reader that hands an
// operation the entry's arguments, and the start-up hook that installs the catalog. Window thread only.
#pragma once

#include "effects/EffectRequest.h"
#include "effects/catalog/EffectCatalog.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>

// The arguments of one operation as the factory's entry passed them. Each read takes the next argument
// when it is of the kind asked for and otherwise answers its fallback without moving on, so an entry may
// leave out trailing arguments, or ones in the middle whose kind differs from the next one it passes.
class CatalogCall {
  public:
    CatalogCall(const SEffectRequest& request, std::span<const CatalogArg> args);

    // A point: the request's position or target, or a point passed by value; the request's position
    // when the next argument is none of these.
    D3DXVECTOR3 Point();
    // A point only when the next argument is one.
    std::optional<D3DXVECTOR3> OptionalPoint();
    float Float(float fallback);
    double Double(double fallback);
    int32_t Int(int32_t fallback);
    uint32_t Colour(uint32_t fallback);
    // A name passed as text (models, textures).
    const char* Name(const char* fallback);
    // The same widened (names are ASCII).
    std::u16string WideName(const char* fallback);
    // An effect made earlier by the same entry (null when the next argument is not one).
    CEffect* Effect();
    // Takes a passed request marker; the request itself is always there.
    const SEffectRequest& Request();

    // The size factor.
    float Scale() const { return request.scale.x; }
    // Whether every argument the entry passed has been read.
    bool AllRead() const { return next_ >= args_.size(); }
    size_t ReadCount() const { return next_; }

    const SEffectRequest& request;

  private:
    const CatalogArg* Take(bool (*matches)(CatalogArg::Kind));

    std::span<const CatalogArg> args_;
    size_t next_ = 0;
};

// One operation of the catalog.
using CatalogOpFn = CEffect* (*)(CatalogCall& call);

// A row of a group's table: the operation and what runs it.
struct CatalogOpRow {
    CatalogOp op;
    CatalogOpFn run;
};

// The catalog: the table of operation functions and the colour tables of the hit rows.
class CatalogEffects : public IEffectCatalog {
  public:
    CatalogEffects();

    CEffect* Call(CatalogOp op, const SEffectRequest& request, std::span<const CatalogArg> args) override;
    uint32_t LookUpColour(CatalogOp op, int32_t selector) override;
    std::array<uint32_t, 4> LookUpColours(CatalogOp op, int32_t selector) override;

    // Whether a group supplies the operation.
    bool Has(CatalogOp op) const;
    // Operations two groups supplied (the later row is dropped and logged); empty in a sound catalog.
    size_t DuplicateCount() const { return duplicates_; }
    // Calls whose entry passed arguments the operation did not read (the entry and the operation disagree).
    size_t UnreadCallCount() const { return unreadCalls_; }

  private:
    void Add(std::span<const CatalogOpRow> rows);

    std::array<CatalogOpFn, (size_t)CatalogOp::Count> ops_{};
    size_t duplicates_ = 0;
    size_t unreadCalls_ = 0;
};

// Runs an operation through the installed catalog (one of another group, or of a part not built yet) with
// arguments that carry their own points; the request it sees is empty.
CEffect* CallCatalog(CatalogOp op, std::initializer_list<CatalogArg> args);

// The program's catalog (built on first use).
CatalogEffects& TheEffectCatalog();
// Installs the catalog behind the factory and the framework hooks the catalog answers.
void InstallEffectCatalog();
