#include "platform/ui/ResolvedFont.h"

#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <cmath>
#include <string>

#include "platform/foundation/MonospacedFamily.h"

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
  // Qt's fixed font is fontconfig's first offer for "monospace", which may have glyphs of
  // two widths; picked once, as the font configuration is the run's.
  static const QString family = QString::fromStdString(fontconfigMonospacedFamily());
  QFont font = family.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont(family);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return sized(font, points, weight);
}

ResolvedFont namedFontAt(std::string_view name, double points, QFont::Weight weight, const FontLookup& lookup) {
  std::string exactName(name);
  QFont font;
  // A full or PostScript name (the font menu stores these) is drawn as its own face; Qt
  // knows fonts by family and style only.
  const auto face = lookup.face(exactName);
  font.setFamilies(QStringList{QString::fromStdString(face ? face->family : exactName)});
  font = sized(font, points, weight);
  if (face && !face->style.empty()) font.setStyleName(QString::fromStdString(face->style));
  return {font, face.has_value() || lookup.canCreateFont(exactName)};
}

}  // namespace cw
