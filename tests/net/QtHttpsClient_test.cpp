// The HTTPS client against a real TLS server on 127.0.0.1 with certificates made at test
// time: bodies and statuses, the body cap, redirects, certificate checks, time-outs and the
// client going away mid-request.
#include "platform/net/QtHttpsClient.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/net/detail/HttpsTestServer.h"
#include "tests/net/detail/QtEventLoop.h"
#include "tests/net/detail/TestCertificates.h"

namespace cw::test {
namespace {

using std::chrono::milliseconds;

// What came back for one request: how often `done` ran, on which thread, with what.
struct Outcome {
  // Counts calls so that "never called" and "called twice" can both be told apart from the
  // expected single call.
  int calls = 0;
  // Kept so fetchWith can check that done ran on the test thread, the one that spins the event
  // loop.
  std::thread::id thread;
  HttpsResponse response;
};

// Returns at once with the request still running. The done lambda holds its own copy of the shared
// pointer, so the Outcome lives until both the test and the client have let go.
// DestroyingTheClientMidRequestCallsNothing relies on this when it checks use_count.
std::shared_ptr<Outcome> start(QtHttpsClient& client, HttpsRequest request) {
  auto out = std::make_shared<Outcome>();
  client.get(std::move(request), [out](HttpsResponse r) {
    ++out->calls;
    out->thread = std::this_thread::get_id();
    out->response = std::move(r);
  });
  return out;
}

// The defaults are a 64 KiB body cap (64 * 1024 = 65536 bytes) and a ten-second time-out. That is
// long enough never to fire against a working local server.
HttpsRequest requestFor(std::string url, std::size_t maxBodyBytes = 64 * 1024,
                        std::chrono::nanoseconds timeout = std::chrono::seconds(10)) {
  HttpsRequest r;
  r.url = std::move(url);
  r.maxBodyBytes = maxBodyBytes;
  r.timeout = timeout;
  return r;
}

class HttpsClientTest : public ::testing::Test {
 protected:
  // Making certificates is slow, so the CA and the server identity are made once for the whole
  // suite. Each test still gets a fresh server and client built from them.
  static void SetUpTestSuite() {
    ca_ = std::make_unique<TestCertificateAuthority>("cuewright test CA");
    serverIdentity_ = ca_->issue("127.0.0.1", {"IP:127.0.0.1"});
  }
  static void TearDownTestSuite() { ca_.reset(); }

  // Waits for `done`, then a little longer so that a second call would show.
  Outcome fetch(HttpsRequest request) { return fetchWith(client, std::move(request)); }
  // Static so that a test can pass a client other than the fixture's, as
  // CertificatesThatAreNotTrustedFail does. The Outcome is returned by value after the checks.
  static Outcome fetchWith(QtHttpsClient& c, HttpsRequest request) {
    auto out = start(c, std::move(request));
    EXPECT_TRUE(spinUntil([&] { return out->calls > 0; })) << "no answer";
    spinFor(milliseconds(30));
    EXPECT_EQ(out->calls, 1);
    EXPECT_EQ(out->thread, std::this_thread::get_id()) << "done runs on the owning thread";
    return *out;
  }

