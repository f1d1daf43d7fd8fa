// LabelDescription: a row's description line: plain text in 11 pt, tertiary, wrapped.
//
//   layout->addWidget(new LabelDescription("Pauses scrolling when you stop speaking."));
//
// Main thread only.
#pragma once

#include <QLabel>

namespace cw {

class LabelDescription final : public QLabel {
 public:
  explicit LabelDescription(const QString& text, QWidget* parent = nullptr);
};

}  // namespace cw
