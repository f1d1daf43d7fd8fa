/*
 * Provides the extension's single shared logger and turns a framework status into the words used
 * in its failure lines.
 */
#include "extension/ExtensionLog.h"

#include "extension/ExtensionContract.h"

namespace cw::extension {

const Logger& extensionLog() {
  // Built once, on the first call; the language guarantees a single construction even when threads
  // race here.
  static const Logger log(kLogSubsystem, kLogCategory);
  return log;
}

std::string statusDescription(vcam::Status status) {
  switch (status) {
    case vcam::Status::ok: return "no error";
    case vcam::Status::badObject: return "the object is already there or unknown";
    case vcam::Status::unknownProperty: return "unknown property";
    case vcam::Status::notRunning: return "not running";
    case vcam::Status::busy: return "busy";
    case vcam::Status::badRequest: return "bad request";
    case vcam::Status::timedOut: return "timed out";
    case vcam::Status::disconnected: return "disconnected";
    case vcam::Status::queueFull: return "queue full";
    case vcam::Status::invalidFrame: return "invalid frame";
    case vcam::Status::systemError: return "system error";
    case vcam::Status::badSize: return "bad size";
  }
  // Reached only for a value outside the named cases, such as one cast from a raw code; it shows
  // that code as a number.
  return "error " + std::to_string(vcam::statusCode(status));
}

}  // namespace cw::extension
