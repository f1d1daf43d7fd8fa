/*
 * Runs a block and reports whether it returned; a PlatformException becomes an error value with
 * code 0, and other exceptions propagate.
 */
#include "app/capture/PlatformExceptionCatcher.h"

#include "platform/media/PlatformException.h"

namespace cw {

bool PlatformExceptionCatcher::catchException(const std::function<void()>& block, CaughtExceptionError* error) {
  try {
    if (block) block();
    return true;
  } catch (const PlatformException& e) {
    if (error) *error = CaughtExceptionError{kPlatformExceptionDomain, 0, e.reason().value_or(kUnknownPlatformException)};
    return false;
  }
}

}  // namespace cw
