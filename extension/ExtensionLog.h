// ExtensionLog: the extension's one logger (subsystem "com.orbelfin.cuewright.CameraExtension",
// category "Provider"), made on first use, and the text of a framework status for its
// failure lines.
#pragma once

#include <string>

#include "platform/foundation/Log.h"
#include "platform/vcam/Status.h"

namespace cw::extension {

[[nodiscard]] const Logger& extensionLog();
[[nodiscard]] std::string statusDescription(vcam::Status status);

}  // namespace cw::extension
