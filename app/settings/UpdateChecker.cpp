/*
 * Runs at most one update check at a time. checkForUpdates builds the document address from the
 * host and sends an HTTPS GET. On the client's thread, the static pure functions turn the response
 * into an Outcome, which is then posted to the main queue, where applyOutcome or applyFailure sets
 * the published fields and the stored last-checked date. Every posted closure holds the alive_
 * token weakly, so a completion that arrives after destruction does nothing. The pure helpers
 * validate the host, parse and compare dotted versions, read the JSON document and phrase the time
 * since the last check.
 */
#include "app/settings/UpdateChecker.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace cw {

namespace {

// system_clock counts nanoseconds in an int64: about +-292 years around 1970.
constexpr double kWallSecondsLimit = 9.2e9;

std::optional<WallTime> wallTimeFromSeconds(double seconds) {
  if (!std::isfinite(seconds)) return std::nullopt;
  // Clamping keeps the duration_cast from overflowing the nanosecond count, so a stored date of
  // 1e12 seconds becomes the limit instead.
  double s = std::clamp(seconds, -kWallSecondsLimit, kWallSecondsLimit);
  return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(s)));
}

double secondsSince1970(WallTime t) { return toSeconds(t.time_since_epoch()); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHostChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
}
bool isIPv6Char(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

// A host name, an IPv4 address or a bracketed IPv6 address, then an optional ":port".
bool isValidHost(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  // A leading '[' selects the IPv6 form: hex digits, ':' and '.' up to the first ']', as in
  // "[::1]:8443".
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    if (close == std::string_view::npos || close < 2) return false;
    for (char c : host.substr(1, close - 1))
      if (!isIPv6Char(c)) return false;
    std::string_view rest = host.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return false;
      port = rest.substr(1);
      if (port.empty()) return false;
    }
    name = {};
  } else {
    // Without brackets the first ':' splits off the port, so "example.org:443" gives name
    // "example.org" and port "443"; a second ':' ends up in the port and fails its digit test.
    auto colon = host.find(':');
    if (colon != std::string_view::npos) {
      name = host.substr(0, colon);
      port = host.substr(colon + 1);
      if (port.empty()) return false;
    }
    // Only letters, digits, '.' and '-' are allowed, and the name must not start with '.' or '-';
    // an empty name such as ":80" is refused.
    if (name.empty() || name.front() == '.' || name.front() == '-') return false;
    for (char c : name)
      if (!isHostChar(c)) return false;
  }
  if (!port.empty()) {
    // Allowing at most five digits keeps value well within int; "0" and "65536" then fail the
    // range test.
    if (port.size() > 5) return false;
    int value = 0;
    for (char c : port) {
      if (!isDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
  }
  return true;
}

// Optional "+" or "-", then decimal digits only, within int64.
std::optional<std::int64_t> wholeNumber(std::string_view piece) {
  bool negative = false;
  if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  if (piece.empty()) return std::nullopt;
  for (char c : piece)
    if (!isDigit(c)) return std::nullopt;
  // from_chars accepts no leading '+', so the sign is stripped, the digits are checked, and '-' is
  // put back only for a negative piece; a value beyond int64 gives result_out_of_range and so
  // none.
  std::string text = negative ? "-" + std::string(piece) : std::string(piece);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

UpdateChecker::UpdateChecker(Preferences& prefs, HttpsClient& client, Scheduler& mainQueue, const WallClock& wallClock,
                             std::string host, std::string appVersion)
    : prefs_(prefs),
      client_(client),
      mainQueue_(mainQueue),
      wallClock_(wallClock),
      host_(std::move(host)),
      appVersion_(std::move(appVersion)),
      isChecking_(*this, false),
      updateAvailable_(*this, false),
      latestVersion_(*this, std::nullopt),
      updateURL_(*this, std::nullopt),
      updateNotes_(*this, std::nullopt),
      lastChecked_(*this, std::nullopt),
      lastCheckFailed_(*this, false),
      autoCheck_(*this, prefs.boolValue(kAutoCheckUpdatesKey).value_or(true)) {
  // Only a stored Date counts; a missing or differently typed preference leaves lastChecked empty,
  // and a non-finite number of seconds gives none as well.
  if (auto stored = prefs_.object(kLastCheckedForUpdateKey))
    if (auto date = stored->as<PrefValue::Date>()) lastChecked_.assign(wallTimeFromSeconds(date->secondsSince1970));
}

UpdateChecker::~UpdateChecker() = default;

void UpdateChecker::setAutoCheck(bool v) {
  autoCheck_.assign(v);
  prefs_.setBool(kAutoCheckUpdatesKey, autoCheck_());
}

// ---------------------------------------------------------------- the check

void UpdateChecker::checkForUpdates() {
  // isChecking is the overlap guard; it stays true until applyOutcome or applyFailure runs on the
  // main queue.
  if (isChecking_()) return;
  isChecking_.assign(true);
  // Cleared at the start, so the status line does not keep showing the previous failure while the
  // new check runs.
  lastCheckFailed_.assign(false);

  std::optional<std::string> url = versionDocumentURL(host_);
  if (!url) {
    // An unusable host also reports through the main queue, so callers see the failure only after
    // checkForUpdates has returned, as with a network result.
    postFailure();
    return;
  }
  HttpsRequest request;
  request.url = *url;
  request.timeout = durationFromSeconds(kUpdateRequestTimeoutSeconds);
  request.maxBodyBytes = kMaxVersionDocumentBytes;

  // Closures hold only a weak handle and a Scheduler pointer, and appVersion is captured by copy,
  // so the client thread reads no member of the checker.
  std::weak_ptr<int> weak = alive_;
  Scheduler* main = &mainQueue_;
  // Runs on the client's thread: only pure work there; the checker is touched on main.
  client_.get(std::move(request), [this, weak, main, appVersion = appVersion_](HttpsResponse response) {
    // A checker already destroyed skips parsing; the lock taken on the main queue is what guards
    // applyOutcome and applyFailure.
    if (weak.expired()) return;
    std::optional<Outcome> outcome = evaluate(response, appVersion);
    main->post([this, weak, outcome = std::move(outcome)] {
      if (!weak.lock()) return;
      if (outcome)
        applyOutcome(*outcome);
      else
        applyFailure();
    });
  });
}

std::optional<UpdateChecker::Outcome> UpdateChecker::evaluate(const HttpsResponse& response,
                                                              std::string_view appVersion) {
  if (response.error || !response.body) return std::nullopt;
  // The client enforces both; checked again so that no client can slip past them.
  if (response.body->size() > kMaxVersionDocumentBytes) return std::nullopt;
  if (!response.finalURL.empty() && response.finalURL.rfind("https://", 0) != 0) return std::nullopt;
  std::optional<VersionDocument> document = parseVersionDocument(*response.body);
  if (!document) return std::nullopt;
  // True only when the document's version is strictly newer; an equal or older version still
  // yields an Outcome, with updateAvailable false.
  bool newer = isVersion(document->version, appVersion);
  return Outcome{std::move(*document), newer};
}

void UpdateChecker::applyOutcome(const Outcome& outcome) {
  latestVersion_.assign(outcome.document.version);
  updateURL_.assign(outcome.document.url);
  updateNotes_.assign(outcome.document.notes);
  updateAvailable_.assign(outcome.updateAvailable);
  WallTime now = wallClock_.now();
  lastChecked_.assign(now);
  prefs_.set(kLastCheckedForUpdateKey, PrefValue(PrefValue::Date{secondsSince1970(now)}));
  // isChecking is cleared last, so an observer reacting to it finds the new version, URL, notes
  // and date already published.
  isChecking_.assign(false);
}

// Earlier results stay as they are; only the two flags change, and no date is stored.
void UpdateChecker::applyFailure() {
  isChecking_.assign(false);
  lastCheckFailed_.assign(true);
}

void UpdateChecker::postFailure() {
  std::weak_ptr<int> weak = alive_;
  mainQueue_.post([this, weak] {
    if (weak.lock()) applyFailure();
  });
}

// ---------------------------------------------------------------- pure parts

std::string UpdateChecker::currentAppVersion() {
#ifdef CW_APP_VERSION
  return CW_APP_VERSION;
#else
  return "0";
#endif
}

// Splits at every '.' and keeps the pieces wholeNumber accepts: "1.12.3" gives {1, 12, 3},
// "2.0-beta.4" gives {2, 4} because "0-beta" is dropped, and "" gives {}.
std::vector<std::int64_t> UpdateChecker::versionComponents(std::string_view text) {
  std::vector<std::int64_t> out;
  while (true) {
    auto dot = text.find('.');
    std::string_view piece = text.substr(0, dot);
    if (!piece.empty())
      if (auto n = wholeNumber(piece)) out.push_back(*n);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return out;
}

bool UpdateChecker::isVersion(std::string_view a, std::string_view newerThan) {
  std::vector<std::int64_t> x = versionComponents(a);
  std::vector<std::int64_t> y = versionComponents(newerThan);
  // Missing pieces count as 0 and pieces past the third are ignored, so "1.2" equals "1.2.0" and
  // "1.10" is newer than "1.9".
  for (std::size_t i = 0; i < 3; ++i) {
    std::int64_t p = i < x.size() ? x[i] : 0;
    std::int64_t q = i < y.size() ? y[i] : 0;
    if (p != q) return p > q;
  }
  return false;
}

std::optional<VersionDocument> UpdateChecker::parseVersionDocument(std::string_view body) {
  // With exceptions off, malformed JSON yields a discarded value instead of throwing.
  nlohmann::json j = nlohmann::json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  auto version = j.find("version");
  auto url = j.find("url");
  if (version == j.end() || !version->is_string()) return std::nullopt;
  if (url == j.end() || !url->is_string()) return std::nullopt;
  VersionDocument doc{version->get<std::string>(), url->get<std::string>(), std::nullopt};
  auto notes = j.find("notes");
  if (notes != j.end() && notes->is_string()) doc.notes = notes->get<std::string>();
  return doc;
}

std::string UpdateChecker::lastCheckedText() const { return lastCheckedText(lastChecked_(), wallClock_.now()); }

std::string UpdateChecker::lastCheckedText(std::optional<WallTime> lastChecked, WallTime now) {
  if (!lastChecked) return "Never";
  // In doubles: the two times may lie centuries apart, beyond an int64 of nanoseconds.
  double s = std::trunc(secondsSince1970(now) - secondsSince1970(*lastChecked));
  if (s < 60) return "Just now";
  auto whole = static_cast<std::int64_t>(s);
  // Integer division floors each unit: 3599 s gives "59m ago" and 90000 s gives "1d ago".
  if (s < 3600) return std::to_string(whole / 60) + "m ago";
  if (s < 86400) return std::to_string(whole / 3600) + "h ago";
  return std::to_string(whole / 86400) + "d ago";
}

std::optional<std::string> UpdateChecker::versionDocumentURL(std::string_view host) {
  if (!isValidHost(host)) return std::nullopt;
  // The host is validated first, so it cannot bring '/', '?' or '@' into the address.
  return "https://" + std::string(host) + kVersionDocumentPath;
}

std::optional<std::string> UpdateChecker::downloadPageURL(std::string_view host) {
  if (!isValidHost(host)) return std::nullopt;
  return "https://" + std::string(host) + kDownloadPagePath + "?" + kDownloadPageQuery;
}

}  // namespace cw
