// UpdateChecker: asks the web site for the newest version, compares it with the running one
// and publishes the outcome; owns the "check automatically" and "last checked" preferences.
//
// A check is one HTTPS GET of the version document; it never overlaps another, never retries
// and writes nothing to the log. A failure keeps the results of the last successful check and
// sets lastCheckFailed.
//
//   UpdateChecker updates(prefs, https, mainQueue, wallClock);
//   updates.checkForUpdates();     // returns at once; results arrive on the main queue
//   auto t = updates.updateAvailable().changes().sink([](bool newer) { ... });
//
// Main thread only; the response is parsed on the client's callback thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpsClient.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Observable.h"
#include "platform/foundation/Preferences.h"
#include "platform/foundation/Scheduler.h"

#ifndef CW_UPDATE_HOST
#error "CW_UPDATE_HOST is set by the build (the web site's host)"
#endif

namespace cw {

inline constexpr const char* kAutoCheckUpdatesKey = "cw.autoCheckUpdates";
inline constexpr const char* kLastCheckedForUpdateKey = "cw.lastCheckedForUpdate";
inline constexpr const char* kUpdateHost = CW_UPDATE_HOST;
inline constexpr const char* kVersionDocumentPath = "/cuewright/api/version.json";
inline constexpr const char* kDownloadPagePath = "/cuewright/api/download.php";
inline constexpr const char* kDownloadPageQuery = "source=update";
inline constexpr double kUpdateRequestTimeoutSeconds = 10;
inline constexpr std::size_t kMaxVersionDocumentBytes = 64 * 1024;

// The members of the version document that are read.
struct VersionDocument {
  std::string version;
  std::string url;
  std::optional<std::string> notes;  // none when missing or not a string
  friend bool operator==(const VersionDocument&, const VersionDocument&) = default;
};

class UpdateChecker final : public ObservableObject {
 public:
  // Reads the two preferences; starts no check. `host` (with an optional ":port") and
  // `appVersion` are the build's unless a test gives its own.
  UpdateChecker(Preferences& prefs, HttpsClient& client, Scheduler& mainQueue, const WallClock& wallClock,
                std::string host = kUpdateHost, std::string appVersion = currentAppVersion());
  ~UpdateChecker() override;

  [[nodiscard]] const Published<bool>& isChecking() const { return isChecking_; }
  [[nodiscard]] const Published<bool>& updateAvailable() const { return updateAvailable_; }
  [[nodiscard]] const Published<std::optional<std::string>>& latestVersion() const { return latestVersion_; }
  [[nodiscard]] const Published<std::optional<std::string>>& updateURL() const { return updateURL_; }
  [[nodiscard]] const Published<std::optional<std::string>>& updateNotes() const { return updateNotes_; }
  [[nodiscard]] const Published<std::optional<WallTime>>& lastChecked() const { return lastChecked_; }
  [[nodiscard]] const Published<bool>& lastCheckFailed() const { return lastCheckFailed_; }
  [[nodiscard]] const Published<bool>& autoCheck() const { return autoCheck_; }

  // Publishes, then stores "cw.autoCheckUpdates".
  void setAutoCheck(bool v);

  // Starts one check unless one is running.
  void checkForUpdates();

  // "Never", "Just now", "5m ago", "3h ago", "2d ago" from lastChecked and the wall clock now.
  [[nodiscard]] std::string lastCheckedText() const;
  // The download page on this checker's host, or none when the host forms no address.
  [[nodiscard]] std::optional<std::string> downloadPageURL() const { return downloadPageURL(host_); }

  // ---- Pure parts ----
  // The running version ("0" when the build names none).
  [[nodiscard]] static std::string currentAppVersion();
  // The numeric pieces of a dotted version; pieces that are not whole numbers are dropped.
  [[nodiscard]] static std::vector<std::int64_t> versionComponents(std::string_view text);
  // Compares the first three pieces (missing pieces count as 0).
  [[nodiscard]] static bool isVersion(std::string_view a, std::string_view newerThan);
  // A JSON object with string "version" and "url"; anything else gives none.
  [[nodiscard]] static std::optional<VersionDocument> parseVersionDocument(std::string_view body);
  [[nodiscard]] static std::string lastCheckedText(std::optional<WallTime> lastChecked, WallTime now);
  // "https://" + host + path when the host is a plain host name or address with an optional
  // port; none otherwise.
  [[nodiscard]] static std::optional<std::string> versionDocumentURL(std::string_view host);
  [[nodiscard]] static std::optional<std::string> downloadPageURL(std::string_view host);

  // What one response amounts to: the document and whether it is newer, or none (a failure).
  struct Outcome {
    VersionDocument document;
    bool updateAvailable = false;
  };
  [[nodiscard]] static std::optional<Outcome> evaluate(const HttpsResponse& response, std::string_view appVersion);

 private:
  void applyOutcome(const Outcome& outcome);
  void applyFailure();
  void postFailure();

  Preferences& prefs_;
  HttpsClient& client_;
  Scheduler& mainQueue_;
  const WallClock& wallClock_;
  std::string host_;
  std::string appVersion_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // weak handle for the completion

  Published<bool> isChecking_;
  Published<bool> updateAvailable_;
  Published<std::optional<std::string>> latestVersion_;
  Published<std::optional<std::string>> updateURL_;
  Published<std::optional<std::string>> updateNotes_;
  Published<std::optional<WallTime>> lastChecked_;
  Published<bool> lastCheckFailed_;
  Published<bool> autoCheck_;
};

}  // namespace cw
