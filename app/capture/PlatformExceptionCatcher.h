// PlatformExceptionCatcher: runs a block and turns a PlatformException it raises (the capture
// device's way of refusing a setting) into an error value; exceptions of any other type pass
// through untouched.
//
//   CaughtExceptionError error;
//   if (!PlatformExceptionCatcher::catchException([&] { camera.setActiveMinFrameDuration(d); }, &error))
//     log.error(error.localizedDescription);
//
// Any thread.
#pragma once

#include <functional>
#include <string>

namespace cw {

inline constexpr const char* kPlatformExceptionDomain = "ObjCExceptionDomain";
inline constexpr const char* kUnknownPlatformException = "Unknown Objective-C exception";

struct CaughtExceptionError {
  std::string domain;
  int code = 0;
  std::string localizedDescription;  // the exception's reason, else kUnknownPlatformException
  friend bool operator==(const CaughtExceptionError&, const CaughtExceptionError&) = default;
};

class PlatformExceptionCatcher {
 public:
  // True when the block returned normally (the error is left untouched); false when it raised
  // a PlatformException, whose error is stored when `error` is given.
  static bool catchException(const std::function<void()>& block, CaughtExceptionError* error);
};

}  // namespace cw
