// AlertRequestPresenter: a modal alert with plain-text message and buttons. Texts are never
// interpreted as rich text, since some come from outside (a version from the network).
//
//   auto pressed = alerts.runModal({"cuewright 2.0 is Available", "", {"Download", "Dismiss"}});
//   if (pressed == 0) open(downloadPage);
//
// Main thread; blocks in the alert until a button is pressed.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace cw {

struct AlertRequest {
  std::string message;
  std::string informativeText;
  std::vector<std::string> buttons;  // first is the default button
  friend bool operator==(const AlertRequest&, const AlertRequest&) = default;
};

class AlertRequestPresenter {
 public:
  virtual ~AlertRequestPresenter() = default;
  // The index of the pressed button; none when the alert ended otherwise.
  virtual std::optional<std::size_t> runModal(const AlertRequest& request) = 0;
};

}  // namespace cw
