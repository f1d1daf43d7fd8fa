// The update check end to end: UpdateChecker over QtHttpsClient against a real HTTPS server
// on 127.0.0.1 whose certificate is made at test time. The parsing tables live with the
// fake-client tests; here each kind of answer travels the real transport.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/UpdateChecker.h"
#include "platform/foundation/VirtualScheduler.h"
#include "platform/net/QtHttpsClient.h"
#include "tests/net/detail/HttpsTestServer.h"
#include "tests/net/detail/QtEventLoop.h"
#include "tests/net/detail/TestCertificates.h"
#include "tests/settings/detail/UpdateFakes.h"
#include "tests/settings/detail/UpdateFieldLog.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;

const char* const kDocPath = "/cuewright/api/version.json";

// Passes requests on to the real client, with a shorter time-out when a test asks for one.
class TimeoutOverride final : public HttpsClient {
 public:
  explicit TimeoutOverride(HttpsClient& inner) : inner_(inner) {}
  // Records each request as the checker built it, before the time-out is overridden, so tests can
  // check the checker's own value.
  void get(HttpsRequest request, std::function<void(HttpsResponse)> done) override {
    seen.push_back(request);
    if (timeout) request.timeout = *timeout;
    inner_.get(std::move(request), std::move(done));
  }
  std::optional<Duration> timeout;
  std::vector<HttpsRequest> seen;

 private:
  HttpsClient& inner_;
};

// The order in which the checker's published fields change, as logged by UpdateFieldLog. On
// success isChecking turns off last, after lastChecked. On failure it turns off before
// lastCheckFailed is set, and no found value is touched.
const std::vector<std::string> kSuccessOrder = {"isChecking",  "lastCheckFailed", "latestVersion", "updateURL",
                                                "updateNotes", "updateAvailable", "lastChecked",   "isChecking"};
const std::vector<std::string> kFailureOrder = {"isChecking", "lastCheckFailed", "isChecking", "lastCheckFailed"};

class UpdatesOverHttps : public ::testing::Test {
 protected:
  // The authority and the server identity are made once and shared by every test. Each test's
  // client trusts only this authority's certificate.
  static void SetUpTestSuite() {
    ca_ = std::make_unique<TestCertificateAuthority>("cuewright test CA");
    identity_ = ca_->issue("127.0.0.1", {"IP:127.0.0.1"});
  }
  static void TearDownTestSuite() { ca_.reset(); }

  // Points the checker at the local server's address and port. appVersion is the version the
  // fetched one is compared against.
  std::unique_ptr<UpdateChecker> make(const HttpsTestServer& s, std::string appVersion = "1.3.0") {
    return std::make_unique<UpdateChecker>(*prefs, https, main, wall, "127.0.0.1:" + std::to_string(s.port()),
                                           std::move(appVersion));
  }
  // One check run to its end: the answer over the network, then its outcome on the main queue.
  void runCheck(UpdateChecker& c) {
    c.checkForUpdates();
    // The outcome reaches the virtual main queue only as a posted item. Nothing applies it until
    // runUntilIdle runs, so isChecking can be checked right afterwards.
    ASSERT_TRUE(spinUntil([&] { return main.pendingCount() > 0; })) << "no answer";
    main.runUntilIdle();
    ASSERT_FALSE(c.isChecking()());
  }
  // The last-check date is stored only after a successful check, so its presence tells a success
  // apart.
  [[nodiscard]] bool dateStored() const { return prefs->object(kLastCheckedForUpdateKey) != nullptr; }

  static std::unique_ptr<TestCertificateAuthority> ca_;
  static TlsIdentity identity_;
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  // The server needs the suite's identity and the client the authority's certificate. https wraps
  // client, so it must be declared below it.
  HttpsTestServer server{identity_};
  QtHttpsClient client{ca_->certificatePem()};
  TimeoutOverride https{client};
  VirtualScheduler main;
  FakeWallClock wall;
};

std::unique_ptr<TestCertificateAuthority> UpdatesOverHttps::ca_;
TlsIdentity UpdatesOverHttps::identity_;

