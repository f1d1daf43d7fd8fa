// The camera extension "com.orbelfin.cuewright.CameraExtension": publishes the virtual camera
// "cuewright Camera" to the processes of this user and relays the application's frames to
// them (and to a v4l2loopback device named "cuewright Camera" where one exists).
//
//   com.orbelfin.cuewright.CameraExtension                 run (one instance per user)
//   com.orbelfin.cuewright.CameraExtension --supervise     run it as a child; when it ends while
//                                                          read, post "stopped" for it
//   com.orbelfin.cuewright.CameraExtension --post-stopped-if-streaming
//                                                          the service unit's stop step
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "extension/ExtensionContract.h"
#include "extension/ExtensionLog.h"
#include "extension/ExtensionPaths.h"
#include "platform/vcam/InstanceLock.h"
#include "extension/ProviderSource.h"
#include "extension/StreamingMarker.h"
#include "extension/V4l2LoopbackBridge.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/vcam/CrossProcessNotifications.h"
#include "platform/vcam/PacketSocket.h"
#include "platform/vcam/ProviderService.h"

namespace {

using namespace cw;
using namespace cw::extension;

// Posts to the other processes and keeps the streaming marker in step with what it posted.
class PostingNotifier final : public StreamNotifier {
 public:
  PostingNotifier(std::filesystem::path notify, std::filesystem::path marker)
      : poster_(std::move(notify)), marker_(std::move(marker)) {}
  void post(const std::string& name) override {
    if (name == kStreamStartedName) marker_.set(true);
    poster_.post(name);
    if (name == kStreamStoppedName) marker_.set(false);
  }

 private:
  vcam::NotificationPoster poster_;
  StreamingMarker marker_;
};

// The listening socket the service manager handed over, if it did (fd 3).
vcam::UniqueFd inheritedListener() {
  const char* pid = std::getenv("LISTEN_PID");
  const char* fds = std::getenv("LISTEN_FDS");
  if (!pid || !fds || std::strtol(pid, nullptr, 10) != ::getpid() || std::strtol(fds, nullptr, 10) < 1) return {};
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  constexpr int kFirst = 3;
  ::fcntl(kFirst, F_SETFD, FD_CLOEXEC);
  ::fcntl(kFirst, F_SETFL, ::fcntl(kFirst, F_GETFL) | O_NONBLOCK);
  return vcam::UniqueFd(kFirst);
}

int runExtension() {
  std::string why;
  auto paths = ExtensionPaths::open(kExtensionIdentifier, &why);
  if (!paths) {
    extensionLog().error("Runtime folder refused: " + why);
    return 1;
  }
  auto lock = vcam::InstanceLock::acquire(paths->lock);
  if (!lock) {
    extensionLog().info("Another instance is running; exiting");
    return 0;
  }
  // A marker left by an instance that ended without posting "stopped".
  StreamingMarker::postStoppedIfLeft(paths->marker, paths->notify);

  // SIGTERM and SIGINT end the run through sigwait below; every thread inherits the mask.
  sigset_t quit;
  sigemptyset(&quit);
  sigaddset(&quit, SIGTERM);
  sigaddset(&quit, SIGINT);
  pthread_sigmask(SIG_BLOCK, &quit, nullptr);

  vcam::UniqueFd listener = inheritedListener();
  const bool ownSocket = !listener;
  if (ownSocket) listener = vcam::listenPacketSocket(paths->socket, &why);
  if (!listener) {
    extensionLog().error("Cannot listen: " + why);
    return 1;
  }

  SerialQueue mainQueue("com.cuewright.extension.main");
  SerialQueue clientQueue("com.cuewright.extension.clients");
  SteadyClock hostClock;
  vcam::TimerfdFrameTimerFactory timers;
  PostingNotifier notifier(paths->notify, paths->marker);
  ExtensionServices services{mainQueue, hostClock, timers, notifier};

  auto source = std::make_unique<ProviderSource>(services);
  auto service = vcam::ProviderService::start(source->provider(), std::move(listener), clientQueue,
                                              kExtensionIdentifier, &why);
  if (!service) {
    extensionLog().error("Cannot serve clients: " + why);
    return 1;
  }
  auto bridge = V4l2LoopbackBridge::startIfPresent(source->deviceSource(), clientQueue, timers, hostClock);

  int signal = 0;
  sigwait(&quit, &signal);
  extensionLog().info("Stopping");
  bridge.reset();
  service.reset();
  clientQueue.sync();  // the clients' disconnections, and with them the last "stopped"
  mainQueue.sync();
  if (ownSocket) ::unlink(paths->socket.c_str());
  return 0;
}

pid_t child = -1;
void forwardSignal(int sig) {
  if (child > 0) ::kill(child, sig);
}

int supervise(const char* self) {
  std::string why;
  auto paths = ExtensionPaths::open(kExtensionIdentifier, &why);
  if (!paths) {
    extensionLog().error("Runtime folder refused: " + why);
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = forwardSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  child = ::fork();
  if (child < 0) return 1;
  if (child == 0) {
    char* const argv[] = {const_cast<char*>(self), nullptr};
    ::execv("/proc/self/exe", argv);
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (StreamingMarker::postStoppedIfLeft(paths->marker, paths->notify))
    extensionLog().info("Extension ended while read: posted stopped");
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int postStoppedIfStreaming() {
  std::string why;
  auto paths = ExtensionPaths::open(kExtensionIdentifier, &why);
  if (!paths) return 1;
  StreamingMarker::postStoppedIfLeft(paths->marker, paths->notify);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--supervise") return supervise(argv[0]);
  if (mode == "--post-stopped-if-streaming") return postStoppedIfStreaming();
  if (!mode.empty()) {
    extensionLog().error("Unknown argument: " + mode);
    return 2;
  }
  return runExtension();
}
