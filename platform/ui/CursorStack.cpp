/*
 * Keeps pushed cursor shapes in push order, each tagged with a counting token, and after each push
 * or pop shows the last one through a single level of Qt's override cursor.
 */
#include "platform/ui/CursorStack.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>

namespace cw {

CursorStack& CursorStack::application() {
  static CursorStack stack;
  return stack;
}

CursorStack::Token CursorStack::push(Qt::CursorShape shape) {
  Token token = next_++;
  entries_.emplace_back(token, shape);
  apply();
  return token;
}

void CursorStack::pop(Token token) {
  if (token == kNoToken) return;
  auto it = std::find_if(entries_.begin(), entries_.end(), [token](const auto& e) { return e.first == token; });
  if (it == entries_.end()) return;
  entries_.erase(it);
  apply();
}

std::optional<Qt::CursorShape> CursorStack::top() const {
  if (entries_.empty()) return std::nullopt;
  return entries_.back().second;
}

void CursorStack::apply() {
  // Without a QGuiApplication the entries change but nothing is shown.
  if (!qGuiApp) return;
  if (entries_.empty()) {
    if (overrideSet_) QGuiApplication::restoreOverrideCursor();
    overrideSet_ = false;
    return;
  }
  QCursor cursor(entries_.back().second);
  // Changing the held level instead of setting another keeps this stack at one level of Qt's
  // override stack.
  if (overrideSet_) {
    QGuiApplication::changeOverrideCursor(cursor);
  } else {
    QGuiApplication::setOverrideCursor(cursor);
    overrideSet_ = true;
  }
}

}  // namespace cw
