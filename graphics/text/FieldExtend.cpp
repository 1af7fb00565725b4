#include "graphics/text/FieldExtend.h"

#include "graphics/field/FieldPerspective.h"
#include "platform/win32/codepage.h"
#include "qlib/TextEncoding.h"
#include "scene/screen_geometry.h"

#include <cmath>

namespace {

constexpr float kDegree = 0.017453292f;
constexpr float kFieldExtendFullTurn = 6.2831855f;
// "@camera_axis" raises its upper limit by whole turns; directions further apart are a text error.
constexpr int kMaxAxisTurns = 64;

D3DVECTOR FieldExtendLightDirection(float direction, float elevation) {
    const float a = direction * kDegree, e = elevation * kDegree;
    D3DXVECTOR3 v(std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e));
    D3DXVec3Normalize(&v, &v);
    return {v.x, v.y, v.z};
}

} // namespace

bool CFieldExtend::ReadNumbers(float* out, int count, char*& token) {
    for (int i = 0; i < count; ++i)
        if (!RequireNumber(out[i], token))
            return false;
    return true;
}

bool CFieldExtend::ReadColour(uint32_t& out, char*& token) {
    int32_t c[3];
    for (int32_t& v : c)
        if (!RequireInteger(v, token))
            return false;
    out = 0xFF000000u + ((uint32_t)c[0] & 0xFF) * 0x10000u + ((uint32_t)c[1] & 0xFF) * 0x100u +
          ((uint32_t)c[2] & 0xFF);
    return true;
}

bool CFieldExtend::ReadLightColour(D3DCOLORVALUE& out, char*& token) {
    int32_t c[3];
    for (int32_t& v : c)
        if (!RequireInteger(v, token))
            return false;
    out = {(float)c[0] / 255.0f, (float)c[1] / 255.0f, (float)c[2] / 255.0f, 1.0f};
    return true;
}

bool CFieldExtend::ParseBody(char* token) {
    for (; token; token = NextToken())
        if (!ParseFieldKeyword(FindTextKeyword(token), token))
            return false;
    return true;
}

