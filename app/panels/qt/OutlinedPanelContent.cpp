/*
 * Wraps a content widget with a transparent overlay that strokes a border path above it. The owner
 * stores the path and colour; setBorder schedules an overlay repaint, and the overlay reads both
 * back from the owner when it paints. resizeEvent keeps content and overlay filling the widget,
 * with the overlay on top.
 */
#include "app/panels/qt/OutlinedPanelContent.h"

#include <QPainter>
#include <QPen>

namespace cw {
namespace {

class BorderOverlay final : public QWidget {
 public:
  explicit BorderOverlay(const OutlinedPanelContent& owner, QWidget* parent) : QWidget(parent), owner_(owner) {
    // Mouse events pass through the overlay to the content beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // An empty path, the state before any setBorder, draws nothing.
    if (owner_.borderPath().isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(owner_.borderColor(), OutlinedPanelContent::kBorderLineWidth));
    p.drawPath(owner_.borderPath());
  }

 private:
  const OutlinedPanelContent& owner_;
};

}  // namespace

OutlinedPanelContent::OutlinedPanelContent(QWidget* content, QWidget* parent)
    : QWidget(parent), content_(content), overlay_(new BorderOverlay(*this, this)) {
  setAttribute(Qt::WA_NoSystemBackground);
  content_->setParent(this);
  content_->setGeometry(rect());
  content_->show();
  overlay_->setGeometry(rect());
  // The overlay was created before the content was reparented here, so this raise is what puts it
  // above the content.
  overlay_->raise();
}

OutlinedPanelContent::~OutlinedPanelContent() = default;

void OutlinedPanelContent::setBorder(const QPainterPath& outline, const QColor& color) {
  borderPath_ = outline;
  borderColor_ = color;
  overlay_->update();
}

void OutlinedPanelContent::resizeEvent(QResizeEvent* event) {
  content_->setGeometry(rect());
  overlay_->setGeometry(rect());
  // Raised again on every resize to keep the overlay last in stacking order.
  overlay_->raise();
  QWidget::resizeEvent(event);
}

}  // namespace cw
