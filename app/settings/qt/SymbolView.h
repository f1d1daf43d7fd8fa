// SymbolView: one of our symbols (platform/ui/SymbolIcons) in a square sized for a symbol font
// of `points`, filled in `tint`.
//
//   layout->addWidget(new SymbolView("folder", 13, textColor));
//
// Main thread only.
#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>
#include <string>
#include <string_view>

namespace cw {

class SymbolView final : public QWidget {
 public:
  SymbolView(std::string name, double points, QColor tint, QWidget* parent = nullptr);
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const QColor& tint() const { return tint_; }
  void setTint(const QColor& tint);
  void setName(std::string name);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string name_;
  QColor tint_;
};

// The symbol as an icon for a button, at ratios 1 and 2.
[[nodiscard]] QIcon symbolIcon(std::string_view name, double points, const QColor& tint);

}  // namespace cw
