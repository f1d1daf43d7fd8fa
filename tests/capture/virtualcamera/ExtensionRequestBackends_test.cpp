/*
 * Tests two backends that install a built extension for the current user. The systemd backend
 * writes user units and calls an injected systemctl runner, while the direct backend only
 * registers the extension. Both copy the executable into a registry folder, record a registration,
 * answer the delegate through the given queue, and fail with code 4 in the request error domain
 * when no executable is given. Deactivation undoes the install, and for systemd it also disables
 * the units and removes their files.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "app/capture/virtualcamera/DirectExtensionRequests.h"
#include "app/capture/virtualcamera/SystemdExtensionRequests.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/vcam/UniqueFd.h"
#include "tests/foundation/detail/TempDir.h"

namespace cw::test {
namespace {

// The identifier the backends register under; it also appears in the socket unit's listening path.
const std::string kBackendID = "com.orbelfin.cuewright.CameraExtension";

// Records each callback as a line, in order, and keeps the last failure so a test can check its
// domain and description. Every version swap is answered with replace.
struct HeardRequest final : ExtensionRequestDelegate {
  std::vector<std::string> events;
  ExtensionRequestError error;
  ExtensionReplacementAction actionForReplacingExtension(const std::string& a, const std::string& b) override {
    events.push_back("replace " + a + " with " + b);
    return ExtensionReplacementAction::replace;
  }
  void requestNeedsUserApproval() override { events.push_back("approval"); }
  void requestDidFinish(long r) override { events.push_back("finished " + std::to_string(r)); }
  void requestDidFail(const ExtensionRequestError& e) override {
    error = e;
    events.push_back("failed " + std::to_string(e.code));
  }
};

// Reads a whole file into a string so unit files can be compared with the expected text.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets a fresh folder holding a small script as the built extension, the registry folder
// and the units folder. The systemd backend's runner records each argument list and returns
// answer.
class Backends : public ::testing::Test {
 protected:
  // Member initializers run before this body, so exe already names a path inside dir when the
  // script is written.
  Backends() { std::ofstream(exe) << "#!/bin/sh\nexit 0\n"; }
  TempDir dir;
  VirtualScheduler main;
  std::filesystem::path exe = dir.path() / "built-extension";
  vcam::ExtensionRegistry registry{dir.path() / "extensions"};
  std::shared_ptr<HeardRequest> heard = std::make_shared<HeardRequest>();
  std::vector<std::vector<std::string>> commands;
  // A run that started, did not time out and exited 0 with no output; a test may replace it before
  // submitting.
  vcam::ToolRun answer{true, false, 0, "", ""};
  SystemdExtensionRequests systemd{{registry, exe, "1.0.0", dir.path() / "units",
                                    [this](const std::vector<std::string>& args) {
                                      commands.push_back(args);
                                      return answer;
                                    }}};
};

// Activation reloads the units, enables the socket, installs the copy with mode 0755 and records
// it with backend systemd. Activating again asks the delegate about replacing 1.0.0 with 1.0.0 and
// first stops the service.
TEST_F(Backends, SystemdActivationInstallsACopyUnitsAndARegistration) {
  systemd.submitActivation(kBackendID, main, heard);
  EXPECT_TRUE(heard->events.empty()) << "answers come on the queue, never within the call";
  main.runUntilIdle();
  EXPECT_EQ(heard->events, std::vector<std::string>{"finished 0"});
  EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{{"daemon-reload"}, {"enable", "--now", "cuewright-camera.socket"}}));
  const auto installed = registry.executablePlace(kBackendID);
  struct stat st {};
  ASSERT_EQ(::stat(installed.c_str(), &st), 0);
  // Masking with 07777 keeps only the permission bits, dropping the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  EXPECT_EQ(slurp(dir.path() / "units/cuewright-camera.socket"), SystemdExtensionRequests::socketUnitText(kBackendID));
  EXPECT_EQ(slurp(dir.path() / "units/cuewright-camera.service"), SystemdExtensionRequests::serviceUnitText(installed));
  EXPECT_EQ(registry.find(kBackendID), (vcam::ExtensionRegistration{kBackendID, "1.0.0", installed, "systemd"}));

  commands.clear();
  heard->events.clear();
  systemd.submitActivation(kBackendID, main, heard);
  main.runUntilIdle();
  EXPECT_EQ(heard->events, (std::vector<std::string>{"replace 1.0.0 with 1.0.0", "finished 0"}));
  EXPECT_EQ(commands.front(), (std::vector<std::string>{"stop", "cuewright-camera.service"}));
}

TEST_F(Backends, SystemdDeactivationDisablesAndRemovesEverything) {
  systemd.submitActivation(kBackendID, main, heard);
  main.runUntilIdle();
  commands.clear();
  systemd.submitDeactivation(kBackendID, main, heard);
  main.runUntilIdle();
  EXPECT_EQ(heard->events.back(), "finished 0");
  // Both units are disabled and stopped in one command, and the units are reloaded only after
  // that.
  EXPECT_EQ(commands, (std::vector<std::vector<std::string>>{
                          {"disable", "--now", "cuewright-camera.socket", "cuewright-camera.service"}, {"daemon-reload"}}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "units/cuewright-camera.socket"));
  EXPECT_FALSE(std::filesystem::exists(registry.executablePlace(kBackendID)));
  EXPECT_FALSE(registry.find(kBackendID));
}

// A nonzero exit stops activation at its first command. The description joins the command and its
// output without the trailing newline, the error is outside the request error domain, and nothing
// is registered.
TEST_F(Backends, ASystemctlFailureIsReportedWithItsOutput) {
  answer = {true, false, 1, "Failed to connect to bus: No medium found\n", ""};
  systemd.submitActivation(kBackendID, main, heard);
  main.runUntilIdle();
  ASSERT_EQ(heard->events, std::vector<std::string>{"failed 1"});
  EXPECT_EQ(heard->error.description, "systemctl --user daemon-reload: Failed to connect to bus: No medium found");
  EXPECT_NE(heard->error.domain, kExtensionRequestErrorDomain);
  EXPECT_FALSE(registry.find(kBackendID)) << "nothing registered";
}

TEST_F(Backends, AMissingExtensionIsTheNotFoundFailure) {
  // A null runner is enough here, since failing without an executable runs no command.
  SystemdExtensionRequests none({registry, std::nullopt, "1.0.0", dir.path() / "units", nullptr});
  none.submitActivation(kBackendID, main, heard);
  DirectExtensionRequests direct({registry, std::nullopt, "1.0.0", dir.path() / "x.lock"});
  direct.submitActivation(kBackendID, main, heard);
  main.runUntilIdle();
  EXPECT_EQ(heard->events, (std::vector<std::string>{"failed 4", "failed 4"}));
  EXPECT_EQ(heard->error.domain, kExtensionRequestErrorDomain);
}

TEST_F(Backends, TheUnitsListenOnTheProviderSocketAndPostStoppedWhenTheServiceEnds) {
  // The socket listens for sequential packets at a path per identifier under %t, systemd's
  // runtime-folder specifier, with modes that admit only the owner.
  const std::string socket = SystemdExtensionRequests::socketUnitText(kBackendID);
  EXPECT_NE(socket.find("ListenSequentialPacket=%t/cuewright/vcam/providers/" + kBackendID + ".sock\n"), std::string::npos);
  EXPECT_NE(socket.find("SocketMode=0600\n"), std::string::npos);
  EXPECT_NE(socket.find("DirectoryMode=0700\n"), std::string::npos);
  // The executable path is quoted, so a space in it survives, and ExecStopPost runs the same
  // executable with a flag.
  const std::string service = SystemdExtensionRequests::serviceUnitText("/home/a b/bin/x");
  EXPECT_NE(service.find("ExecStart=\"/home/a b/bin/x\"\n"), std::string::npos);
  EXPECT_NE(service.find("ExecStopPost=\"/home/a b/bin/x\" --post-stopped-if-streaming\n"), std::string::npos);
  struct Case {
    std::string path, quoted;
  };
  // Wraps the path in double quotes, escapes quotes and backslashes with a backslash, and doubles
  // % so systemd does not read it as a specifier: /50% becomes "/50%%".
  const Case cases[] = {{"/a/b", "\"/a/b\""}, {"/a\"b", "\"/a\\\"b\""}, {"/a\\b", "\"/a\\\\b\""}, {"/50%", "\"/50%%\""}};
  for (const auto& c : cases) EXPECT_EQ(SystemdExtensionRequests::quoteExecPath(c.path), c.quoted);
}

// Given a runtime folder, the result is true only when something listens on its systemd/private
// socket. Null, a relative path, and a folder without that socket all give false.
TEST_F(Backends, AUserManagerAnswersOnlyWhereItsSocketListens) {
  EXPECT_FALSE(SystemdExtensionRequests::userManagerAnswers(nullptr));
  EXPECT_FALSE(SystemdExtensionRequests::userManagerAnswers("relative"));
  EXPECT_FALSE(SystemdExtensionRequests::userManagerAnswers(dir.path().c_str()));
  std::filesystem::create_directories(dir.path() / "systemd");
  const std::string path = (dir.path() / "systemd/private").string();
  vcam::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  EXPECT_TRUE(SystemdExtensionRequests::userManagerAnswers(dir.path().c_str()));
}

// The registered executable is a copy, not the built file, and is marked enabled. After
// deactivation, launchIfRegistered finds nothing to start.
TEST_F(Backends, DirectActivationRegistersACopyAndDeactivationRemovesIt) {
  DirectExtensionRequests direct({registry, exe, "1.0.0", dir.path() / "x.lock"});
  direct.submitActivation(kBackendID, main, heard);
  main.runUntilIdle();
  EXPECT_EQ(heard->events, std::vector<std::string>{"finished 0"});
  const auto reg = registry.find(kBackendID);
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->backend, "direct");
  EXPECT_EQ(reg->executable, registry.executablePlace(kBackendID));
  EXPECT_NE(reg->executable, exe) << "a copy in a user-owned place";
  EXPECT_TRUE(vcam::ExtensionRegistry::isEnabled(*reg));
  direct.submitDeactivation(kBackendID, main, heard);
  main.runUntilIdle();
  EXPECT_EQ(heard->events.back(), "finished 0");
  EXPECT_FALSE(registry.find(kBackendID));
  EXPECT_FALSE(direct.launchIfRegistered(kBackendID)) << "nothing registered, nothing started";
}

TEST_F(Backends, AGoneDelegateHearsNothing) {
  DirectExtensionRequests direct({registry, exe, "1.0.0", dir.path() / "x.lock"});
  std::weak_ptr<HeardRequest> weak = heard;
  // The backend holds only a weak pointer to the delegate.
  direct.submitActivation(kBackendID, main, weak);
  // With its last owner gone before the queue runs, the queued activation finds no delegate and
  // does no work.
  heard.reset();
  main.runUntilIdle();
  EXPECT_FALSE(registry.find(kBackendID)) << "the work did not run for nobody";
}

}  // namespace
}  // namespace cw::test
