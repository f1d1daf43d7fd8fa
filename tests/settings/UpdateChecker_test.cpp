// The update check over a fake HTTPS client and a virtual main queue: preferences, the
// request, each kind of answer, the order of the published fields, overlap and lifetime.
#include "app/settings/UpdateChecker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/settings/UpdateStatusLine.h"
#include "platform/foundation/VirtualScheduler.h"
#include "tests/settings/detail/UpdateFakes.h"
#include "tests/settings/detail/UpdateFieldLog.h"

namespace cw::test {
namespace {

using std::chrono::seconds;


// Fixture whose four fakes are shared by every checker that make builds: an in-memory preference
// store, an HTTPS client whose requests wait until the test answers them, a main queue that runs
// only when drained, and a settable wall clock.
class Updates : public ::testing::Test {
 protected:
  // Tests that need clean preferences replace this pointer before calling make, because the
  // checker reads its preferences when it is constructed.
  std::unique_ptr<Preferences> prefs = Preferences::inMemory();
  FakeHttpsClient https;
  VirtualScheduler main;
  FakeWallClock wall;

  // The default running version "1.3.0" is older than the "1.4.2" in kValid, so a valid answer
  // counts as an update unless a test passes another version.
  std::unique_ptr<UpdateChecker> make(std::string host = "updates.example.org", std::string version = "1.3.0") {
    return std::make_unique<UpdateChecker>(*prefs, https, main, wall, std::move(host), std::move(version));
  }
  // One check answered with `body`, the outcome applied.
  void checkWith(UpdateChecker& c, std::string body, int status = 200) {
    // The order matters: a request must be pending before respondBody can answer it, and the
    // outcome only takes effect once the main queue is drained.
    c.checkForUpdates();
    // This fails the current test if no request was pending, for example when a check was refused
    // because another was still running.
    ASSERT_TRUE(https.respondBody(std::move(body), status));
    main.runUntilIdle();
  }
  // Reads back the stored last-checked time in seconds. Returns nullopt when the key is absent or
  // holds anything but a Date, so a plain number stored under the key does not count.
  [[nodiscard]] std::optional<double> storedLastChecked() const {
    auto v = prefs->object(kLastCheckedForUpdateKey);
    if (!v || !v->as<PrefValue::Date>()) return std::nullopt;
    return v->as<PrefValue::Date>()->secondsSince1970;
  }
};

TEST_F(Updates, InitialState) {
  auto c = make();
  // Each accessor returns an observable value, and calling it reads the current value; hence the
  // double parentheses.
  EXPECT_FALSE(c->isChecking()());
  EXPECT_FALSE(c->updateAvailable()());
  EXPECT_EQ(c->latestVersion()(), std::nullopt);
  EXPECT_EQ(c->updateURL()(), std::nullopt);
  EXPECT_EQ(c->updateNotes()(), std::nullopt);
  EXPECT_EQ(c->lastChecked()(), std::nullopt);
  EXPECT_FALSE(c->lastCheckFailed()());
  EXPECT_TRUE(c->autoCheck()());
  EXPECT_EQ(c->lastCheckedText(), "Never");
  // Only checkForUpdates sends a request.
  EXPECT_TRUE(https.requests().empty()) << "construction starts no check";
  // Construction writes nothing to the store, not even the auto-check default.
  EXPECT_TRUE(prefs->keys().empty());
}

TEST_F(Updates, PreferencesAtConstruction) {
  struct Case {
    const char* name;
    const char* key;
    PrefValue stored;
    bool autoCheck;
    std::optional<WallTime> lastChecked;
  };
  const WallTime t(seconds(1700000000));
  // Only a boolean false or a numeric 0 turns auto-check off; text and arrays leave it on. Only a
  // Date value is read as the last-checked time; numbers and text are ignored.
  const Case cases[] = {
      {"auto off", kAutoCheckUpdatesKey, PrefValue(false), false, std::nullopt},
      {"auto as 0", kAutoCheckUpdatesKey, PrefValue(0), false, std::nullopt},
      {"auto as text", kAutoCheckUpdatesKey, PrefValue("no"), true, std::nullopt},
      {"auto as array", kAutoCheckUpdatesKey, PrefValue(PrefValue::Array{}), true, std::nullopt},
      {"a date", kLastCheckedForUpdateKey, PrefValue(PrefValue::Date{1700000000}), true, t},
      {"a number is no date", kLastCheckedForUpdateKey, PrefValue(1700000000.0), true, std::nullopt},
      {"a text is no date", kLastCheckedForUpdateKey, PrefValue("2024-01-01"), true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh store so no key from an earlier case is still set.
    prefs = Preferences::inMemory();
    prefs->set(c.key, c.stored);
    auto checker = make();
    EXPECT_EQ(checker->autoCheck()(), c.autoCheck);
    EXPECT_EQ(checker->lastChecked()(), c.lastChecked);
  }
}

TEST_F(Updates, AFarAwayStoredDateIsHeldWithoutOverflow) {
  // Extreme stored dates are kept, and lastCheckedText still returns text. The positive values
  // come out as "Just now", the same as a future time in UpdateLastChecked.Text, while the far
  // past gives some other text.
  for (double s : {1e300, -1e300, 3e10}) {
    prefs = Preferences::inMemory();
    prefs->set(kLastCheckedForUpdateKey, PrefValue(PrefValue::Date{s}));
    auto c = make();
    ASSERT_TRUE(c->lastChecked()()) << s;
    std::string text = c->lastCheckedText();
    EXPECT_EQ(text == "Just now", s > 0) << s << ": " << text;
  }
}

// setAutoCheck writes the preference and publishes on every call, even when the value is
// unchanged, which is why seen holds false twice.
TEST_F(Updates, AutoCheckIsStoredOnEveryAssignment) {
  auto c = make();
  std::vector<bool> seen;
  // The subscription is held in token until the end of the test, so all three assignments reach
  // the sink.
  auto token = c->autoCheck().changes().sink([&](bool v) { seen.push_back(v); });
  c->setAutoCheck(false);
  EXPECT_EQ(prefs->boolValue(kAutoCheckUpdatesKey), false);
  c->setAutoCheck(false);
  c->setAutoCheck(true);
  EXPECT_EQ(prefs->boolValue(kAutoCheckUpdatesKey), true);
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
  // A new checker over the same store reads true, so the last assignment was persisted.
  EXPECT_TRUE(make()->autoCheck()());
}

TEST_F(Updates, TheRequest) {
  // The host may carry a port, which appears unchanged in the https URL ahead of the fixed path.
  auto c = make("updates.example.org:8443");
  c->checkForUpdates();
  auto requests = https.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, "https://updates.example.org:8443/cuewright/api/version.json");
  EXPECT_EQ(requests[0].timeout, seconds(10));
  EXPECT_EQ(requests[0].maxBodyBytes, 64u * 1024u);
  // isChecking turns true as soon as the request goes out, before any answer.
  EXPECT_TRUE(c->isChecking()());
}

TEST_F(Updates, TheBuildsHostIsUsedByDefault) {
  // Without a host or version, the checker uses kUpdateHost, and the download page is built from
  // the same host.
  UpdateChecker c(*prefs, https, main, wall);
  c.checkForUpdates();
  ASSERT_EQ(https.requests().size(), 1u);
  EXPECT_EQ(https.requests()[0].url, std::string("https://") + kUpdateHost + "/cuewright/api/version.json");
  EXPECT_EQ(c.downloadPageURL(), std::string("https://") + kUpdateHost + "/cuewright/api/download.php?source=update");
}

TEST_F(Updates, ASuccessfulCheckPublishesInOrderAndStoresTheDate) {
  auto c = make();
  UpdateFieldLog log(*c);
  c->checkForUpdates();
  // Starting a check publishes exactly isChecking and then lastCheckFailed.
  EXPECT_EQ(log.names, (std::vector<std::string>{"isChecking", "lastCheckFailed"}));
  log.names.clear();
  // The fake runs the callback on this thread at once, but the checker only posts the outcome to
  // the main queue, so nothing is published until the queue is drained.
  ASSERT_TRUE(https.respondBody(kValid));
  EXPECT_TRUE(log.names.empty()) << "applied on the main queue";
  main.runUntilIdle();
  // The four result fields come first, then lastChecked, and isChecking last. An observer that
  // sees isChecking fall can therefore already read every result.
  EXPECT_EQ(log.names, (std::vector<std::string>{"latestVersion", "updateURL", "updateNotes", "updateAvailable",
                                                 "lastChecked", "isChecking"}));
  EXPECT_EQ(c->latestVersion()(), "1.4.2");
  EXPECT_EQ(c->updateURL()(), "https://cuewright.app/get");
  EXPECT_EQ(c->updateNotes()(), "Faster scrolling");
  EXPECT_TRUE(c->updateAvailable()());
  // lastChecked takes the fake clock's time when the outcome is applied, and the same instant is
  // stored as seconds since 1970.
  EXPECT_EQ(c->lastChecked()(), wall.time);
  EXPECT_EQ(storedLastChecked(), toSeconds(wall.time.time_since_epoch()));
  EXPECT_FALSE(c->isChecking()());
  EXPECT_FALSE(c->lastCheckFailed()());
  EXPECT_EQ(c->lastCheckedText(), "Just now");
}

TEST_F(Updates, AnswersThatSucceed) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    std::string appVersion;
    bool newer;
    std::optional<std::string> notes;
  };
  // A 404 still succeeds when its body parses, so the status code is not what decides. " 1.4 " is
  // not newer than "1.3" because its pieces " 1" and "4 " contain blanks, are dropped, and leave
  // no components. Notes are kept only when they are a string; an empty string is kept as "",
  // while a number or null gives nullopt.
  const Case cases[] = {
      {"newer", kValid, 200, "1.3.0", true, "Faster scrolling"},
      {"same version", kValid, 200, "1.4.2", false, "Faster scrolling"},
      {"older than running", kValid, 200, "2.0", false, "Faster scrolling"},
      {"404 with a valid body", kValid, 404, "1.3.0", true, "Faster scrolling"},
      {"running version 0", R"({"version":"0.0.1","url":"u"})", 200, "0", true, std::nullopt},
      {"no notes", R"({"version":"1.4","url":"u"})", 200, "1.3", true, std::nullopt},
      {"empty notes", R"({"version":"1.4","url":"u","notes":""})", 200, "1.3", true, ""},
      {"numeric notes", R"({"version":"1.4","url":"u","notes":3})", 200, "1.3", true, std::nullopt},
      {"null notes", R"({"version":"1.4","url":"u","notes":null})", 200, "1.3", true, std::nullopt},
      {"other members ignored", R"({"version":"1.4","url":"u","size":12,"x":[1]})", 200, "1.3", true, std::nullopt},
      {"version kept untrimmed", R"({"version":" 1.4 ","url":"u"})", 200, "1.3", false, std::nullopt},
      {"markup stays plain text", R"({"version":"1.4","url":"u","notes":"<b>bold</b>"})", 200, "1.3", true,
       "<b>bold</b>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs = Preferences::inMemory();
    auto checker = make("updates.example.org", c.appVersion);
    checkWith(*checker, c.body, c.status);
    EXPECT_FALSE(checker->lastCheckFailed()());
    EXPECT_EQ(checker->updateAvailable()(), c.newer);
    EXPECT_EQ(checker->updateNotes()(), c.notes);
    // latestVersion is set on every success, even when the answer is not newer.
    EXPECT_TRUE(checker->latestVersion()());
    EXPECT_TRUE(storedLastChecked());
  }
  // The version text is kept exactly as the document gives it.
  auto checker = make();
  checkWith(*checker, R"({"version":" 1.4 ","url":"u"})");
  EXPECT_EQ(checker->latestVersion()(), " 1.4 ");
}

// Each failure keeps the last successful results and leaves the stored date alone.
TEST_F(Updates, AnswersThatFail) {
  struct Case {
    const char* name;
    HttpsResponse response;
  };
  // Builds a response with only a body and a status; error and finalURL keep their defaults.
  auto body = [](std::string b, int status = 200) {
    HttpsResponse r;
    r.body = std::move(b);
    r.statusCode = status;
    return r;
  };
  auto withError = [](std::string e) {
    HttpsResponse r;
    r.error = std::move(e);
    return r;
  };
  // A transport error fails the check even when a complete, valid body came with it.
  HttpsResponse errorWithBody = body(kValid);
  errorWithBody.error = "The request timed out.";
  // A valid body still fails when the final URL after redirects is plain http.
  HttpsResponse redirectedToHttp = body(kValid);
  redirectedToHttp.finalURL = "http://updates.example.org/cuewright/api/version.json";
  // The notes alone are kMaxVersionDocumentBytes long, so the surrounding JSON puts the body over
  // the cap.
  std::string oversized =
      R"({"version":"9.0","url":"u","notes":")" + std::string(kMaxVersionDocumentBytes, 'x') + "\"}";
  const Case cases[] = {
      {"HTML", body("<html><body>Hello</body></html>")},
      {"top-level array", body(R"([{"version":"9.0","url":"u"}])")},
      {"top-level string", body(R"("9.0")")},
      {"empty body", body("")},
      {"no body", HttpsResponse{}},
      {"missing url", body(R"({"version":"9.0"})")},
      {"missing version", body(R"({"url":"u"})")},
      {"numeric version", body(R"({"version":9.0,"url":"u"})")},
      {"null url", body(R"({"version":"9.0","url":null})")},
      {"truncated JSON", body(R"({"version":"9.0","url":"u")")},
      {"trailing garbage", body(std::string(kValid) + " x")},
      {"invalid UTF-8", body("{\"version\":\"9.0\",\"url\":\"\xff\"}")},
      {"transport error", withError("A server with the specified hostname could not be found.")},
      {"untrusted certificate", withError("The certificate for this server is invalid.")},
      {"time-out with a partial body", errorWithBody},
      {"redirected to http", redirectedToHttp},
      {"larger than 64 KiB", body(oversized)},
      {"404 with an error page", body("Not Found", 404)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prefs = Preferences::inMemory();
    // The clock is reset for each case because every case moves it forward 120 s below.
    wall.time = WallTime(seconds(1700000000));
    auto checker = make();
    // A successful first check sets the results that the failing check must keep.
    checkWith(*checker, R"({"version":"1.3.5","url":"https://a","notes":"n"})");
    ASSERT_FALSE(checker->lastCheckFailed()());
    // With the clock 120 s later, the kept date reads "2m ago". A failure that stored a new date
    // would read "Just now" instead.
    wall.time += seconds(120);
    UpdateFieldLog log(*checker);
    checker->checkForUpdates();
    ASSERT_TRUE(https.respond(c.response));
    main.runUntilIdle();
    // A failure publishes only isChecking and lastCheckFailed, once at the start and once for the
    // outcome. No result field and no lastChecked is published again.
    EXPECT_EQ(log.names, (std::vector<std::string>{"isChecking", "lastCheckFailed", "isChecking", "lastCheckFailed"}));
    EXPECT_FALSE(checker->isChecking()());
    EXPECT_TRUE(checker->lastCheckFailed()());
    EXPECT_EQ(checker->latestVersion()(), "1.3.5");
    EXPECT_EQ(checker->updateURL()(), "https://a");
    EXPECT_EQ(checker->updateNotes()(), "n");
    // The kept "1.3.5" is still newer than the running "1.3.0".
    EXPECT_TRUE(checker->updateAvailable()());
    EXPECT_EQ(checker->lastChecked()(), WallTime(seconds(1700000000)));
    EXPECT_EQ(storedLastChecked(), 1700000000.0);
    EXPECT_EQ(checker->lastCheckedText(), "2m ago");
  }
}

TEST_F(Updates, ABodyOfExactly64KiBIsStillRead) {
  std::string prefix = R"({"version":"1.4","url":"u","notes":")";
  // The prefix, the filler and the closing quote and brace (2 bytes) add up to exactly
  // kMaxVersionDocumentBytes, so the cap includes its own size.
  std::string body = prefix + std::string(kMaxVersionDocumentBytes - prefix.size() - 2, 'x') + "\"}";
  ASSERT_EQ(body.size(), kMaxVersionDocumentBytes);
  auto c = make();
  checkWith(*c, body);
  EXPECT_FALSE(c->lastCheckFailed()());
}

TEST_F(Updates, DeepNestingFailsWithoutHarm) {
  auto c = make();
  // A top-level array fails whatever its depth, and the check leaves the checker usable.
  checkWith(*c, std::string(60000, '[') + std::string(60000, ']'));
  EXPECT_TRUE(c->lastCheckFailed()());
  // 30000 levels nested inside an ignored member still succeed, so that depth alone does not fail
  // a check.
  checkWith(*c, "{\"a\":" + std::string(30000, '[') + std::string(30000, ']') + R"(,"version":"1.4","url":"u"})");
  EXPECT_FALSE(c->lastCheckFailed()());
}

TEST_F(Updates, AFailedCheckIsNeverShownAsUpToDate) {
  auto c = make("updates.example.org", "1.4.2");
  checkWith(*c, kValid);
  // The running version equals the answer, so the line reads up to date.
  EXPECT_EQ(updateStatusLine(*c), UpdateStatusLine::upToDate);
  c->checkForUpdates();
  EXPECT_EQ(updateStatusLine(*c), UpdateStatusLine::none) << "while checking";
  // The return value is not checked here; the status line below shows that the answer was taken as
  // a failure.
  https.respond(HttpsResponse{"offline", std::nullopt, 0, ""});
  main.runUntilIdle();
  ASSERT_TRUE(c->lastChecked()()) << "the earlier success is remembered";
  // The earlier success is still stored, yet the line shows a failure and never goes back to up to
  // date.
  EXPECT_EQ(updateStatusLine(*c), UpdateStatusLine::checkFailed);
}

TEST_F(Updates, ASecondCheckWhileOneRunsDoesNothing) {
  auto c = make();
  c->checkForUpdates();
  // The log is attached after the first call, so it would show only what the second call
  // publishes.
  UpdateFieldLog log(*c);
  c->checkForUpdates();
  EXPECT_TRUE(log.names.empty());
  EXPECT_EQ(https.requests().size(), 1u);
  ASSERT_TRUE(https.respondBody(kValid));
  main.runUntilIdle();
  c->checkForUpdates();  // the outcome is applied: a new check may start
  EXPECT_EQ(https.requests().size(), 2u);
}

TEST_F(Updates, AnInvalidHostFailsLaterWithoutARequest) {
  // Covers an empty host, a blank inside, a path, user info, port 0, a port above 65535, an empty
  // port, a leading hyphen, an unclosed bracket and a query.
  for (const char* host : {"", "exa mple.org", "example.org/evil", "user@example.org", "example.org:0",
                           "example.org:99999", "example.org:", "-x.org", "[::1", "example.org?q"}) {
    SCOPED_TRACE(host);
    auto c = make(host);
    c->checkForUpdates();
    // An invalid host still goes through the normal states: isChecking turns true now, and the
    // failure comes when the queue is drained.
    EXPECT_TRUE(c->isChecking()());
    EXPECT_FALSE(c->lastCheckFailed()()) << "the failure step runs on the main queue";
    main.runUntilIdle();
    EXPECT_FALSE(c->isChecking()());
    EXPECT_TRUE(c->lastCheckFailed()());
    EXPECT_EQ(c->downloadPageURL(), std::nullopt);
  }
  // Checked once after the loop: no host in the list produced a request.
  EXPECT_TRUE(https.requests().empty());
}

TEST_F(Updates, ValidHosts) {
  const std::pair<const char*, const char*> cases[] = {
      {"cuewright.app", "https://cuewright.app/cuewright/api/version.json"},
      {"127.0.0.1:8443", "https://127.0.0.1:8443/cuewright/api/version.json"},
      {"[::1]:443", "https://[::1]:443/cuewright/api/version.json"},
      {"localhost", "https://localhost/cuewright/api/version.json"},
  };
  // Accepted forms include a name, IPv4 with a port, bracketed IPv6 with a port, and localhost.
  for (const auto& [host, url] : cases) EXPECT_EQ(UpdateChecker::versionDocumentURL(host), url) << host;
  EXPECT_EQ(UpdateChecker::downloadPageURL("cuewright.app"),
            "https://cuewright.app/cuewright/api/download.php?source=update");
}

TEST_F(Updates, AnAnswerFromTheClientThreadIsAppliedOnMain) {
  auto c = make();
  c->checkForUpdates();
  // join makes sure the callback has finished on the other thread before the checks, so the
  // unchanged state is not a matter of timing.
  std::thread([&] { https.respondBody(kValid); }).join();
  EXPECT_TRUE(c->isChecking()());
  EXPECT_EQ(c->latestVersion()(), std::nullopt);
  main.runUntilIdle();
  EXPECT_EQ(c->latestVersion()(), "1.4.2");
}

TEST_F(Updates, AnAnswerAfterTheCheckerIsGoneDoesNothing) {
  {
    auto c = make();
    c->checkForUpdates();
  }
  // The fake still holds the callback and runs it after the checker is gone. The outcome must then
  // be dropped, and the store stays untouched.
  ASSERT_TRUE(https.respondBody(kValid));
  main.runUntilIdle();
  EXPECT_FALSE(storedLastChecked());
}

TEST_F(Updates, TwoChecksThatBothFindAnUpdatePublishTrueTwice) {
  auto c = make();
  std::vector<bool> seen;
  // updateAvailable publishes on each success, even when its value does not change.
  auto token = c->updateAvailable().changes().sink([&](bool v) { seen.push_back(v); });
  checkWith(*c, kValid);
  checkWith(*c, kValid);
  EXPECT_EQ(seen, (std::vector<bool>{true, true})) << "the shell's alert decides to show once";
}

TEST(UpdateLastChecked, Text) {
  const WallTime now(seconds(1800000000));
  // Under 60 s reads "Just now", then whole minutes below 3600, hours below 86400, and days
  // beyond; 200000 s is 2 days, since 2 × 86400 = 172800. Negative ages, meaning future times,
  // read "Just now".
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "Just now"},      {59, "Just now"},     {60, "1m ago"},     {300, "5m ago"},
      {3599, "59m ago"},    {3600, "1h ago"},     {86399, "23h ago"}, {86400, "1d ago"},
      {200000, "2d ago"},   {-5, "Just now"},     {-100000, "Just now"},
  };
  for (const auto& [ago, text] : cases)
    EXPECT_EQ(UpdateChecker::lastCheckedText(now - seconds(ago), now), text) << ago;
  EXPECT_EQ(UpdateChecker::lastCheckedText(std::nullopt, now), "Never");
  // Fractions are cut towards zero.
  EXPECT_EQ(UpdateChecker::lastCheckedText(now - std::chrono::milliseconds(59999), now), "Just now");
  // 60.5 s is cut down to 1 minute.
  EXPECT_EQ(UpdateChecker::lastCheckedText(now - std::chrono::milliseconds(60500), now), "1m ago");
}

