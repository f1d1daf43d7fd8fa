// From a model change to the last of 32 phones holding the state message, on loopback, less
// the 50 ms debounce the push waits by design. Target: p99 at most 5 ms. The phones read on a
// thread of their own; the benchmark's thread is the main queue. The figure splits into how
// late the debounce timer fired (late_*: the machine's scheduling) and the sending from the
// broadcast to the last phone (send_*).
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/model/TeleprompterModel.h"
#include "app/remote/RemoteControlWiring.h"
#include "app/remote/TeleprompterRemoteServer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Preferences.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeRemoteRecordingActions.h"
#include "tests/fakes/FakeScreenProvider.h"
#include "tests/fakes/TestMainLoop.h"
#include "tests/fakes/WebSocketTestClient.h"

namespace {

using Clock = std::chrono::steady_clock;
// Number of WebSocket clients; PhoneReader counts matching messages up to this number before it
// notes the arrival time.
constexpr int kPhones = 32;

// Reports an empty list of IPv4 addresses and is handed to the server options alongside the
// loopback bind address.
class NoInterfaces final : public cw::NetworkInterfaceProvider {
 public:
  [[nodiscard]] std::vector<cw::NetworkInterfaceAddress> ipv4Addresses() const override { return {}; }
};

// The server as the wiring sees it, noting when each state goes out.
class TimedLink final : public cw::RemoteServerLink {
 public:
  explicit TimedLink(cw::TeleprompterRemoteServer& server) : server_(server) {}
  [[nodiscard]] bool isReady() const override { return server_.isReady(); }
  // The time is stamped before forwarding, so send_* covers all of the server's sending and late_*
  // ends where sending begins.
  void broadcast(const cw::RemoteState& state) override {
    lastBroadcast = Clock::now();
    server_.broadcast(state);
  }
  void setOnCommand(std::function<void(const cw::RemoteCommand&)> c) override { server_.setOnCommand(std::move(c)); }
  void setOnClientConnected(std::function<void()> c) override { server_.setOnClientConnected(std::move(c)); }
  // Overwritten by each broadcast; the loop reads it only after every phone holds the awaited
  // state.
  Clock::time_point lastBroadcast;

 private:
  cw::TeleprompterRemoteServer& server_;
};

// Reads every phone; once all of them hold a state with the awaited speed, notes the time.
class PhoneReader {
 public:
  // Members are initialized in declaration order, and thread_ is declared last, so every field
  // run() touches exists before the thread starts.
  PhoneReader(std::vector<std::unique_ptr<cw::test::WebSocketTestClient>>& phones, cw::test::TestMainLoop& main)
      : phones_(phones), main_(main), thread_([this] { run(); }) {}
  // run() sees stop_ within its 20 ms poll timeout, so the join waits at most about that long.
  ~PhoneReader() {
    stop_ = true;
    thread_.join();
  }
  // The pattern and counters are set before awaiting_ is raised, so the reader thread never
  // matches an old pattern against a fresh count. The trailing comma makes the number end there:
  // "speed":18, would not match a payload carrying 180.
  void await(int speed) {
    arrived_ = 0;
    done_ = false;
    awaited_ = "\"speed\":" + std::to_string(speed) + ",";
    awaiting_ = true;
  }
  [[nodiscard]] bool done() const { return done_; }
  [[nodiscard]] Clock::time_point lastArrival() const { return lastArrival_; }

 private:
  // fds is built once and shares its indices with phones_. A poll timeout or error simply loops,
  // which is also where stop_ is checked.
  void run() {
    std::vector<pollfd> fds;
    for (auto& p : phones_) fds.push_back({p->fd(), POLLIN, 0});
    while (!stop_) {
      if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        // Drains everything the phone has buffered. Messages that arrive while nothing is awaited,
        // or that lack the pattern, are dropped.
        while (auto message = phones_[i]->poll()) {
          if (!awaiting_ || message->payload.find(awaited_) == std::string::npos) continue;
          // Each matching message adds one. At the kPhones-th, awaiting_ is dropped before done_
          // is raised, so later copies are not counted.
          if (++arrived_ == kPhones) {
            lastArrival_ = Clock::now();
            awaiting_ = false;
            done_ = true;
            // Gives the main loop, which may be waiting in runUntil, an event, so it re-checks
            // reader.done().
            main_.post([] {});  // wake the main loop
          }
        }
      }
    }
  }

  std::vector<std::unique_ptr<cw::test::WebSocketTestClient>>& phones_;
  cw::test::TestMainLoop& main_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> awaiting_{false};
  std::atomic<bool> done_{false};
  std::atomic<int> arrived_{0};
  std::string awaited_;  // written only while not awaiting
  Clock::time_point lastArrival_;
  std::thread thread_;
};

