// AlertPresenter: a modal alert with plain texts and buttons by title, answered with the index
// of the button pressed. Qt-free, so that the logic that raises alerts runs with a fake.
//
//   auto answer = alerts.runModal({"cuewright 2.1 is Available", "", AlertStyle::informational,
//                                  {"Download", "Dismiss"}});
//   if (answer == 0) workspace.openURL(downloadPage);
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cw {

enum class AlertStyle { informational, warning, critical };

struct Alert {
  std::string messageText;
  std::string informativeText;       // empty: none
  AlertStyle style = AlertStyle::informational;
  std::vector<std::string> buttons;  // first is the default; none: a single "OK"
};

class AlertPresenter {
 public:
  virtual ~AlertPresenter() = default;
  // Main thread; blocks in a modal loop until a button is pressed. The index of that button in
  // `alert.buttons` (0 for the implied "OK"); none only when the alert was closed without one.
  virtual std::optional<std::size_t> runModal(const Alert& alert) = 0;
};

}  // namespace cw
