// StatusDot: a filled circle 8 by 8 points in a status colour.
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
  explicit StatusDot(QColor color, QWidget* parent = nullptr);
  [[nodiscard]] const QColor& color() const { return color_; }
  void setColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace cw
