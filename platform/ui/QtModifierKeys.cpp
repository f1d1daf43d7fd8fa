/*
 * Reports the Option key as Qt's Alt modifier from a fresh keyboard query.
 */
#include "platform/ui/QtModifierKeys.h"

#include <QGuiApplication>

namespace cw {

bool QtModifierKeys::isOptionKeyHeld() const {
  return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

}  // namespace cw
