// PlatformException: what a capture device throws when it refuses a setting, with or without a
// reason, as the platform's own exception objects do. Callers that must not fail turn it into an
// error value (PlatformExceptionCatcher); other exception types are not this one.
//
//   throw PlatformException("frame duration outside the active format");
//   throw PlatformException();   // no reason given
#pragma once

#include <exception>
#include <optional>
#include <string>

namespace cw {

class PlatformException : public std::exception {
 public:
  PlatformException() = default;
  explicit PlatformException(std::string reason) : reason_(std::move(reason)) {}

  [[nodiscard]] const std::optional<std::string>& reason() const { return reason_; }
  [[nodiscard]] const char* what() const noexcept override {
    return reason_ ? reason_->c_str() : "platform exception without a reason";
  }

 private:
  std::optional<std::string> reason_;
};

}  // namespace cw
