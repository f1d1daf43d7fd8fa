// OutlinedPanelContent: a panel's content with a thin border drawn over it along an outline.
// The content fills this widget and follows its size; the border lies above the content and
// its children and lets every click through to them. The outline's clipping is the panel
// window's mask; being inside it, only the inner half of the stroke shows.
//
//   auto* frame = new OutlinedPanelContent(view);
//   frame->setBorder(toPainterPath(notchOutlinePath({0, 0, 500, 92}, 22, 14)), QColor(255, 255, 255, 56));
//   panel.setContent(frame);
//
// Main thread only.
#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

namespace cw {

class OutlinedPanelContent : public QWidget {
 public:
  static constexpr double kBorderLineWidth = 1;  // points

  // Takes ownership of `content`.
  explicit OutlinedPanelContent(QWidget* content, QWidget* parent = nullptr);
  ~OutlinedPanelContent() override;

  [[nodiscard]] QWidget* content() const { return content_; }

  // Replaces the border: one stroke of `outline` in `color`.
  void setBorder(const QPainterPath& outline, const QColor& color);
  [[nodiscard]] const QPainterPath& borderPath() const { return borderPath_; }
  [[nodiscard]] QColor borderColor() const { return borderColor_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* content_;
  QWidget* overlay_;
  QPainterPath borderPath_;
  QColor borderColor_;
};

}  // namespace cw