  // These are shared by every test in the suite and are filled before any fixture is built. The
  // non-static members below can therefore use them in their initialisers.
  static std::unique_ptr<TestCertificateAuthority> ca_;
  static TlsIdentity serverIdentity_;
  HttpsTestServer server{serverIdentity_};
  // The client is given the test CA's certificate so that it accepts the server. A QtHttpsClient
  // built with no arguments lacks it.
  QtHttpsClient client{ca_->certificatePem()};
};

std::unique_ptr<TestCertificateAuthority> HttpsClientTest::ca_;
TlsIdentity HttpsClientTest::serverIdentity_;

TEST_F(HttpsClientTest, BodiesArriveWithTheirStatus) {
  struct Case {
    const char* name;
    HttpsTestRoute route;
  };
  // "body ended by closing" sends no Content-Length, so the client has to read until the server
  // closes the connection.
  const Case cases[] = {
      {"200", {200, R"({"version":"1.4.2"})", {{"Content-Type", "application/json"}}}},
      {"404 with a body", {404, "<html>Not here</html>"}},
      {"500 with a body", {500, "oops"}},
      {"empty 200", {200, ""}},
      {"body ended by closing", {200, "no length given", {}, /*contentLength=*/false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Spaces become hyphens so the case name can serve as a path. For example, "404 with a body"
    // becomes "/case/404-with-a-body".
    std::string path = std::string("/case/") + c.name;
    for (auto& ch : path)
      if (ch == ' ') ch = '-';
    server.route(path, c.route);
    Outcome out = fetch(requestFor(server.url(path)));
    // Streaming the error text makes a failing case show the client's message.
    EXPECT_EQ(out.response.error, std::nullopt) << out.response.error.value_or("");
    EXPECT_EQ(out.response.statusCode, c.route.status);
    EXPECT_EQ(out.response.body, c.route.body);
    // finalURL stays empty when no redirect was followed. RedirectsStayOnHttps shows it holding
    // the last address when one was.
    EXPECT_EQ(out.response.finalURL, "") << "nothing redirected";
  }
}

TEST_F(HttpsClientTest, EveryRequestGoesToTheServerAsAPlainGet) {
  server.route("/v.json", {200, "same"});
  // Two identical fetches in a row. The server's log must then hold both of them.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(fetch(requestFor(server.url("/v.json"))).response.body, "same");
  ASSERT_EQ(server.requests().size(), 2u) << "nothing is answered from a cache";
  for (const auto& r : server.requests()) {
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.path, "/v.json");
    // Each request carries a no-cache header, which is checked in the raw request head the server
    // recorded.
    EXPECT_NE(r.head.find("Cache-Control: no-cache\r\n"), std::string::npos) << r.head;
  }
}

TEST_F(HttpsClientTest, TheBodyIsCapped) {
  constexpr std::size_t kCap = 1024;
  struct Case {
    const char* path;
    HttpsTestRoute route;
    bool fits;
  };
  // The cases sit on both sides of the 1024-byte cap. Exactly 1024 bytes fits. 1025 bytes fails
  // whether or not a length is announced, and also on a 404. A 4 MiB body checks an overrun far
  // past the cap.
  const Case cases[] = {
      {"/exact", {200, std::string(kCap, 'a')}, true},
      {"/one-over", {200, std::string(kCap + 1, 'b')}, false},
      {"/one-over-no-length", {200, std::string(kCap + 1, 'c'), {}, false}, false},
      {"/404-over", {404, std::string(kCap + 1, 'd')}, false},

      {"/large", {200, std::string(4 * 1024 * 1024, 'e')}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    server.route(c.path, c.route);
    Outcome out = fetch(requestFor(server.url(c.path), kCap));
    if (c.fits) {
      EXPECT_EQ(out.response.error, std::nullopt);
      EXPECT_EQ(out.response.body, c.route.body);
    } else {
      // The error text carries the cap's value, here 1024.
      EXPECT_EQ(out.response.error, "The response is larger than 1024 bytes.");
      EXPECT_EQ(out.response.body, std::nullopt);
    }
  }
}

TEST_F(HttpsClientTest, RedirectsStayOnHttps) {
  server.route("/doc", {200, "the document"});
  server.route("/to-https", {302, "moved", {{"Location", server.url("/doc")}}});
  // Same host and port as the test server, but with the http scheme.
  std::string insecure = "http://127.0.0.1:" + std::to_string(server.port()) + "/doc";
  server.route("/to-http", {302, "moved", {{"Location", insecure}}});
  server.route("/to-http-301", {301, "moved", {{"Location", insecure}}});

  Outcome followed = fetch(requestFor(server.url("/to-https")));
  EXPECT_EQ(followed.response.error, std::nullopt);
  EXPECT_EQ(followed.response.body, "the document");
  EXPECT_EQ(followed.response.statusCode, 200);
  // After a followed redirect, finalURL is the address of the last hop, not the one first asked
  // for.
  EXPECT_EQ(followed.response.finalURL, server.url("/doc"));

  for (const char* path : {"/to-http", "/to-http-301"}) {
    SCOPED_TRACE(path);
    std::size_t before = server.requests().size();
    Outcome refused = fetch(requestFor(server.url(path)));
    ASSERT_TRUE(refused.response.error);
    EXPECT_EQ(refused.response.body, std::nullopt);
    // before + 1 counts only the redirecting request itself.
    EXPECT_EQ(server.requests().size(), before + 1) << "the http address is never asked";
  }
}

TEST_F(HttpsClientTest, TooManyRedirectsFail) {
  // The route redirects to itself, so the chain never ends on its own.
  server.route("/loop", {302, "", {{"Location", server.url("/loop")}}});
  Outcome out = fetch(requestFor(server.url("/loop")));
  EXPECT_TRUE(out.response.error);
  EXPECT_EQ(out.response.body, std::nullopt);
  // Bounded by kMaxRedirects followed hops plus the first request. "At most" allows the client to
  // give up earlier.
  EXPECT_LE(server.requests().size(), static_cast<std::size_t>(QtHttpsClient::kMaxRedirects + 1));
}

TEST_F(HttpsClientTest, CertificatesThatAreNotTrustedFail) {
  // Its certificates are well formed but come from a CA the fixture client was never given.
  TestCertificateAuthority otherCA("another CA");
  struct Case {
    const char* name;
    TlsIdentity identity;
    bool clientKnowsTheCA;
  };
  // The first four cases use the fixture client, which was given the test CA. The last uses a
  // client given no CA, so the test CA's own valid identity must still fail.
  const Case cases[] = {
      {"self-signed, never given to the client", selfSignedIdentity("127.0.0.1", {"IP:127.0.0.1"}), true},
      {"signed by a CA the client was not given", otherCA.issue("127.0.0.1", {"IP:127.0.0.1"}), true},
      {"trusted CA, another name", ca_->issue("other.example", {"DNS:other.example"}), true},
      {"trusted CA, another address", ca_->issue("127.0.0.2", {"IP:127.0.0.2"}), true},
      {"the test CA is not in the system store", serverIdentity_, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpsTestServer untrusted(c.identity);
    untrusted.route("/v.json", {200, "secret"});
    // Built for every case but used only when clientKnowsTheCA is false.
    QtHttpsClient plain;
    QtHttpsClient& which = c.clientKnowsTheCA ? client : plain;
    Outcome out = fetchWith(which, requestFor(untrusted.url("/v.json")));
    ASSERT_TRUE(out.response.error);
    EXPECT_EQ(out.response.body, std::nullopt);
    // A status of 0 means no HTTP response arrived at all.
    EXPECT_EQ(out.response.statusCode, 0);
    EXPECT_TRUE(untrusted.requests().empty()) << "no request is sent over an unverified connection";
  }
}

TEST_F(HttpsClientTest, AStalledServerTimesOut) {
  // With stall set, the server holds the response back.
  server.route("/stall", {200, "late", {}, true, /*stall=*/true});
  server.route("/warm", {200, "ok"});
  // The first request of a process loads the TLS back-end (seconds under the sanitizers):
  // keep that out of the time measured.
  ASSERT_EQ(fetch(requestFor(server.url("/warm"))).response.body, "ok");
  auto began = std::chrono::steady_clock::now();
  // A 300 ms time-out. The bounds below allow 50 ms of timer slack under it and three seconds of
  // scheduling delay over it.
  Outcome out = fetch(requestFor(server.url("/stall"), 64 * 1024, milliseconds(300)));
  auto took = std::chrono::steady_clock::now() - began;
  EXPECT_EQ(out.response.error, "The request timed out.");
  EXPECT_EQ(out.response.body, std::nullopt);
  EXPECT_GE(took, milliseconds(250));
  EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(HttpsClientTest, AServerThatNeverShakesHandsTimesOut) {
  // A plain TCP listener accepts the connection but never speaks TLS, so the client's handshake
  // waits until the time-out.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  std::vector<QTcpSocket*> held;  // children of `silent`
  // Accepted sockets are kept open so that the connection stays up instead of being refused or
  // closed.
  QObject::connect(&silent, &QTcpServer::newConnection, [&] { held.push_back(silent.nextPendingConnection()); });
  std::string url = "https://127.0.0.1:" + std::to_string(silent.serverPort()) + "/v.json";
  auto began = std::chrono::steady_clock::now();
  Outcome out = fetch(requestFor(url, 64 * 1024, milliseconds(300)));
  EXPECT_TRUE(out.response.error);
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
  // A non-empty list proves the client did connect, so the error comes from the stalled handshake.
  EXPECT_FALSE(held.empty());
}

TEST_F(HttpsClientTest, OnlyHttpsAddressesAreFetched) {
  server.route("/v.json", {200, "body"});
  // The cases are plain http to the real server's port, two other schemes, text that is no URL,
  // https with no host, and an empty string.
  const std::string cases[] = {
      "http://127.0.0.1:" + std::to_string(server.port()) + "/v.json",
      "ftp://127.0.0.1/v.json",
      "file:///etc/passwd",
      "not a url",
      "https:///v.json",
      "",
  };
  for (const auto& url : cases) {
    SCOPED_TRACE(url);
    auto out = start(client, requestFor(url));
    // done is never called inside get, not even for an address refused at once; it comes on a
    // later turn of the loop.
    EXPECT_EQ(out->calls, 0) << "never inside get";
    ASSERT_TRUE(spinUntil([&] { return out->calls > 0; }));
    spinFor(milliseconds(10));
    EXPECT_EQ(out->calls, 1);
    EXPECT_TRUE(out->response.error);
    EXPECT_EQ(out->response.body, std::nullopt);
  }
  // No case reaches the server, including the http address on its own port.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpsClientTest, RequestsAtOnceAreEachAnsweredOnce) {
  std::vector<std::shared_ptr<Outcome>> outs;
  for (int i = 0; i < 4; ++i) {
    std::string path = "/n" + std::to_string(i);
    server.route(path, {200, "body " + std::to_string(i)});
    outs.push_back(start(client, requestFor(server.url(path))));
  }
  // All four count as running before the event loop has had a turn.
  EXPECT_EQ(client.runningCount(), 4u);
  ASSERT_TRUE(spinUntil([&] {
    for (auto& o : outs)
      if (o->calls == 0) return false;
    return true;
  }));
  spinFor(milliseconds(30));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(outs[i]->calls, 1);
    EXPECT_EQ(outs[i]->response.body, "body " + std::to_string(i));
  }
  // Each request leaves the running count once it has answered.
  EXPECT_EQ(client.runningCount(), 0u);
}

TEST_F(HttpsClientTest, DestroyingTheClientMidRequestCallsNothing) {
  server.route("/stall", {200, "late", {}, true, true});
  server.route("/quick", {200, "quick"});
  // The test owns this client so it can destroy it in the middle of a request.
  auto owned = std::make_unique<QtHttpsClient>(ca_->certificatePem());
  auto stalled = start(*owned, requestFor(server.url("/stall")));
  auto quick = start(*owned, requestFor(server.url("/quick")));
  // Waiting until the server holds the stalled request ensures the client is destroyed while that
  // request is still open.
  ASSERT_TRUE(spinUntil([&] { return server.stalledCount() == 1; }));
  owned.reset();
  // The held response is sent only after the client is gone, so any path still wired to the old
  // request would now fire.
  server.releaseStalled();
  spinFor(milliseconds(200));
  EXPECT_EQ(stalled->calls, 0);
  // The quick request may finish before the reset, so both 0 and 1 calls are accepted.
  EXPECT_LE(quick->calls, 1) << "answered before the client went, or never";
  // A count of 1 means the test holds the only pointer, so the client gave up its copy of done.
  EXPECT_EQ(stalled.use_count(), 1) << "the abandoned done was released";
}

TEST_F(HttpsClientTest, TheClientMayBeDestroyedInsideDone) {
  server.route("/a", {200, "a"});
  server.route("/stall", {200, "late", {}, true, true});
  auto owned = std::make_unique<QtHttpsClient>(ca_->certificatePem());
  auto other = start(*owned, requestFor(server.url("/stall")));
  int calls = 0;
  // done destroys the client through the unique_ptr from inside the client's own callback. The
  // stalled request's done must then never run.
  owned->get(requestFor(server.url("/a")), [&](HttpsResponse r) {
    ++calls;
    EXPECT_EQ(r.body, "a");
    owned.reset();
  });
  ASSERT_TRUE(spinUntil([&] { return calls > 0; }));
  server.releaseStalled();
  spinFor(milliseconds(100));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(other->calls, 0);
}

}  // namespace
}  // namespace cw::test
