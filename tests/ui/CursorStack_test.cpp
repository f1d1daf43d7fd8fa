/*
 * Tests CursorStack against the application's override cursor on a Qt application started in
 * SetUp. Each push returns a token; pop with that token removes only its own entry, and the top
 * entry, or none when the stack is empty, is the cursor QGuiApplication shows.
 */
#include "platform/ui/CursorStack.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {
namespace {

// The shape of the current application override cursor, or nullopt when none is set, so an empty
// stack can be checked as no override at all.
std::optional<Qt::CursorShape> shownOverride() {
  const QCursor* c = QGuiApplication::overrideCursor();
  if (!c) return std::nullopt;
  return c->shape();
}

class CursorStackTest : public ::testing::Test {
 protected:
  void SetUp() override { qtApp(); }
  CursorStack stack;
};

TEST_F(CursorStackTest, TheTopEntryIsTheApplicationsOverrideCursor) {
  ASSERT_FALSE(shownOverride());
  auto hand = stack.push(Qt::PointingHandCursor);
  EXPECT_EQ(shownOverride(), Qt::PointingHandCursor);
  auto resize = stack.push(Qt::SizeFDiagCursor);
  EXPECT_EQ(shownOverride(), Qt::SizeFDiagCursor);
  EXPECT_EQ(stack.depth(), 2u);
  stack.pop(resize);
  EXPECT_EQ(shownOverride(), Qt::PointingHandCursor);
  stack.pop(hand);
  EXPECT_EQ(stack.depth(), 0u);
  EXPECT_FALSE(shownOverride());
}

TEST_F(CursorStackTest, PoppingATokenRemovesOnlyItsOwnEntry) {
  auto first = stack.push(Qt::PointingHandCursor);
  auto second = stack.push(Qt::SizeBDiagCursor);
  stack.pop(first);  // out of order: the other view's cursor stays on top
  EXPECT_EQ(stack.top(), Qt::SizeBDiagCursor);
  EXPECT_EQ(shownOverride(), Qt::SizeBDiagCursor);
  stack.pop(first);  // again: nothing
  // The null token and a token never handed out both leave the stack as it was.
  stack.pop(CursorStack::kNoToken);
  stack.pop(12345);
  EXPECT_EQ(stack.depth(), 1u);
  stack.pop(second);
  EXPECT_FALSE(shownOverride());
}

}  // namespace
}  // namespace cw::test
