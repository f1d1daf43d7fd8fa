// wheelOnlyWithFocus: a menu or slider that a page scrolls past. The wheel changes it only
// after the user gave it the keyboard focus (a click or Tab); without focus the wheel goes on
// to the page around it, so scrolling through settings never changes one by the way.
//
//   auto* menu = new QComboBox;
//   wheelOnlyWithFocus(*menu);
//
// Main thread only.
#pragma once

class QWidget;

namespace cw {

// Takes the focus by click and Tab, never by the wheel; a control that never takes focus
// (Qt::NoFocus) keeps that policy and never reacts to the wheel.
void wheelOnlyWithFocus(QWidget& control);

}  // namespace cw
