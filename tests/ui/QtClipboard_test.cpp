/*
 * Checks that QtClipboard writes text to the system clipboard and reads back whatever is there,
 * including non-ASCII text, empty text and text set by other code.
 */
#include "platform/ui/QtClipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>

namespace cw {
namespace {

TEST(QtClipboard, PutsTextOnTheClipboardAndReadsItBack) {
  QtClipboard clipboard;
  for (const std::string text : {"http://192.168.1.20:9847/remote?key=AbC-_1", "Grüße — ✓", ""}) {
    clipboard.setText(text);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
    EXPECT_EQ(clipboard.text(), text);
  }
  QGuiApplication::clipboard()->setText("set elsewhere");
  EXPECT_EQ(clipboard.text(), "set elsewhere");
}

}  // namespace
}  // namespace cw
