// remote_harness: the phone remote's server with a real teleprompter model on 127.0.0.1, for
// tests and for trying the page by hand. Preferences live in memory; recording is a stand-in
// that only flips its two flags. Once the server is ready it prints one JSON line
//   {"event":"ready","port":P,"url":"http://127.0.0.1:P/remote?key=K","key":"K"}
// and then one line per command it carried out
//   {"event":"command","type":"setSpeed","value":75,"state":{...}}
// until SIGINT or SIGTERM. A server that fails prints {"event":"error","message":...} and exits 1.
//
//   remote_harness --port 0        # any free port
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/control/RemoteControlWiring.h"
#include "app/control/TeleprompterRemoteServer.h"
#include "app/model/TeleprompterModel.h"
#include "platform/foundation/Preferences.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeRemoteRecordingActions.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/TestMainLoop.h"

namespace {

using nlohmann::json;

// No local network address: the harness is reached on loopback only.
class NoInterfaces final : public cw::NetworkInterfaceProvider {
 public:
  [[nodiscard]] std::vector<cw::NetworkInterfaceAddress> ipv4Addresses() const override { return {}; }
};

void printLine(const json& line) {
  std::cout << line.dump() << std::endl;  // flushed: the reader waits for each line
}

json commandLine(const cw::RemoteCommand& command, const cw::RemoteState& state) {
  json line{{"event", "command"}, {"type", std::string(cw::remoteCommandName(command.kind))}};
  if (command.kind == cw::RemoteCommand::Kind::setSpeed || command.kind == cw::RemoteCommand::Kind::setFontSize) {
    line["value"] = command.value;
  } else if (command.kind == cw::RemoteCommand::Kind::loadSlot) {
    line["value"] = command.slotIndex;
  }
  line["state"] = json::parse(state.json().value_or("null"));
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  long port = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) {
        std::cerr << "remote_harness: --port takes 0 to 65535\n";
        return 2;
      }
    } else {
      std::cerr << "usage: remote_harness [--port N]\n";
      return 2;
    }
  }

  // Signals are taken by one thread of our own, before any other thread exists.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  cw::test::TestMainLoop main;
  std::thread signalWaiter([&] {
    int received = 0;
    sigwait(&signals, &received);
    main.quit();
  });

  auto prefs = cw::Preferences::inMemory();
  cw::test::FakeScreenProvider screens;
  screens.screenList = {cw::test::FakeScreenProvider::plain(1512, 982)};
  cw::test::FakeFontLookup fonts;
  cw::TeleprompterModel model(*prefs, screens, fonts, main);
  cw::test::FakeRemoteRecordingActions recording;
  NoInterfaces interfaces;
  cw::RemoteServerOptions options;
  options.bindAddress = "127.0.0.1";
  options.interfaces = &interfaces;
  int exitCode = 0;
  {
    cw::TeleprompterRemoteServer server(main, static_cast<std::uint16_t>(port), options);
    cw::RemoteControlWiring wiring(main, model, recording, server);
    wiring.setupRemoteServer();
    auto perform = server.onCommand;
    server.onCommand = [&](const cw::RemoteCommand& command) {
      perform(command);
      printLine(commandLine(command, wiring.currentState()));
    };
    cw::Cancellable statusToken = server.status().changes().sink([&](const cw::ServerStatus& status) {
      if (status == cw::ServerStatus::ready()) {
        // Read after the assignment has been stored, from the next turn of the loop.
        main.post([&] {
          const std::string p = std::to_string(server.listeningPort());
          printLine({{"event", "ready"},
                     {"port", server.listeningPort()},
                     {"url", "http://127.0.0.1:" + p + "/remote?key=" + server.accessKey()},
                     {"key", server.accessKey()}});
        });
      } else if (status.kind == cw::ServerStatus::Kind::error) {
        printLine({{"event", "error"}, {"message", status.message}});
        exitCode = 1;
        main.quit();
      }
    });
    server.start();
    main.run();
  }
  // Wake the signal thread if the loop ended for another reason.
  pthread_kill(signalWaiter.native_handle(), SIGTERM);
  signalWaiter.join();
  return exitCode;
}
