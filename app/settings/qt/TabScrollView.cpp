/*
 * Sets up a scroll area that takes ownership of the given stack as its widget and resizes it to
 * the viewport's width, with horizontal scrolling off. Neither the viewport nor the stack fills
 * its background, so the window's background shows through.
 */
#include "app/settings/qt/TabScrollView.h"

namespace cw {

TabScrollView::TabScrollView(SettingsTabStack* stack, QWidget* parent) : QScrollArea(parent), stack_(stack) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setWidget(stack_);
  viewport()->setAutoFillBackground(false);
  stack_->setAutoFillBackground(false);
}

}  // namespace cw
