#include "platform/ui/ResolvedFont.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <cmath>
#include <string>

namespace cw {
namespace {
QFont sized(QFont font, double points, QFont::Weight weight) {
  font.setPixelSize(fontPixelSize(points));
  font.setWeight(weight);
  return font;
}
}  // namespace

int fontPixelSize(double points) {
  if (!(points >= kMinFontPixelSize)) return kMinFontPixelSize;
  if (points >= kMaxFontPixelSize) return kMaxFontPixelSize;
  return static_cast<int>(std::lround(points));
}

QFont systemFontAt(double points, QFont::Weight weight) {
  return sized(QFontDatabase::systemFont(QFontDatabase::GeneralFont), points, weight);
}

QFont monospacedFontAt(double points, QFont::Weight weight) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setStyleHint(QFont::Monospace);
  return sized(font, points, weight);
}

ResolvedFont namedFontAt(std::string_view name, double points, QFont::Weight weight, const FontLookup& lookup) {
  std::string exactName(name);
  QFont font;
  font.setFamilies(QStringList{QString::fromStdString(exactName)});
  return {sized(font, points, weight), lookup.canCreateFont(exactName)};
}

}  // namespace cw