bool CFieldExtend::ParseFieldKeyword(int32_t keyword, char* token) {
    _FLDPERS& p = target_;
    char* t = nullptr;
    int32_t i = 0;
    float f[6] = {};
    switch (keyword) {
    case kwTitle: {
        const WCHAR* message = u"タイトルの指定が間違ってます。%s";
        if (!RequireName(t))
            return Error(message, t);
        for (int n = 0; n < 6; ++n)
            if (!RequireInteger(i, t))
                return Error(message, t);
        for (int n = 0; n < 6; ++n) {
            const Optional o = OptionalInteger(i, t);
            if (o == Optional::bad)
                return Error(message, t);
            if (o == Optional::absent)
                return true;
        }
        // One more token after the twelfth number: a keyword goes back, anything else is dropped.
        t = NextToken();
        if (IsKeyword(t))
            PushBack();
        return true;
    }
    case kwBgImage: {
        const WCHAR* message = u"バックグラウンド画像の指定が間違ってます。%s";
        if (!RequireName(t))
            return Error(message, t);
        const std::u16string name = TRANS_CODE::to_std_wide(CP_THREAD_ACP, t);
        if (!ReadNumbers(f, 2, t))
            return Error(message, t);
        p.backgroundImage = name;
        p.backgroundImageValues[0] = f[0];
        p.backgroundImageValues[1] = f[1];
        if (p.backgroundColour == 0)
            p.backgroundColour = 0xFFFFFFFF;
        return true;
    }
    case kwBgColor: {
        uint32_t c = 0;
        if (!ReadColour(c, t))
            return Error(u"バックグラウンド色の指定が間違ってます。%s", t);
        p.backgroundColour = c;
        return true;
    }
    case kwBgForm: {
        const WCHAR* message = u"バックグラウンド形状の指定が間違ってます。%s";
        t = NextToken();
        switch (FindTextKeyword(t)) {
        case kvFlat:
            p.backgroundForm = 0;
            return true;
        case kvPipe:
            p.backgroundForm = 1;
            return true;
        case kvSphere:
            p.backgroundForm = 2;
            return true;
        case kvLandscape: {
            p.backgroundForm = 3;
            const Optional o = OptionalNumber(f[0], t);
            if (o == Optional::bad)
                return Error(message, t);
            if (o == Optional::value)
                p.backgroundFormValue = f[0];
            return true;
        }
        default:
            return Error(message, t);
        }
    }
    case kwSky: {
        const WCHAR* message = u"空の指定が間違ってます。%s";
        if (!RequireName(t))
            return Error(message, t);
        const std::u16string name = TRANS_CODE::to_std_wide(CP_THREAD_ACP, t);
        if (!ReadNumbers(f, 2, t))
            return Error(message, t);
        p.skyImage = name;
        p.skyValues[0] = f[0];
        p.skyValues[1] = f[1];
        return true;
    }
    case kwCamera:
        if (!ReadNumbers(f, 6, t))
            return Error(u"カメラの指定が間違ってます。%s", t);
        p.cameraValues = {f[0], f[1], f[2], f[3] * kDegree, f[4] * kDegree, f[5]};
        return true;
    case kwCameraPos:
        if (!ReadNumbers(f, 6, t))
            return Error(u"カメラ位置範囲の指定が間違ってます。%s", t);
        p.cameraLower.x = f[0];
        p.cameraLower.y = f[1];
        p.cameraLower.z = f[2];
        p.cameraUpper.x = f[3];
        p.cameraUpper.y = f[4];
        p.cameraUpper.z = f[5];
        return true;
    case kwCameraAxis: {
        const WCHAR* message = u"カメラ方角範囲の指定が間違ってます。%s";
        if (!ReadNumbers(f, 2, t))
            return Error(message, t);
        const float lower = f[0] * kDegree;
        float upper = f[1] * kDegree;
        if (!std::isfinite(lower) || !std::isfinite(upper))
            return Error(message, t);
        for (int turns = 0; upper < lower; ++turns) {
            if (turns == kMaxAxisTurns)
                return Error(message, t);
            upper += kFieldExtendFullTurn;
        }
        p.cameraLower.yaw = lower;
        p.cameraUpper.yaw = upper;
        return true;
    }
    case kwCameraAngle:
        if (!ReadNumbers(f, 2, t))
            return Error(u"カメラ仰角範囲の指定が間違ってます。%s", t);
        p.cameraLower.pitch = f[0] * kDegree;
        p.cameraUpper.pitch = f[1] * kDegree;
        return true;
    case kwCameraZoom:
        if (!ReadNumbers(f, 2, t))
            return Error(u"カメラズーム範囲の指定が間違ってます。%s", t);
        p.cameraLower.distance = f[0];
        p.cameraUpper.distance = f[1];
        return true;
    case kwCameraSpeed:
        if (!ReadNumbers(f, 6, t))
            return Error(u"カメラ速度の指定が間違ってます。%s", t);
        for (int n = 0; n < 6; ++n)
            p.cameraSpeeds[n] = f[n];
        return true;
    case kwCameraOffset:
        if (!ReadNumbers(f, 3, t))
            return Error(u"カメラオフセットの指定が間違ってます。%s", t);
        for (int n = 0; n < 3; ++n)
            p.cameraOffset[n] = f[n];
        return true;
    case kwPerspective: {
        const WCHAR* message = u"パースの指定が間違ってます。%s";
        if (!ReadNumbers(f, 3, t))
            return Error(message, t);
        float aspect = (float)quillon::screen_geometry::aspect_ratio();
        const Optional o = OptionalNumber(f[3], t);
        if (o == Optional::bad)
            return Error(message, t);
        if (o == Optional::value)
            aspect = f[3];
        p.perspectiveValues = {f[0] * kDegree, aspect, f[1], f[2]};
        return true;
    }
    case kwLight: {
        const WCHAR* message = u"ライトの指定が間違ってます。%s";
        D3DCOLORVALUE c;
        if (!ReadLightColour(c, t) || !ReadNumbers(f, 2, t))
            return Error(message, t);
        D3DLIGHT9 light = p.lightRecords[0];
        light.Diffuse = c;
        light.Specular = c;
        light.Ambient = {c.r * 0.1f, c.g * 0.1f, c.b * 0.1f, 0.1f};
        light.Direction = FieldExtendLightDirection(f[0], f[1]);
        p.lightRecords[0] = light;
        p.lightEnabled[0] = 1;
        return true;
    }
    case kwLightDiffuse:
    case kwLightSpecular:
    case kwLightAmbient: {
        D3DCOLORVALUE c;
        if (!ReadLightColour(c, t))
            return Error(keyword == kwLightDiffuse ? u"ライトのディフューズの指定が間違ってます。%s"
                         : keyword == kwLightSpecular ? u"ライトのスペキュラの指定が間違ってます。%s"
                                                      : u"ライトのアンビエントの指定が間違ってます。%s",
                         t);
        D3DLIGHT9 light = p.lightRecords[0];
        (keyword == kwLightDiffuse    ? light.Diffuse
         : keyword == kwLightSpecular ? light.Specular
                                      : light.Ambient) = c;
        p.lightRecords[0] = light;
        if (keyword == kwLightDiffuse)
            p.lightEnabled[0] = 1;
        return true;
    }
    case kwLightDir: {
        if (!ReadNumbers(f, 2, t))
            return Error(u"ライトの方向の指定が間違ってます。%s", t);
        D3DLIGHT9 light = p.lightRecords[0];
        light.Direction = FieldExtendLightDirection(f[0], f[1]);
        p.lightRecords[0] = light;
        return true;
    }
    case kwAmbient: {
        uint32_t c = 0;
        if (!ReadColour(c, t))
            return Error(u"アンビエントの指定が間違ってます。%s", t);
        p.ambientColour = c;
        return true;
    }
    case kwSpecular:
        p.specularEnabled = 1;
        return true;
    case kwFog: {
        uint32_t c = 0;
        if (!ReadNumbers(f, 2, t) || !ReadColour(c, t))
            return Error(u"フォグの指定が間違ってます。%s", t);
        p.fogStart = f[0];
        p.fogEnd = f[1];
        p.fogColour = c;
        p.fogEnabled = 1;
        return true;
    }
    case kwShadow: {
        const WCHAR* message = u"影の指定が間違ってます。%s";
        if (!ReadNumbers(f, 2, t))
            return Error(message, t);
        f[2] = p.shadowValues[2];
        if (OptionalNumber(f[2], t) == Optional::bad)
            return Error(message, t);
        for (int n = 0; n < 3; ++n)
            p.shadowValues[n] = f[n];
        return true;
    }
    case kwShadowmap: {
        // Any token that is not a number ends the values; the next keyword read reports a wrong one.
        float values[2] = {0.7f, 0.01f};
        for (float& v : values) {
            t = NextToken();
            if (!IsNumber(t)) {
                PushBack();
                break;
            }
            v = ToNumber(t);
        }
        p.shadowMapValues[0] = values[0];
        p.shadowMapValues[1] = values[1];
        return true;
    }
    case kwGlare: {
        const WCHAR* message = u"グレアの指定が間違ってます。%s";
        float numbers[3] = {0.3f, 0.0f, 0.06f};
        int32_t counts[2] = {4, 2};
        bool more = true;
        for (int n = 0; n < 3 && more; ++n) {
            const Optional o = OptionalNumber(numbers[n], t);
            if (o == Optional::bad)
                return Error(message, t);
            more = o == Optional::value;
        }
        for (int n = 0; n < 2 && more; ++n) {
            const Optional o = OptionalInteger(counts[n], t);
            if (o == Optional::bad)
                return Error(message, t);
            more = o == Optional::value;
        }
        p.glareValues[1] = numbers[0];
        p.glareValues[2] = numbers[1];
        p.glareValues[0] = numbers[2];
        p.glareCounts[0] = counts[0];
        p.glareCounts[1] = counts[1];
        return true;
    }
    default:
        return Error(u"拡張データの記述が間違ってます。%s", token);
    }
}
