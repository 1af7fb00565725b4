// _FLDPERS: how a field is viewed and lit (background, sky, glare, camera with limits and speeds,
// perspective, eight lights, ambient, fog, shadow values, brightness) and the operations that turn it into
// device state. It is the 3D layer's field view block.
#pragma once

#include "scene/field_services.h"
#include "scene/graphic_records.h"

#include <cstdint>
#include <string>

class _FLDPERS : public quillon::core::field_view_t {
  public:
    using camera_values_t = quillon::graphic::raw_camera_t;  // x, y, z, direction, elevation, zoom
    using perspective_values_t = quillon::graphic::_FLDPERS; // field of view, aspect, near, far

    _FLDPERS();
    _FLDPERS(const _FLDPERS&) = default;
    _FLDPERS& operator=(const _FLDPERS&) = default;

    // False when the file does not exist; else the field text's result. Only what the text names changes.
    bool Load(LPCWSTR path);

    // field_view_t
    std::unique_ptr<quillon::core::field_view_t> clone() const override;
    void assign(const quillon::core::field_view_t& other) override;
    camera_values_t& camera() override { return cameraValues; }
    float* camera_lags() override { return cameraSpeeds; }
    perspective_values_t& perspective() override { return perspectiveValues; }
    float* perspective_lags() override { return perspectiveSpeeds; }
    float& shake() override { return cameraShake; }
    int32_t& specular() override { return specularEnabled; }
    int32_t* light_used() override { return lightEnabled; }
    D3DLIGHT9* lights() override { return lightRecords; }
    D3DCOLOR& ambient_colour() override { return ambientColour; }
    D3DXVECTOR3 GetEyePosition(const camera_values_t& camera) override;
    bool StepCamera(const camera_values_t& target, double elapsed, double unit) override;
    bool StepPerspective(const perspective_values_t& target, double elapsed, double unit) override;
    void SetupView() override;
    void ApplyAmbient() override;
    void ApplyFog() override;
    void ApplyLights() override;

    std::u16string backgroundImage;
    float backgroundImageValues[2] = {1.0f, 1.0f}; // horizontal and vertical scale
    D3DCOLOR backgroundColour = 0;                 // 0: the fog colour with fog, else opaque black
    int32_t backgroundForm = 0;                    // 0 flat, 1 pipe, 2 sphere, 3 landscape
    float backgroundFormValue = 0.0f;              // height of the landscape plane
    std::u16string skyImage;
    float skyHalfWidth = 1000.0f;
    float skyHeight = 100.0f;
    float skyHalfDepth = 1000.0f;
    float skyRepeat = 9.0f;
    float skyValues[2] = {0.0f, 0.0f};         // scroll speeds along u and v
    int32_t glareCounts[2] = {0, 0};           // streak directions, steps
    float glareValues[3] = {0.0f, 0.0f, 0.0f}; // spread, strength, blend-back alpha
    float cameraShake = 0.0f;
    camera_values_t cameraLower;
    camera_values_t cameraUpper;
    float cameraSpeeds[6];
    float cameraOffset[3] = {0.0f, 0.0f, 0.0f};
    float perspectiveSpeeds[4];
    camera_values_t cameraValues;
    perspective_values_t perspectiveValues;
    int32_t lightEnabled[8] = {};
    D3DLIGHT9 lightRecords[8] = {};
    D3DCOLOR ambientColour = 0xFF000000;
    int32_t specularEnabled = 0;
    int32_t fogEnabled = 0;
    D3DCOLOR fogColour = 0;
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    float fogCameraOffset = 0.0f; // not 0: fog start and end follow the camera's zoom
    float shadowValues[3] = {0.0f, 0.0f, 0.1f};
    float shadowMapValues[2] = {0.0f, 0.0f}; // darkness (0: no shadow map), depth bias
    float brightness = 1.0f;
};

// The level the effects darken the field to (1: as lit, 0: as dark as a field fade goes), which scales every
// record's brightness where the field is drawn: its lights, its ambient colour and its clear colour. Clamped
// to 0..1. At 0 the field keeps kFieldFadeFloor of its brightness, so that it and the models the effects put
// into it still show under the darkest fade.
constexpr float kFieldFadeFloor = 0.3f;
void SetFieldFadeLevel(float level);
float FieldFadeLevel();
// The factor the level puts on the brightness: from kFieldFadeFloor at 0 to 1 at 1.
float FieldLevelFactor();
// A record's brightness as the field is drawn: its own times the factor of the effects' level.
float DrawnBrightness(const _FLDPERS& record);

// A float channel to a byte: 255 from 1 up, 0 from 0 down, else trunc(f * 255 + 0.5).
uint8_t FieldColourByte(float f);

// The random offset of a shaken camera: a draw from [lo, hi). Answers 0 (no shake) until the effect
// framework installs its random source.
using FieldRandomRealFn = float (*)(float lo, float hi);
void SetFieldRandomReal(FieldRandomRealFn fn);
float FieldRandomReal(float lo, float hi);
