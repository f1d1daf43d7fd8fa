// StatusDot: a filled circle in a status colour, 8 points across unless told otherwise.
//
//   auto* dot = new StatusDot(settingsStatusColor(StatusDot::green));
//   dot->setColor(Qt::red);
//
// Main thread only.
#pragma once

#include <QColor>
#include <QWidget>

namespace cw {

inline constexpr int kStatusDotSide = 8;  // points

class StatusDot final : public QWidget {
 public:
  explicit StatusDot(QColor color, int diameter = kStatusDotSide, QWidget* parent = nullptr);
  [[nodiscard]] const QColor& color() const { return color_; }
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace cw