// Also checks the request itself: a GET on the document path that carries a no-cache header.
TEST_F(UpdatesOverHttps, AValidDocumentIsPublished) {
  server.route(kDocPath, {200, kValid, {{"Content-Type", "application/json"}}});
  auto c = make(server);
  UpdateFieldLog log(*c);
  runCheck(*c);
  EXPECT_EQ(log.names, kSuccessOrder);
  EXPECT_TRUE(c->updateAvailable()());
  EXPECT_EQ(c->latestVersion()(), "1.4.2");
  EXPECT_EQ(c->updateURL()(), "https://cuewright.app/get");
  EXPECT_EQ(c->updateNotes()(), "Faster scrolling");
  EXPECT_EQ(c->lastChecked()(), wall.time);
  EXPECT_FALSE(c->lastCheckFailed()());
  EXPECT_TRUE(dateStored());

  ASSERT_EQ(server.requests().size(), 1u);
  const HttpsTestRequest& r = server.requests()[0];
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, kDocPath);
  EXPECT_NE(r.head.find("Cache-Control: no-cache\r\n"), std::string::npos) << r.head;
}

// A valid body counts even with a 404 status, and the same version is not an update. Notes survive
// only as a string, kept verbatim including empty text and markup; a number or null gives none. A
// body sent without a length also works. Fresh preferences per case make dateStored reflect that
// case alone.
TEST_F(UpdatesOverHttps, AnswersThatSucceed) {
  struct Case {
    const char* name;
    HttpsTestRoute route;
    std::string appVersion;
    bool newer;
    std::optional<std::string> notes;
  };
  const Case cases[] = {
      {"404 with a valid body", {404, kValid}, "1.3.0", true, "Faster scrolling"},
      {"same version", {200, kValid}, "1.4.2", false, "Faster scrolling"},
      {"no notes", {200, R"({"version":"1.4","url":"u"})"}, "1.3", true, std::nullopt},
      {"empty notes", {200, R"({"version":"1.4","url":"u","notes":""})"}, "1.3", true, ""},
      {"numeric notes", {200, R"({"version":"1.4","url":"u","notes":7})"}, "1.3", true, std::nullopt},
      {"null notes", {200, R"({"version":"1.4","url":"u","notes":null})"}, "1.3", true, std::nullopt},
      {"markup in notes", {200, R"({"version":"1.4","url":"u","notes":"<b>x</b>"})"}, "1.3", true, "<b>x</b>"},
      {"no length given", {200, kValid, {}, /*contentLength=*/false}, "1.3.0", true, "Faster scrolling"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs = Preferences::inMemory();
    server.route(kDocPath, c.route);
    auto checker = make(server, c.appVersion);
    runCheck(*checker);
    EXPECT_FALSE(checker->lastCheckFailed()());
    EXPECT_EQ(checker->updateAvailable()(), c.newer);
    EXPECT_EQ(checker->updateNotes()(), c.notes);
    EXPECT_TRUE(dateStored());
  }
}

// Each failure keeps what the last successful check found and leaves the stored date alone.
TEST_F(UpdatesOverHttps, AnswersThatFail) {
  // Plain http on the same server. Its route serves a valid document, so a followed redirect would
  // show up both as a success and as a request on that path.
  std::string insecure = "http://127.0.0.1:" + std::to_string(server.port()) + "/elsewhere.json";
  // The notes alone are kMaxVersionDocumentBytes long, which pushes the body past the size limit.
  std::string oversized =
      R"({"version":"9.0","url":"u","notes":")" + std::string(kMaxVersionDocumentBytes, 'x') + "\"}";
  struct Case {
    const char* name;
    HttpsTestRoute route;
  };
  const Case cases[] = {
      {"HTML", {200, "<html><body>Hello</body></html>", {{"Content-Type", "text/html"}}}},
      {"a top-level array", {200, R"([{"version":"9.0","url":"u"}])"}},
      {"missing url", {200, R"({"version":"9.0"})"}},
      {"a numeric version", {200, R"({"version":9.0,"url":"u"})"}},
      {"404 with an error page", {404, "Not Found"}},
      {"an empty body", {200, ""}},
      {"larger than 64 KiB", {200, oversized}},
      {"larger than 64 KiB, no length given", {200, oversized, {}, false}},
      {"a redirect to http", {302, "", {{"Location", insecure}}}},
  };
  server.route("/elsewhere.json", {200, R"({"version":"9.0","url":"u"})"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs = Preferences::inMemory();
    // Fixes the wall clock so that the later check happens 120 s after the successful one, which
    // gives the "2m ago" text from the kept date.
    wall.time = WallTime(std::chrono::seconds(1700000000));
    auto checker = make(server);
    // The first check is made to succeed, so that the failure has earlier values to keep.
    server.route(kDocPath, {200, R"({"version":"1.3.5","url":"https://a","notes":"n"})"});
    runCheck(*checker);
    ASSERT_FALSE(checker->lastCheckFailed()());

    wall.time += std::chrono::seconds(120);
    server.route(kDocPath, c.route);
    UpdateFieldLog log(*checker);
    runCheck(*checker);
    EXPECT_EQ(log.names, kFailureOrder);
    EXPECT_TRUE(checker->lastCheckFailed()());
    EXPECT_EQ(checker->latestVersion()(), "1.3.5");
    EXPECT_EQ(checker->updateURL()(), "https://a");
    EXPECT_EQ(checker->updateNotes()(), "n");
    EXPECT_TRUE(checker->updateAvailable()());
    EXPECT_EQ(checker->lastChecked()(), WallTime(std::chrono::seconds(1700000000)));
    EXPECT_EQ(checker->lastCheckedText(), "2m ago");
  }
  for (const auto& r : server.requests()) EXPECT_NE(r.path, "/elsewhere.json") << "the http address is never asked";
}

// A self-signed certificate not issued by the test authority fails before any request reaches the
// server. With no earlier success, nothing is found and no date is stored.
TEST_F(UpdatesOverHttps, AnUntrustedCertificateFails) {
  HttpsTestServer stranger(selfSignedIdentity("127.0.0.1", {"IP:127.0.0.1"}));
  stranger.route(kDocPath, {200, kValid});
  auto c = make(stranger);
  UpdateFieldLog log(*c);
  runCheck(*c);
  EXPECT_EQ(log.names, kFailureOrder);
  EXPECT_TRUE(c->lastCheckFailed()());
  EXPECT_FALSE(c->updateAvailable()());
  EXPECT_EQ(c->latestVersion()(), std::nullopt);
  EXPECT_FALSE(dateStored());
  EXPECT_TRUE(stranger.requests().empty());
}

// The server holds the request open. The override cuts the time-out the checker asks for to 300
// ms, and the elapsed-time bounds leave room for scheduling delay.
TEST_F(UpdatesOverHttps, AStalledServerFailsAfterTheTimeOut) {
  server.route(kDocPath, {200, kValid, {}, true, /*stall=*/true});
  https.timeout = milliseconds(300);
  auto c = make(server);
  auto began = std::chrono::steady_clock::now();
  runCheck(*c);
  auto took = std::chrono::steady_clock::now() - began;
  EXPECT_TRUE(c->lastCheckFailed()());
  EXPECT_EQ(c->latestVersion()(), std::nullopt);
  EXPECT_FALSE(dateStored());
  EXPECT_GE(took, milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(3));
  ASSERT_EQ(https.seen.size(), 1u);
  EXPECT_EQ(https.seen[0].timeout, std::chrono::seconds(10)) << "the checker asks for 10 s; the test shortens it";
}

// A check already running absorbs a second call, so two calls give one request and one published
// value. The 50 ms spin gives a stray second request time to arrive.
TEST_F(UpdatesOverHttps, TwoCallsMakeOneRequest) {
  server.route(kDocPath, {200, kValid});
  auto c = make(server);
  std::vector<bool> available;
  auto token = c->updateAvailable().changes().sink([&](bool v) { available.push_back(v); });
  c->checkForUpdates();
  c->checkForUpdates();
  ASSERT_TRUE(spinUntil([&] { return main.pendingCount() > 0; }));
  main.runUntilIdle();
  spinFor(milliseconds(50));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(available, (std::vector<bool>{true}));
  EXPECT_FALSE(c->isChecking()());

  runCheck(*c);  // once the outcome is applied, a new check asks again
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(available, (std::vector<bool>{true, true}));
}

// The server stalls the answer. After the checker is destroyed, the released answer runs through
// the main queue without storing a date.
TEST_F(UpdatesOverHttps, ACheckerGoneBeforeTheAnswerChangesNothing) {
  server.route(kDocPath, {200, kValid, {}, true, true});
  {
    auto c = make(server);
    c->checkForUpdates();
    ASSERT_TRUE(spinUntil([&] { return server.stalledCount() == 1; }));
  }
  server.releaseStalled();
  spinFor(milliseconds(100));
  main.runUntilIdle();
  EXPECT_FALSE(dateStored());
}

}  // namespace
}  // namespace cw::test