void BM_RemoteStatePush(benchmark::State& state) {
  cw::ScopedLogCapture quiet;
  cw::test::TestMainLoop main;
  auto prefs = cw::Preferences::inMemory();
  cw::test::FakeScreenProvider screens;
  cw::test::FakeFontLookup fonts;
  cw::TeleprompterModel model(*prefs, screens, fonts, main);
  model.setScriptSlots({"One", "Two", "", "", ""});
  cw::test::FakeRemoteRecordingActions recording;
  NoInterfaces interfaces;
  cw::RemoteServerOptions options;
  options.bindAddress = "127.0.0.1";
  options.interfaces = &interfaces;
  // Port 0; the phones connect to whatever listeningPort() reports.
  cw::TeleprompterRemoteServer server(main, 0, options);
  TimedLink link(server);
  // The wiring gets the TimedLink rather than the server, so every state push it makes is timed.
  cw::RemoteControlWiring wiring(main, model, recording, link);
  wiring.setupRemoteServer();
  server.start();
  if (!main.runUntil([&] { return server.isReady(); })) {
    state.SkipWithError("the server did not become ready");
    return;
  }

  std::vector<std::unique_ptr<cw::test::WebSocketTestClient>> phones;
  for (int i = 0; i < kPhones; ++i) {
    phones.push_back(std::make_unique<cw::test::WebSocketTestClient>());
    if (!phones.back()->connect(server.listeningPort()) || !phones.back()->upgrade("/ws?key=" + server.accessKey())) {
      state.SkipWithError("a phone could not connect");
      return;
    }
  }
  if (!main.runUntil([&] { return server.connectedCount()() == kPhones; })) {
    state.SkipWithError("not every phone was registered");
    return;
  }
  // Runs the main loop for 100 ms, longer than the debounce, and then drains every phone, so
  // whatever was pushed while the phones joined is gone before the reader starts.
  main.runFor(std::chrono::milliseconds(100));
  for (auto& p : phones) while (p->poll()) {}

  // Created only after the drain, because its thread polls the same clients.
  PhoneReader reader(phones, main);
  std::vector<double> beyondDebounceMs;
  std::vector<double> sendingMs;  // from the broadcast to the last phone
  std::vector<double> lateMs;     // how late the debounced push began: the machine's share
  int speed = 20;
  for (auto _ : state) {
    // Cycles 21…180 and then wraps to 20, so each iteration sets a speed that differs from the
    // last and the model always has a change to push.
    speed = speed >= 180 ? 20 : speed + 1;
    reader.await(speed);
    // Stamped before setSpeed, so the figure includes the model's own work.
    const Clock::time_point changed = Clock::now();
    model.setSpeed(speed);
    if (!main.runUntil([&] { return reader.done(); }, std::chrono::seconds(2))) {
      state.SkipWithError("a state message did not arrive");
      return;
    }
    // For example, the last phone receives the state 53.2 ms after the change and the debounce is
    // 50 ms, giving 3.2 ms.
    const double ms = std::chrono::duration<double, std::milli>(reader.lastArrival() - changed).count() -
                      std::chrono::duration<double, std::milli>(cw::RemoteControlWiring::kStatePushDebounce).count();
    beyondDebounceMs.push_back(ms);
    sendingMs.push_back(std::chrono::duration<double, std::milli>(reader.lastArrival() - link.lastBroadcast).count());
    // For example, a broadcast 50.4 ms after the change is 0.4 ms late; late plus send equals ms.
    lateMs.push_back(std::chrono::duration<double, std::milli>(link.lastBroadcast - changed).count() -
                     std::chrono::duration<double, std::milli>(cw::RemoteControlWiring::kStatePushDebounce).count());
    // Manual time in seconds, so the reported time is the beyond-debounce figure.
    state.SetIterationTime(ms / 1000.0);
  }
  // Takes v by value, so sorting leaves the samples untouched. The index is q·n clamped to n−1:
  // with 200 samples, 0.99 gives index 198, and 1.0 gives 200, clamped to 199, the maximum.
  const auto quantile = [](std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
  };
  state.counters["p50_ms"] = quantile(beyondDebounceMs, 0.50);
  state.counters["p99_ms"] = quantile(beyondDebounceMs, 0.99);
  state.counters["max_ms"] = quantile(beyondDebounceMs, 1.0);
  state.counters["send_p50_ms"] = quantile(sendingMs, 0.50);
  state.counters["send_p99_ms"] = quantile(sendingMs, 0.99);
  state.counters["late_p50_ms"] = quantile(lateMs, 0.50);
  state.counters["late_p99_ms"] = quantile(lateMs, 0.99);
}
BENCHMARK(BM_RemoteStatePush)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
