// remote_harness: the phone remote's server with a real teleprompter model on 127.0.0.1, for
// tests and for trying the page by hand. Preferences live in memory; recording is a stand-in
// that only flips its two flags. Once the server is ready it prints one JSON line
//   {"event":"ready","port":P,"url":"http://127.0.0.1:P/remote?key=K","key":"K"}
// and then one line per command it carried out
//   {"event":"command","type":"setSpeed","value":75,"state":{...}}
// until SIGINT or SIGTERM. A server that fails prints {"event":"error","message":...} and exits 1.
//
// Lines on standard input stop and start the server while it runs, as the settings' Start
// button does: "stop" prints {"event":"stopped"} once it has stopped, "start" prints a new
// ready line (a new key, the same port as the first start, also after --port 0). The end of
// standard input changes nothing.
//
//   remote_harness --port 0                     # any free port
//   remote_harness --port 0 --slot 2="Take two" # slot 2 (0-4) holds a text
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/model/TeleprompterModel.h"
#include "app/remote/RemoteControlWiring.h"
#include "app/remote/TeleprompterRemoteServer.h"
#include "platform/foundation/Preferences.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeRemoteRecordingActions.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/TestMainLoop.h"

namespace {

using nlohmann::json;

// How often the input reader looks whether the harness is ending.
constexpr int kInputPollMs = 100;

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

// One server with its wiring. The server keeps the port it was made with, so a harness started
// with --port 0 makes a new one on the port of its first start: a page left open reconnects to
// the address it was served from.
struct Remote {
  Remote(cw::test::TestMainLoop& main, cw::TeleprompterModel& model, cw::RemoteRecordingActions& recording,
         std::uint16_t port, const cw::RemoteServerOptions& options, int& exitCode)
      : server(main, port, options), wiring(main, model, recording, server) {
    wiring.setupRemoteServer();
    auto perform = server.onCommand;
    server.onCommand = [this, perform](const cw::RemoteCommand& command) {
      perform(command);
      printLine(commandLine(command, wiring.currentState()));
    };
    statusToken = server.status().changes().sink([this, &main, &exitCode](const cw::ServerStatus& status) {
      if (status == cw::ServerStatus::ready()) {
        // Read after the assignment has been stored, from the next turn of the loop.
        main.post([this, alive = std::weak_ptr<int>(alive)] {
          if (alive.expired()) return;  // replaced by a newer one meanwhile
          readyPort = server.listeningPort();
          const std::string p = std::to_string(server.listeningPort());
          printLine({{"event", "ready"},
                     {"port", server.listeningPort()},
                     {"url", "http://127.0.0.1:" + p + "/remote?key=" + server.accessKey()},
                     {"key", server.accessKey()}});
        });
      } else if (status == cw::ServerStatus::stopped() && stopRequested) {
        // Once per stop: the cancelled listener reports the same status again.
        stopRequested = false;
        printLine({{"event", "stopped"}});
      } else if (status.kind == cw::ServerStatus::Kind::error) {
        printLine({{"event", "error"}, {"message", status.message}});
        exitCode = 1;
        main.quit();
      }
    });
  }

  cw::TeleprompterRemoteServer server;
  cw::RemoteControlWiring wiring;
  bool running = false;         // started and not stopped since
  bool stopRequested = false;   // a "stop" waits for its stopped status
  std::uint16_t readyPort = 0;  // where it listened when last ready
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  cw::Cancellable statusToken;
};

bool parseSlot(const std::string& text, std::vector<std::string>& slots) {
  const auto equals = text.find('=');
  if (equals != 1 || text[0] < '0' || text[0] >= '0' + cw::kScriptSlotCount) return false;
  slots[static_cast<std::size_t>(text[0] - '0')] = text.substr(2);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  long port = 0;
  std::vector<std::string> slotTexts;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || port < 0 || port > 65535) {
        std::cerr << "remote_harness: --port takes 0 to 65535\n";
        return 2;
      }
    } else if (arg == "--slot" && i + 1 < argc) {
      slotTexts.emplace_back(argv[++i]);
    } else {
      std::cerr << "usage: remote_harness [--port N] [--slot INDEX=TEXT]...\n";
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
  if (!slotTexts.empty()) {
    std::vector<std::string> slots = model.scriptSlots()();
    for (const std::string& text : slotTexts) {
      if (!parseSlot(text, slots)) {
        std::cerr << "remote_harness: --slot takes INDEX=TEXT with an index of 0 to 4\n";
        pthread_kill(signalWaiter.native_handle(), SIGTERM);
        signalWaiter.join();
        return 2;
      }
    }
    model.setScriptSlots(std::move(slots));
  }
  cw::test::FakeRemoteRecordingActions recording;
  NoInterfaces interfaces;
  cw::RemoteServerOptions options;
  options.bindAddress = "127.0.0.1";
  options.interfaces = &interfaces;
  int exitCode = 0;

  // Standard input, line by line, handed to the loop; polled so the thread can be joined.
  std::atomic<bool> ending = false;
  std::unique_ptr<Remote> remote;
  std::thread inputReader([&] {
    std::string pending;
    while (!ending) {
      pollfd p{STDIN_FILENO, POLLIN, 0};
      if (::poll(&p, 1, kInputPollMs) <= 0) continue;
      char chunk[256];
      const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
      if (n <= 0) return;  // end of input: the server runs on
      pending.append(chunk, static_cast<std::size_t>(n));
      for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        main.post([&, line] {
          if (line == "stop") {
            remote->stopRequested = true;
            remote->running = false;
            remote->server.stop();
          } else if (line == "start") {
            if (!remote->running && remote->server.port() == 0 && remote->readyPort != 0) {
              const std::uint16_t keep = remote->readyPort;
              remote.reset();  // closes what is left of the stopped one
              remote = std::make_unique<Remote>(main, model, recording, keep, options, exitCode);
            }
            remote->running = true;
            remote->server.start();
          } else if (!line.empty()) {
            std::cerr << "remote_harness: unknown input \"" << line << "\" (stop or start)\n";
          }
        });
      }
    }
  });

  remote = std::make_unique<Remote>(main, model, recording, static_cast<std::uint16_t>(port), options, exitCode);
  remote->running = true;
  remote->server.start();
  main.run();
  remote.reset();
  ending = true;
  inputReader.join();
  // Wake the signal thread if the loop ended for another reason.
  pthread_kill(signalWaiter.native_handle(), SIGTERM);
  signalWaiter.join();
  return exitCode;
}
