/*
 * Checks that the Linux permission provider reports microphone and speech recognition as
 * authorized. It also checks that it answers both requests inside the call, granting them.
 */
#include "platform/media/LinuxPermissionProvider.h"

#include <gtest/gtest.h>

#include <optional>

namespace cw::test {
namespace {

TEST(LinuxPermissionProvider, EverythingIsGrantedAtOnce) {
  LinuxPermissionProvider permissions;
  EXPECT_EQ(permissions.microphoneStatus(), MicrophoneAuthorizationStatus::authorized);
  EXPECT_EQ(permissions.speechRecognitionStatus(), SpeechAuthorizationStatus::authorized);
  std::optional<bool> microphone;
  permissions.requestMicrophoneAccess([&](bool granted) { microphone = granted; });
  EXPECT_EQ(microphone, true) << "answered before the request returns";
  std::optional<SpeechAuthorizationStatus> speech;
  permissions.requestSpeechRecognitionAuthorization([&](SpeechAuthorizationStatus s) { speech = s; });
  EXPECT_EQ(speech, SpeechAuthorizationStatus::authorized);
  // A null callback must be accepted; the check is only that this call returns.
  permissions.requestMicrophoneAccess(nullptr);  // no answer wanted
}

}  // namespace
}  // namespace cw::test
