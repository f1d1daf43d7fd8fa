/*
 * Checks how QtAlertPresenter turns an alert into a QMessageBox and maps the user's choice back to
 * a button index. The first two tests pass a runner that inspects the built box and returns an
 * answer instead of showing it. The others run the real modal loop and press or close the box from
 * a zero-delay timer that fires once that loop is running.
 */
#include "platform/ui/QtAlertPresenter.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "tests/ui/detail/QtTestSupport.h"

namespace cw {
namespace {

// Matches a button by its visible text; returns null when no button matches.
QAbstractButton* buttonTitled(QMessageBox& box, const QString& title) {
  for (QAbstractButton* b : box.buttons())
    if (b->text() == title) return b;
  return nullptr;
}

TEST(QtAlertPresenter, BuildsThePlainTextBoxWithButtonsInOrder) {
  QString text, informative;
  std::vector<Qt::TextFormat> formats;
  QString defaultTitle, escapeTitle;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QtAlertPresenter alerts([&](QMessageBox& box) -> std::optional<std::size_t> {
    text = box.text();
    informative = box.informativeText();
    // Only labels with text are collected, so the two formats come from the message and the
    // informative text.
    for (QLabel* l : box.findChildren<QLabel*>())
      if (!l->text().isEmpty()) formats.push_back(l->textFormat());
    defaultTitle = box.defaultButton() ? box.defaultButton()->text() : QString();
    escapeTitle = box.escapeButton() ? box.escapeButton()->text() : QString();
    icon = box.icon();
    return 1;
  });
  auto answer = alerts.runModal({"cuewright <b>9.9</b> is Available", "<i>notes</i> & more",
                                 AlertStyle::informational, {"Download", "Dismiss"}});
  EXPECT_EQ(answer, 1u);
  EXPECT_EQ(text, "cuewright <b>9.9</b> is Available");
  EXPECT_EQ(informative, "<i>notes</i> & more");
  ASSERT_EQ(formats.size(), 2u);
  for (auto f : formats) EXPECT_EQ(f, Qt::PlainText) << "markup from outside is shown as typed";
  // The first button becomes the default and the last the escape button.
  EXPECT_EQ(defaultTitle, "Download");
  EXPECT_EQ(escapeTitle, "Dismiss");
  EXPECT_EQ(icon, QMessageBox::Information);
}

TEST(QtAlertPresenter, StylesMapToIconsAndNoButtonsMeanOk) {
  const std::pair<AlertStyle, QMessageBox::Icon> cases[] = {
      {AlertStyle::informational, QMessageBox::Information},
      {AlertStyle::warning, QMessageBox::Warning},
      {AlertStyle::critical, QMessageBox::Critical},
  };
  for (auto [style, expected] : cases) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList titles;
    QtAlertPresenter alerts([&](QMessageBox& box) -> std::optional<std::size_t> {
      icon = box.icon();
      for (QAbstractButton* b : box.buttons()) titles << b->text();
      return 0;
    });
    EXPECT_EQ(alerts.runModal({"Message", "", style, {}}), 0u);
    EXPECT_EQ(icon, expected);
    // With no buttons given, the box gets a single OK button, and its answer is index 0.
    EXPECT_EQ(titles, QStringList{"OK"});
  }
}

// The real modal loop, answered from inside it.
TEST(QtAlertPresenter, TheModalLoopAnswersWithTheIndexOfThePressedButton) {
  const std::pair<const char*, std::size_t> presses[] = {{"Download", 0}, {"Later", 1}, {"Dismiss", 2}};
  for (auto [title, index] : presses) {
    bool pressed = false;
    // This fires inside the modal loop. It waits for the box to become the active modal widget,
    // presses the titled button and records whether that title was found.
    QTimer::singleShot(0, [&, title = title] {
      test::spinUntil([] { return QApplication::activeModalWidget() != nullptr; });
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      if (QAbstractButton* b = buttonTitled(*box, title)) {
        b->click();
        pressed = true;
      }
    });
    QTimer guard;  // never leave the suite stuck in a modal loop
    guard.setSingleShot(true);
    // If a box is still open after ten seconds it is closed, which ends runModal so the test fails
    // instead of hanging.
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (auto* w = QApplication::activeModalWidget()) w->close();
    });
    guard.start(10000);
    QtAlertPresenter alerts;
    auto answer = alerts.runModal({"cuewright 2.0 is Available", "", AlertStyle::informational,
                                   {"Download", "Later", "Dismiss"}});
    EXPECT_TRUE(pressed) << title;
    EXPECT_EQ(answer, index) << title;
  }
}

TEST(QtAlertPresenter, ClosingTheBoxAnswersWithTheLastButton) {
  QTimer::singleShot(0, [] {
    test::spinUntil([] { return QApplication::activeModalWidget() != nullptr; });
    if (auto* w = QApplication::activeModalWidget()) w->close();
  });
  QtAlertPresenter alerts;
  // Closing the box without pressing a button answers like the escape button; with two buttons
  // that is index 1.
  EXPECT_EQ(alerts.runModal({"cuewright 2.0 is Available", "", AlertStyle::informational, {"Download", "Dismiss"}}),
            1u);
}

}  // namespace
}  // namespace cw
