#include "scene/pull_toward_camera.h"

#include "app/D3DApplication.h"

#include <algorithm>

namespace quillon::graphic {

bool pull_toward_camera(D3DXVECTOR3& point, float& size, float d) {
    const D3DApplication* app = D3DApplication::Get();
    return pull_toward_camera(point, size, d, app ? app->eye : D3DXVECTOR3(0.0f, 0.0f, 0.0f));
}

bool pull_toward_camera(D3DXVECTOR3& point, float& size, float d, const D3DXVECTOR3& eye) {
    if (d == 0.0f)
        return false;
    const D3DXVECTOR3 away = point - eye;
    const float distance = D3DXVec3Length(&away);
    if (!(distance > 0.0f))
        return false;
    const float wanted = std::max(distance - d, std::min(distance, 5.0f));
    const float factor = wanted / distance;
    point = eye + away * factor;
    size *= factor;
    return true;
}

} // namespace quillon::graphic