TEST(UpdateStatusLineChoice, Table) {
  struct Case {
    bool checking, available, latest, lastChecked, failed;
    UpdateStatusLine line;
  };
  using L = UpdateStatusLine;
  // An available update with a version text wins, even during a check or after a failure. Without
  // one, a running check shows nothing, a failure shows checkFailed, and up to date appears only
  // with a version, a date, no check and no failure.
  const Case cases[] = {
      {false, false, false, false, false, L::none},             // never checked
      {true, false, false, false, false, L::none},              // first check running
      {false, false, true, true, false, L::upToDate},
      {true, false, true, true, false, L::none},                // re-checking
      {false, true, true, true, false, L::updateAvailable},
      {true, true, true, true, false, L::updateAvailable},      // an update stays visible
      {false, true, true, true, true, L::updateAvailable},      // still true after a failure
      {false, false, true, true, true, L::checkFailed},         // never "up to date" after a failure
      {false, false, false, false, true, L::checkFailed},
      {false, true, false, true, false, L::none},               // available without a version text
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // The case index is printed because the rows carry no names.
    EXPECT_EQ(updateStatusLine(c.checking, c.available, c.latest, c.lastChecked, c.failed), c.line) << "case " << i;
  }
}

}  // namespace
}  // namespace cw::test
