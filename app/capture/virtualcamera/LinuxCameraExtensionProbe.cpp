/*
 * Adapts the generic tool run to StatusToolRun, passing "list" and the configured time-out and
 * copying each field across.
 */
#include "app/capture/virtualcamera/LinuxCameraExtensionProbe.h"

#include "platform/vcam/ProcessRunner.h"

namespace cw {

StatusToolRun LinuxCameraExtensionProbe::runStatusTool() {
  const vcam::ToolRun run = vcam::runTool(config_.statusTool, {"list"}, config_.timeout);
  return {run.started, run.timedOut, run.output, run.error};
}

}  // namespace cw
