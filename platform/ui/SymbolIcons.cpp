#include "platform/ui/SymbolIcons.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <map>

namespace cw {
namespace {

// Every symbol is drawn in a square of kUnit, y down, large enough that the path operations,
// which flatten curves, keep them smooth. Strokes of 12 read as semibold at the panels'
// 11-point symbol size.
constexpr double kUnit = 100;
constexpr double kStroke = 12;

QPainterPath stroked(const QPainterPath& centreLine, double width, Qt::PenCapStyle cap = Qt::FlatCap,
                     Qt::PenJoinStyle join = Qt::RoundJoin) {
  QPainterPathStroker stroker;
  stroker.setWidth(width);
  stroker.setCapStyle(cap);
  stroker.setJoinStyle(join);
  stroker.setCurveThreshold(0.05);
  return stroker.createStroke(centreLine).simplified();
}

// A filled polygon with its corners softened.
QPainterPath softPolygon(std::initializer_list<QPointF> points, double softness = 6) {
  QPolygonF polygon;
  for (const QPointF& point : points) polygon << point;
  QPainterPath p;
  p.addPolygon(polygon);
  p.closeSubpath();
  return p.united(stroked(p, softness, Qt::RoundCap, Qt::RoundJoin));
}

QPainterPath playFill() { return softPolygon({{24, 12}, {86, 50}, {24, 88}}); }

QPainterPath pauseFill() {
  QPainterPath p;
  p.addRoundedRect(QRectF(20, 12, 20, 76), 5, 5);
  p.addRoundedRect(QRectF(60, 12, 20, 76), 5, 5);
  return p;
}

QPainterPath forwardFill() {
  return softPolygon({{6, 22}, {50, 50}, {6, 78}}).united(softPolygon({{50, 22}, {94, 50}, {50, 78}}));
}

QPainterPath mirrored(const QPainterPath& p) { return QTransform(-1, 0, 0, 1, kUnit, 0).map(p); }

QPainterPath gearShape() {
  QPainterPath gear;
  gear.addEllipse(QPointF(50, 50), 34, 34);
  for (int i = 0; i < 8; ++i) {
    QPainterPath tooth;
    tooth.addRoundedRect(QRectF(-8.5, -49, 17, 30), 4, 4);
    QTransform t;
    t.translate(50, 50);
    t.rotate(45.0 * i);
    gear = gear.united(t.map(tooth));
  }
  QPainterPath hole;
  hole.addEllipse(QPointF(50, 50), 15, 15);
  return gear.subtracted(hole);
}

QPainterPath arrowCounterclockwise() {
  // An open circle, its gap at the upper left, the arrow head at its top pointing left.
  const QRectF circle(16, 20, 68, 68);
  QPainterPath arc;
  arc.arcMoveTo(circle, 90);
  arc.arcTo(circle, 90, -295);
  QPainterPath head = softPolygon({{30, 20}, {56, 4}, {56, 36}}, 4);
  return stroked(arc, kStroke, Qt::RoundCap).united(head);
}

QPainterPath micFill() {
  QPainterPath capsule;
  capsule.addRoundedRect(QRectF(35, 4, 30, 54), 15, 15);
  QPainterPath stand;
  const QRectF cup(20, 14, 60, 60);
  stand.arcMoveTo(cup, 180);
  stand.arcTo(cup, 180, 180);
  stand.moveTo(50, 74);
  stand.lineTo(50, 88);
  stand.moveTo(34, 92);
  stand.lineTo(66, 92);
  return capsule.united(stroked(stand, 9, Qt::RoundCap));
}

QPainterPath micSlashFill() {
  QPainterPath slash;
  slash.moveTo(14, 6);
  slash.lineTo(86, 94);
  QPainterPath gap = stroked(slash, 24, Qt::FlatCap);
  return micFill().subtracted(gap).united(stroked(slash, 9, Qt::RoundCap));
}

QPainterPath lightswitch(bool on) {
  QPainterPath plate;
  plate.addRoundedRect(QRectF(22, 6, 56, 88), 12, 12);
  QPainterPath rocker;
  rocker.addRoundedRect(QRectF(35, 17, 30, 66), 6, 6);
  QPainterPath pressed;
  pressed.addRect(on ? QRectF(35, 17, 30, 33) : QRectF(35, 50, 30, 33));
  return stroked(plate, 9).united(stroked(rocker, 7)).united(pressed.intersected(rocker));
}

QPainterPath xmark() {
  QPainterPath lines;
  lines.moveTo(20, 20);
  lines.lineTo(80, 80);
  lines.moveTo(80, 20);
  lines.lineTo(20, 80);
  return stroked(lines, 13, Qt::RoundCap);
}

// A screen: a rounded outline with a bar along its top edge.
QPainterPath menubarDockRectangle() {
  const QRectF screen(6, 16, 88, 68);
  QPainterPath outer;
  outer.addRoundedRect(screen, 12, 12);
  QPainterPath inner;
  inner.addRoundedRect(screen.adjusted(9, 9, -9, -9), 4, 4);
  QPainterPath bar;
  bar.addRect(QRectF(screen.left(), screen.top(), screen.width(), 24));
  return outer.subtracted(inner).united(bar.intersected(outer));
}

const std::map<std::string_view, QPainterPath>& unitPaths() {
  static const std::map<std::string_view, QPainterPath> paths = [] {
    std::map<std::string_view, QPainterPath> m;
    m.emplace("gearshape", gearShape());
    m.emplace("arrow.counterclockwise", arrowCounterclockwise());
    m.emplace("backward.fill", mirrored(forwardFill()));
    m.emplace("forward.fill", forwardFill());
    m.emplace("play.fill", playFill());
    m.emplace("pause.fill", pauseFill());
    m.emplace("mic.fill", micFill());
    m.emplace("mic.slash.fill", micSlashFill());
    m.emplace("lightswitch.on", lightswitch(true));
    m.emplace("lightswitch.off", lightswitch(false));
    m.emplace("xmark", xmark());
    m.emplace("menubar.dock.rectangle", menubarDockRectangle());
    return m;
  }();
  return paths;
}

}  // namespace

const std::vector<std::string_view>& symbolNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    for (const auto& entry : unitPaths()) v.push_back(entry.first);
    return v;
  }();
  return names;
}

bool hasSymbol(std::string_view name) { return unitPaths().count(name) > 0; }

QPainterPath symbolPath(std::string_view name, const QRectF& box) {
  auto it = unitPaths().find(name);
  if (it == unitPaths().end()) return {};
  const double side = std::min(box.width(), box.height());
  QTransform t;
  t.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  t.scale(side / kUnit, side / kUnit);
  return t.map(it->second);
}

bool paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color) {
  QPainterPath path = symbolPath(name, box);
  if (path.isEmpty()) return false;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, color);
  painter.restore();
  return true;
}

}  // namespace cw
