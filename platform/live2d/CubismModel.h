// A model of the runtime: its parameter and part-opacity stores, its canvas and its one drawable. The moc
// bytes are opaque; a readable, non-empty block makes a model whose canvas is set by whoever knows the
// picture (the first texture's size).
#pragma once

#include "platform/live2d/CubismFramework.h"

namespace Live2D::Cubism::Framework {

class CubismMoc {
  public:
    // A moc from readable, non-empty bytes, else null. The consistency check has nothing to check here.
    static std::unique_ptr<CubismMoc> Create(const csmByte* buffer, csmSizeInt size,
                                             bool shouldCheckConsistency);
    csmSizeInt GetSize() const { return size_; }

  private:
    csmSizeInt size_ = 0;
};

class CubismModel {
  public:
    CubismModel() { SetCanvasSize(1.0f, 1.0f); }

    // Parameters are made on first use (value, default 0; no range limit).
    csmInt32 GetParameterCount() const { return static_cast<csmInt32>(parameters_.size()); }
    csmInt32 GetParameterIndex(CubismIdHandle id);
    CubismIdHandle GetParameterId(csmInt32 index) const;
    csmFloat32 GetParameterValue(CubismIdHandle id);
    csmFloat32 GetParameterValue(csmInt32 index) const;
    csmFloat32 GetParameterDefaultValue(csmInt32 index) const;
    // value x weight + current x (1 - weight).
    void SetParameterValue(CubismIdHandle id, csmFloat32 value, csmFloat32 weight = 1.0f);
    void SetParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight = 1.0f);
    // current + value x weight.
    void AddParameterValue(CubismIdHandle id, csmFloat32 value, csmFloat32 weight = 1.0f);
    void AddParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight = 1.0f);
    // current x (1 + (value - 1) x weight).
    void MultiplyParameterValue(CubismIdHandle id, csmFloat32 value, csmFloat32 weight = 1.0f);
    void MultiplyParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight = 1.0f);

    // Part opacities, made on first use at 1.
    csmInt32 GetPartIndex(CubismIdHandle id);
    csmFloat32 GetPartOpacity(CubismIdHandle id);
    void SetPartOpacity(CubismIdHandle id, csmFloat32 opacity);

    // The saved copy of every parameter value; loading puts it back (a parameter made since the last save
    // goes back to its default, 0).
    void SaveParameters();
    void LoadParameters();

    csmFloat32 GetModelOpacity() const { return opacity_; }
    void SetModelOpacity(csmFloat32 opacity) { opacity_ = opacity; }

    // Canvas in pixels and in model units (one unit = pixelsPerUnit pixels; the canvas is centred on 0, y
    // up).
    void SetCanvasSize(csmFloat32 widthPixels, csmFloat32 heightPixels);
    csmFloat32 GetCanvasWidthPixel() const { return canvasWidth_; }
    csmFloat32 GetCanvasHeightPixel() const { return canvasHeight_; }
    csmFloat32 GetPixelsPerUnit() const { return pixelsPerUnit_; }
    csmFloat32 GetCanvasWidth() const { return canvasWidth_ / pixelsPerUnit_; }
    csmFloat32 GetCanvasHeight() const { return canvasHeight_ / pixelsPerUnit_; }

    // Every non-empty id names the one drawable, the canvas rectangle; an empty or null id names none (-1).
    csmInt32 GetDrawableIndex(CubismIdHandle id) const;
    csmInt32 GetDrawableCount() const { return 1; }
    // The drawable's four corners as x, y pairs in model units (top left, top right, bottom left, bottom
    // right).
    csmInt32 GetDrawableVertexCount(csmInt32 index) const { return index == 0 ? 4 : 0; }
    const csmFloat32* GetDrawableVertices(csmInt32 index) const;

    // Nothing to deform: the picture follows the model matrix only.
    void Update() { ++updateCount_; }
    csmUint32 GetUpdateCount() const { return updateCount_; }

  private:
    struct Parameter {
        CubismIdHandle id;
        csmFloat32 value = 0.0f;
        csmFloat32 saved = 0.0f;
    };
    struct Part {
        CubismIdHandle id;
        csmFloat32 opacity = 1.0f;
    };
    std::vector<Parameter> parameters_;
    std::vector<Part> parts_;
    csmFloat32 opacity_ = 1.0f;
    csmFloat32 canvasWidth_ = 1.0f, canvasHeight_ = 1.0f, pixelsPerUnit_ = 1.0f;
    csmFloat32 vertices_[8] = {};
    csmUint32 updateCount_ = 0;
};

} // namespace Live2D::Cubism::Framework
