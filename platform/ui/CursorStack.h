// CursorStack: the application's pushed cursors. Each push returns a token; popping a token
// removes that entry wherever it sits, so a view that hides or goes away pops its own cursor
// and never one another view pushed. The top entry shows over every window of the
// application (Qt's override cursor); an empty stack shows each widget's own cursor again.
//
//   CursorStack::Token t = CursorStack::application().push(Qt::PointingHandCursor);
//   ...
//   CursorStack::application().pop(t);   // a second pop of t does nothing
//
// Main thread only; never blocks. Needs the QGuiApplication.
#pragma once

#include <Qt>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace cw {

class CursorStack {
 public:
  using Token = std::uint64_t;
  static constexpr Token kNoToken = 0;

  // The stack behind the application's override cursor.
  static CursorStack& application();

  CursorStack() = default;
  CursorStack(const CursorStack&) = delete;
  CursorStack& operator=(const CursorStack&) = delete;

  [[nodiscard]] Token push(Qt::CursorShape shape);
  // Unknown tokens, kNoToken and tokens already popped: nothing.
  void pop(Token token);

  [[nodiscard]] std::size_t depth() const { return entries_.size(); }
  [[nodiscard]] std::optional<Qt::CursorShape> top() const;

 private:
  void apply();

  std::vector<std::pair<Token, Qt::CursorShape>> entries_;
  Token next_ = 1;
  bool overrideSet_ = false;  // we hold one level of Qt's override stack
};

}  // namespace cw
