/*
 * Carries out extension activation and deactivation for a systemd user manager. It writes files
 * and runs systemctl --user, each request as one task posted to the caller's queue. Each task
 * locks the delegate weakly and stops silently if it is gone. The first failing step reports
 * through requestDidFail and ends the task; success ends with requestDidFinish. run() turns a tool
 * result into that failure, and the unit-text builders are pure. The tasks capture this, so the
 * object must outlive every task it posts.
 */
#include "app/capture/virtualcamera/SystemdExtensionRequests.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/capture/virtualcamera/ExtensionActivationCheck.h"
#include "platform/vcam/UniqueFd.h"

namespace cw {

namespace {

// Parent folders are created with errors ignored; a failure there surfaces when the open or write
// fails. An existing file is replaced whole.
bool writeText(const std::filesystem::path& path, const std::string& text, std::string* why) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    if (why) *why = path.string() + ": cannot be written";
    return false;
  }
  return true;
}

}  // namespace

std::string SystemdExtensionRequests::quoteExecPath(const std::string& path) {
  std::string out = "\"";
  for (char c : path) {
    // Backslashes and quotes get a backslash, and % is doubled. For example, /a%b"c becomes
    // "/a%%b\"c".
    if (c == '\\' || c == '"') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out + "\"";
}

std::string SystemdExtensionRequests::socketUnitText(const std::string& identifier) {
  return "[Unit]\n"
         "Description=cuewright virtual camera\n"
         "\n"
         "[Socket]\n"
         "ListenSequentialPacket=%t/cuewright/vcam/providers/" + identifier + ".sock\n"
         "SocketMode=0600\n"
         "DirectoryMode=0700\n"
         "RemoveOnStop=yes\n"
         "\n"
         "[Install]\n"
         "WantedBy=sockets.target\n";
}

std::string SystemdExtensionRequests::serviceUnitText(const std::filesystem::path& executable) {
  const std::string exe = quoteExecPath(executable.string());
  return std::string("[Unit]\n"
                     "Description=cuewright virtual camera extension\n"
                     "Requires=") + kSocketUnit + "\n"
         "\n"
         "[Service]\n"
         "ExecStart=" + exe + "\n"
         "ExecStopPost=" + exe + " --post-stopped-if-streaming\n";
}

bool SystemdExtensionRequests::userManagerAnswers(const char* xdgRuntimeDir) {
  // A missing or relative runtime folder counts as no user manager.
  if (!xdgRuntimeDir || xdgRuntimeDir[0] != '/') return false;
  const std::string path = std::string(xdgRuntimeDir) + "/systemd/private";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The size check leaves room for the terminating NUL copied below; a path that would not fit
  // counts as no answer.
  if (path.size() >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  vcam::UniqueFd sock(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // True only when a connection is accepted; the socket closes when sock goes out of scope.
  return sock && ::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
}

std::filesystem::path SystemdExtensionRequests::defaultUnitFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored. Without an absolute HOME, the folder falls back to
  // /tmp/.config/systemd/user.
  if (config && config[0] == '/') return std::filesystem::path(config) / "systemd" / "user";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && home[0] == '/' ? home : "/tmp") / ".config" / "systemd" / "user";
}

SystemdExtensionRequests::Systemctl SystemdExtensionRequests::systemctl() {
  return [](const std::vector<std::string>& args) {
    std::vector<std::string> all{"--user"};
    all.insert(all.end(), args.begin(), args.end());
    // Each call is limited to 10 s.
    return vcam::runTool("/usr/bin/systemctl", all, std::chrono::seconds(10));
  };
}

std::optional<ExtensionRequestError> SystemdExtensionRequests::run(const std::vector<std::string>& args) {
  const vcam::ToolRun r = config_.systemctl(args);
  // Success needs all three: the tool started, did not time out, and exited with 0.
  if (r.started && !r.timedOut && r.exitStatus == 0) return std::nullopt;
  std::string what = "systemctl --user";
  for (const auto& a : args) what += " " + a;
  if (!r.started) return ExtensionRequestError{"systemd", 0, what + ": " + r.error};
  if (r.timedOut) return ExtensionRequestError{"systemd", 0, what + ": timed out"};
  // The reported output is cut to 200 characters, with trailing newlines and spaces trimmed.
  std::string output = r.output.substr(0, 200);
  while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
  return ExtensionRequestError{"systemd", r.exitStatus, what + ": " + output};
}

void SystemdExtensionRequests::submitActivation(const std::string& identifier, Scheduler& queue,
                                                std::weak_ptr<ExtensionRequestDelegate> weak) {
  queue.post([this, identifier, weak] {
    auto delegate = weak.lock();
    if (!delegate) return;
    bool replacing = false;
    // activationMayProceed may refuse the request, in which case the task ends without a report
    // from here. It may also set replacing when a copy is already installed.
    if (!activationMayProceed(*delegate, config_.extensionExecutable, config_.registry, identifier, config_.version,
                              replacing))
      return;
    // Stopping a failed replace leaves the existing install untouched.
    if (replacing) {
      // The running copy stops; the socket starts the new one on the next connection.
      if (auto e = run({"stop", kServiceUnit})) {
        delegate->requestDidFail(*e);
        return;
      }
    }
    std::string why;
    // The service unit points at the registry's place for the executable, the same place
    // installExecutable copies to.
    const auto exe = config_.registry.executablePlace(identifier);
    // The executable is copied first, then both units; the first failure stops the chain and
    // reports its reason.
    if (!config_.registry.installExecutable(*config_.extensionExecutable, identifier, &why) ||
        !writeText(config_.unitFolder / kSocketUnit, socketUnitText(identifier), &why) ||
        !writeText(config_.unitFolder / kServiceUnit, serviceUnitText(exe), &why)) {
      delegate->requestDidFail({"POSIX", 0, why});
      return;
    }
    // daemon-reload must come before enable, so the manager reads the units just written. Only the
    // socket is enabled and started; the service starts on the socket's first connection.
    for (const auto& args : std::vector<std::vector<std::string>>{{"daemon-reload"}, {"enable", "--now", kSocketUnit}}) {
      if (auto e = run(args)) {
        delegate->requestDidFail(*e);
        return;
      }
    }
    // The registry entry is written last, so a failure in any earlier step leaves no entry
    // recorded by this task.
    if (!config_.registry.write({identifier, config_.version, exe, "systemd"}, &why)) {
      delegate->requestDidFail({"POSIX", 0, why});
      return;
    }
    delegate->requestDidFinish(kExtensionRequestCompleted);
  });
}

void SystemdExtensionRequests::submitDeactivation(const std::string& identifier, Scheduler& queue,
                                                  std::weak_ptr<ExtensionRequestDelegate> weak) {
  queue.post([this, identifier, weak] {
    auto delegate = weak.lock();
    if (!delegate) return;
    // Both units are disabled and stopped together; failing here leaves the files and the registry
    // entry in place.
    if (auto e = run({"disable", "--now", kSocketUnit, kServiceUnit})) {
      delegate->requestDidFail(*e);
      return;
    }
    std::error_code ec;
    // Removal errors are ignored, so an already-missing unit file does not fail deactivation.
    std::filesystem::remove(config_.unitFolder / kSocketUnit, ec);
    std::filesystem::remove(config_.unitFolder / kServiceUnit, ec);
    std::string why;
    // The reload makes the manager forget the removed units.
    if (auto e = run({"daemon-reload"})) {
      delegate->requestDidFail(*e);
      return;
    }
    if (!config_.registry.remove(identifier, &why)) {
      delegate->requestDidFail({"POSIX", 0, why});
      return;
    }
    delegate->requestDidFinish(kExtensionRequestCompleted);
  });
}

}  // namespace cw
