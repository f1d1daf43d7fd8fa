// What the remote tab shows for each server status, the line under it and the count texts.
#include "app/settings/RemoteTabLook.h"

#include <gtest/gtest.h>

namespace cw::test {
namespace {

// Each server status maps to exactly one look and one button action, and the error row shows that
// the error's own message becomes the status text. Each look is compared whole through its
// equality, so every field counts. In this table only the starting and verifying rows set the
// first flag true and the second false; every other row has them the other way round. The status
// text is streamed with each failure so the failing row can be named.
TEST(RemoteTabLook, StatusTable) {
  struct Case {
    ServerStatus status;
    RemoteStatusLook look;
    RemoteButtonAction action;
  };
  const Case cases[] = {
      {ServerStatus::stopped(), {StatusDotColor::grey, "Stopped", "Start", false, true}, RemoteButtonAction::start},
      {ServerStatus::starting(), {StatusDotColor::orange, "Starting\u2026", "Stop", true, false}, RemoteButtonAction::stop},
      {ServerStatus::verifying(), {StatusDotColor::orange, "Verifying\u2026", "Stop", true, false}, RemoteButtonAction::stop},
      {ServerStatus::ready(), {StatusDotColor::green, "Ready", "Stop", false, true}, RemoteButtonAction::stop},
      {ServerStatus::error("Self-test timed out \u2014 check firewall"),
       {StatusDotColor::red, "Self-test timed out \u2014 check firewall", "Start", false, true},
       RemoteButtonAction::start},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(remoteStatusLook(c.status), c.look) << c.look.text;
    EXPECT_EQ(remoteButtonAction(c.status), c.action) << c.look.text;
  }
}

// remoteSecondLine and showsPairing take the status plus whether an address is known, while the
// device row and the firewall help depend on the status alone. Only ready with an address shows
// pairing; ready without one still shows the device row but no second line. The start hint appears
// only for stopped, and the firewall help only for an error.
TEST(RemoteTabLook, SecondLineAndBlocks) {
  struct Case {
    ServerStatus status;
    bool hasURL;
    RemoteSecondLine line;
    bool deviceRow, help, pairing;
  };
  const ServerStatus error = ServerStatus::error("Port 9847 in use");
  const Case cases[] = {
      {ServerStatus::stopped(), false, RemoteSecondLine::startHint, false, false, false},
      {ServerStatus::starting(), false, RemoteSecondLine::none, false, false, false},
      {ServerStatus::verifying(), true, RemoteSecondLine::url, false, false, false},
      {ServerStatus::ready(), true, RemoteSecondLine::url, true, false, true},
      {ServerStatus::ready(), false, RemoteSecondLine::none, true, false, false},
      // A failed self-test keeps the address; a failed bind has none, and never the hint.
      {error, true, RemoteSecondLine::url, false, true, false},
      {error, false, RemoteSecondLine::none, false, true, false},
  };
  for (const Case& c : cases) {
    // The failure label is the status kind cast to int plus a marker for rows that had an address,
    // so the two ready rows and the two error rows can be told apart.
    const std::string what = std::to_string(static_cast<int>(c.status.kind)) + (c.hasURL ? " with URL" : "");
    EXPECT_EQ(remoteSecondLine(c.status, c.hasURL), c.line) << what;
    EXPECT_EQ(showsDeviceRow(c.status), c.deviceRow) << what;
    EXPECT_EQ(showsFirewallHelp(c.status), c.help) << what;
    EXPECT_EQ(showsPairing(c.status, c.hasURL), c.pairing) << what;
  }
}

// Zero has its own wording and is the only count not shown as connected. One is singular, and
// every larger count in the table, up to 32, uses the plural form with the number in front.
TEST(RemoteTabLook, CountTexts) {
  struct Case {
    int count;
    const char* text;
    bool connected;
  };
  for (const Case& c : {Case{0, "No devices connected", false}, Case{1, "1 device connected", true},
                        Case{2, "2 devices connected", true}, Case{3, "3 devices connected", true},
                        Case{32, "32 devices connected", true}}) {
    EXPECT_EQ(connectedCountText(c.count), c.text);
    EXPECT_EQ(countShowsConnected(c.count), c.connected) << c.count;
  }
}

}  // namespace
}  // namespace cw::test
