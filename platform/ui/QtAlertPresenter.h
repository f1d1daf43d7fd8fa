// QtAlertPresenter: alerts as QMessageBox, every text shown as plain text (texts from outside,
// such as a version from the network, are never read as markup). The first button is the
// default (Return); the last of several answers Escape and closing the box.
//
//   QtAlertPresenter alerts;
//   auto answer = alerts.runModal(alert);
//
// Tests install a responder: it receives the finished box instead of the modal loop and returns
// the index to answer with.
#pragma once

#include <functional>

#include "platform/ui/AlertPresenter.h"

class QMessageBox;

namespace cw {

class QtAlertPresenter final : public AlertPresenter {
 public:
  using Responder = std::function<std::optional<std::size_t>(QMessageBox&)>;

  // Main thread; `responder` empty: the real modal loop.
  explicit QtAlertPresenter(Responder responder = {});

  // Main thread; blocks in the box's modal loop (not with a responder).
  std::optional<std::size_t> runModal(const Alert& alert) override;

 private:
  Responder responder_;
};

}  // namespace cw
