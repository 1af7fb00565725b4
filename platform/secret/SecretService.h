// The desktop module's secret store (the program reaches it through DesktopSecretStore).
#pragma once

#include "platform/secret/secret.h"

namespace platform {

// The Secret Service through libsecret, reachable as DesktopSecretStore describes.
SecretStore& SecretServiceStore();

} // namespace platform
