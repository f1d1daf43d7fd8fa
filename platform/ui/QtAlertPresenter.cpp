/*
 * Builds a QMessageBox from an Alert, with plain-text labels and one button per title, then hands
 * it to the responder or runs it modally and returns the clicked button's index.
 */
#include "platform/ui/QtAlertPresenter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace cw {
namespace {
QMessageBox::Icon iconFor(AlertStyle style) {
  switch (style) {
    case AlertStyle::informational: return QMessageBox::Information;
    case AlertStyle::warning: return QMessageBox::Warning;
    case AlertStyle::critical: return QMessageBox::Critical;
  }
  return QMessageBox::Information;
}
}  // namespace

QtAlertPresenter::QtAlertPresenter(Responder responder) : responder_(std::move(responder)) {}

std::optional<std::size_t> QtAlertPresenter::runModal(const Alert& alert) {
  QMessageBox box;
  box.setIcon(iconFor(alert.style));
  box.setTextFormat(Qt::PlainText);
  box.setText(QString::fromStdString(alert.messageText));
  if (!alert.informativeText.empty()) box.setInformativeText(QString::fromStdString(alert.informativeText));
  // The informative label does not follow setTextFormat in every Qt version.
  for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);

  std::vector<std::string> titles = alert.buttons;
  // An alert with no buttons still gets one, so buttons.front() and back() below always exist.
  if (titles.empty()) titles.push_back("OK");
  std::vector<QPushButton*> buttons;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    // Roles by position: with titles A, B, C, A is AcceptRole, B ActionRole and C RejectRole; a
    // single title is AcceptRole and also the escape button.
    auto role = i == 0 ? QMessageBox::AcceptRole
                       : (i + 1 == titles.size() ? QMessageBox::RejectRole : QMessageBox::ActionRole);
    buttons.push_back(box.addButton(QString::fromStdString(titles[i]), role));
  }
  box.setDefaultButton(buttons.front());
  box.setEscapeButton(buttons.back());

  if (responder_) return responder_(box);
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i] == clicked) return i;
  // A clicked button that is none of these gives nullopt.
  return std::nullopt;
}

}  // namespace cw
