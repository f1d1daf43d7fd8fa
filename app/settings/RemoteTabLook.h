// RemoteTabLook: what the remote tab shows for the server's published fields: the status
// line's dot, text and button, the line under it, the device row's count, and which blocks
// are there. The Qt tab only draws these.
//
//   const RemoteStatusLook look = remoteStatusLook(server.status()());
//   button->setText(QString::fromUtf8(look.buttonTitle)); button->setEnabled(look.buttonEnabled);
//
// Pure; any thread.
#pragma once

#include <string>

#include "app/remote/ServerStatus.h"

namespace cw {

inline constexpr const char* kRemoteTabTitle = "Remote";
inline constexpr const char* kRemoteTabSubtitle = "Control the teleprompter from any phone on the same Wi-Fi.";
inline constexpr const char* kRemoteServerSectionTitle = "Server";
inline constexpr const char* kRemoteStartHint = "Start the server to get a URL.";
inline constexpr const char* kRemoteFirewallHelp =
    "The server self-test failed. This usually means a firewall is blocking incoming connections.";
inline constexpr const char* kRemoteFirewallSteps =
    "Allow incoming TCP connections on port 9847 in your firewall settings (ufw, firewalld or your desktop's), "
    "or temporarily disable the firewall.";
inline constexpr const char* kPairSectionTitle = "Pair a Phone";
inline constexpr const char* kPairIntro = "Scan with your phone's camera, or open the URL in Safari.";
inline constexpr const char* kPairStep1 = "1. Connect your phone to the same Wi-Fi as this computer.";
inline constexpr const char* kPairStep2 = "2. Scan the QR code or open the URL in Safari.";
inline constexpr const char* kPairStep3 = "3. The remote loads instantly \u2014 no app needed.";
inline constexpr const char* kCopyURLTitle = "Copy URL";

enum class StatusDotColor { grey, orange, green, red };
enum class RemoteButtonAction { start, stop };

struct RemoteStatusLook {
  StatusDotColor dot = StatusDotColor::grey;
  std::string text;
  std::string buttonTitle;  // "Start" or "Stop"
  bool showsSpinner = false;
  bool buttonEnabled = true;

  friend bool operator==(const RemoteStatusLook&, const RemoteStatusLook&) = default;
};

[[nodiscard]] RemoteStatusLook remoteStatusLook(const ServerStatus& status);
// What the Start/Stop button does in this status.
[[nodiscard]] RemoteButtonAction remoteButtonAction(const ServerStatus& status);

enum class RemoteSecondLine {
  none,
  url,        // the server's URL, monospaced
  startHint,  // kRemoteStartHint
};
[[nodiscard]] RemoteSecondLine remoteSecondLine(const ServerStatus& status, bool hasURL);

// "No devices connected", "1 device connected", "3 devices connected".
[[nodiscard]] std::string connectedCountText(int count);
// The count in the primary style with the green dot beside it, else secondary and no dot.
[[nodiscard]] constexpr bool countShowsConnected(int count) { return count >= 1; }

// The divider and the device row.
[[nodiscard]] inline bool showsDeviceRow(const ServerStatus& s) { return s.kind == ServerStatus::Kind::ready; }
// The divider and the firewall help, for every error.
[[nodiscard]] inline bool showsFirewallHelp(const ServerStatus& s) { return s.kind == ServerStatus::Kind::error; }
// The "Pair a Phone" section with the QR code and "Copy URL".
[[nodiscard]] inline bool showsPairing(const ServerStatus& s, bool hasURL) {
  return s.kind == ServerStatus::Kind::ready && hasURL;
}

}  // namespace cw
