/*
 * Draws a fixed set of named symbols as filled vector outlines. Each symbol is built once, on
 * first use, in a 100-unit square. It is made from strokes turned into areas and combined by union
 * and subtraction, then stored in a name-ordered map. symbolPath scales a stored path into the
 * largest centred square of a box, and paintSymbol fills it antialiased in one colour. Unknown
 * names give an empty path, and paintSymbol returns false for them.
 */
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

// Turns a centre line into the area a pen of that width covers, so every symbol is one fillable
// path. simplified merges the stroke's overlapping pieces into a single outline before the later
// unions and subtractions.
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
  // The outline stroke reaches softness/2 beyond every edge, with round joins at the corners.
  // Softness 6 grows the shape by 3 units all round and rounds its points.
  return p.united(stroked(p, softness, Qt::RoundCap, Qt::RoundJoin));
}

QPainterPath playFill() { return softPolygon({{24, 12}, {86, 50}, {24, 88}}); }

QPainterPath pauseFill() {
  QPainterPath p;
  // Two 20-wide bars at x 20 and x 60 leave a 20-unit gap between them and span 20 to 80, centred
  // on 50.
  p.addRoundedRect(QRectF(20, 12, 20, 76), 5, 5);
  p.addRoundedRect(QRectF(60, 12, 20, 76), 5, 5);
  return p;
}

QPainterPath forwardFill() {
  // The first triangle's tip meets the second's base at x 50. Softening grows both by 3, so they
  // overlap and the union is one area.
  return softPolygon({{6, 22}, {50, 50}, {6, 78}}).united(softPolygon({{50, 22}, {94, 50}, {50, 78}}));
}

// Maps x to 100 - x: (6, 22) becomes (94, 22), so backward.fill is forward.fill turned to point
// left.
QPainterPath mirrored(const QPainterPath& p) { return QTransform(-1, 0, 0, 1, kUnit, 0).map(p); }

QPainterPath gearShape() {
  QPainterPath gear;
  gear.addEllipse(QPointF(50, 50), 34, 34);
  // Eight teeth, one every 45 degrees, each 17 wide and reaching from radius 19 to radius 49 about
  // the centre, so they overlap the 34-radius body.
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
  // The 15-radius hole leaves the body a solid band 19 units wide around it.
  return gear.subtracted(hole);
}

QPainterPath arrowCounterclockwise() {
  // An open circle, its gap at the upper left, the arrow head at its top pointing left.
  const QRectF circle(16, 20, 68, 68);
  QPainterPath arc;
  // The arc starts at the circle's top, (50, 20), and sweeps 295 degrees clockwise, leaving a
  // 65-degree gap. The head's tip at (30, 20) sits level with that start.
  arc.arcMoveTo(circle, 90);
  arc.arcTo(circle, 90, -295);
  QPainterPath head = softPolygon({{30, 20}, {56, 4}, {56, 36}}, 4);
  return stroked(arc, kStroke, Qt::RoundCap).united(head);
}

QPainterPath micFill() {
  QPainterPath capsule;
  // A radius of 15, half the 30-unit width, makes the capsule's ends half circles.
  capsule.addRoundedRect(QRectF(35, 4, 30, 54), 15, 15);
  QPainterPath stand;
  const QRectF cup(20, 14, 60, 60);
  // The lower half of a circle centred at (50, 44), running from its left point through its bottom
  // at y 74, where the stand's upright begins.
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
  // The 24-wide gap cut around the 9-wide slash leaves 7.5 units clear on each side of it.
  QPainterPath gap = stroked(slash, 24, Qt::FlatCap);
  return micFill().subtracted(gap).united(stroked(slash, 9, Qt::RoundCap));
}

QPainterPath lightswitch(bool on) {
  QPainterPath plate;
  plate.addRoundedRect(QRectF(22, 6, 56, 88), 12, 12);
  QPainterPath rocker;
  rocker.addRoundedRect(QRectF(35, 17, 30, 66), 6, 6);
  QPainterPath pressed;
  // The filled half (top when on, bottom when off) is clipped to the rocker, so it keeps the
  // rocker's rounded corners.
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
  // Clipping the 24-high bar to the outer shape gives it the outline's rounded top corners. Its
  // lower part merges with the 9-wide frame.
  bar.addRect(QRectF(screen.left(), screen.top(), screen.width(), 24));
  return outer.subtracted(inner).united(bar.intersected(outer));
}

QPainterPath roundedOutline(const QRectF& r, double radius, double width) {
  QPainterPath outer;
  outer.addRoundedRect(r, radius, radius);
  QPainterPath inner;
  const double inset = width;
  // The inner radius shrinks by the width so the band stays even. max keeps it from going
  // negative; radius 7 with width 7 gives square inner corners.
  inner.addRoundedRect(r.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset),
                       std::max(0.0, radius - inset));
  return outer.subtracted(inner);
}

QPainterPath ring(QPointF centre, double radius, double width) {
  QPainterPath outer;
  outer.addEllipse(centre, radius, radius);
  QPainterPath inner;
  // A band between radius - width and radius: ring(centre, 44, 8) covers 36 to 44.
  inner.addEllipse(centre, radius - width, radius - width);
  return outer.subtracted(inner);
}

// Two rounded outlines, the front one hiding what it covers of the back one.
QPainterPath overlappingOutlines(const QRectF& back, const QRectF& front, double radius, double width) {
  QPainterPath frontArea;
  frontArea.addRoundedRect(front, radius, radius);
  // Cutting the front's whole area from the back outline hides the part of the back that lies
  // behind the front.
  return roundedOutline(back, radius, width).subtracted(frontArea).united(roundedOutline(front, radius, width));
}

// Two overlapping window outlines.
QPainterPath rectangleOnRectangle() { return overlappingOutlines(QRectF(6, 14, 62, 48), QRectF(28, 36, 66, 50), 8, 9); }

// A page with a folded corner and three lines of text.
QPainterPath docText() {
  QPainterPath page;
  page.moveTo(18, 12);
  page.lineTo(60, 12);
  page.lineTo(82, 34);
  page.lineTo(82, 88);
  page.lineTo(18, 88);
  page.closeSubpath();
  QPainterPath p = stroked(page, 9, Qt::FlatCap, Qt::RoundJoin);
  QPainterPath lines;
  for (double y : {46.0, 60.0, 74.0}) {
    lines.moveTo(32, y);
    lines.lineTo(68, y);
  }
  QPainterPath fold;
  fold.moveTo(58, 12);
  fold.lineTo(58, 36);
  fold.lineTo(82, 36);
  return p.united(stroked(lines, 7, Qt::RoundCap)).united(stroked(fold, 7, Qt::FlatCap));
}

// A large and a small letter A.
QPainterPath textFormat() {
  QPainterPath big;
  big.moveTo(6, 84);
  big.lineTo(32, 16);
  big.lineTo(58, 84);
  big.moveTo(16, 60);
  big.lineTo(48, 60);
  QPainterPath small;
  small.moveTo(58, 84);
  small.lineTo(74, 42);
  small.lineTo(90, 84);
  small.moveTo(64, 70);
  small.lineTo(84, 70);
  return stroked(big, 10, Qt::RoundCap).united(stroked(small, 8, Qt::RoundCap));
}

QPainterPath playCircle() {
  return ring(QPointF(50, 50), 44, 8).united(softPolygon({{40, 30}, {70, 50}, {40, 70}}, 4));
}

// A phone with radio waves on both sides.
QPainterPath iphoneRadiowaves() {
  // Radius 7 with width 7 gives this outline square inner corners.
  QPainterPath phone = roundedOutline(QRectF(36, 12, 28, 76), 7, 7);
  QPainterPath waves;
  for (double r : {20.0, 32.0}) {
    // Each box is 24 units wider than it is high, so the arcs are flatter than circles; for r 20
    // the box is (18, 30, 64, 40). Each box gets two arcs of 60 degrees, one centred on its left
    // and one on its right.
    const QRectF box(50 - r - 12, 50 - r, 2 * (r + 12), 2 * r);
    waves.arcMoveTo(box, 150);
    waves.arcTo(box, 150, 60);
    waves.arcMoveTo(box, -30);
    waves.arcTo(box, -30, 60);
  }
  return phone.united(stroked(waves, 6, Qt::RoundCap));
}

QPainterPath videoFill() {
  QPainterPath body;
  body.addRoundedRect(QRectF(6, 26, 62, 48), 10, 10);
  return body.united(softPolygon({{68, 44}, {94, 28}, {94, 72}, {68, 56}}, 4));
}

QPainterPath videoCircle() {
  QPainterPath body;
  body.addRoundedRect(QRectF(26, 38, 32, 24), 5, 5);
  return ring(QPointF(50, 50), 44, 8).united(body).united(softPolygon({{58, 46}, {74, 38}, {74, 62}, {58, 54}}, 3));
}

QPainterPath keyboard() {
  QPainterPath p = roundedOutline(QRectF(4, 22, 92, 56), 9, 8);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 6; ++col) p.addRect(QRectF(16 + col * 12, 34 + row * 12, 7, 7));
  p.addRect(QRectF(28, 60, 44, 7));
  return p;
}

QPainterPath arrowDownCircle() {
  QPainterPath arrow;
  arrow.moveTo(50, 26);
  arrow.lineTo(50, 70);
  arrow.moveTo(32, 54);
  arrow.lineTo(50, 72);
  arrow.lineTo(68, 54);
  return ring(QPointF(50, 50), 44, 8).united(stroked(arrow, 9, Qt::RoundCap));
}

QPainterPath exclamationmarkCircle() {
  QPainterPath bar;
  bar.moveTo(50, 26);
  bar.lineTo(50, 56);
  QPainterPath dot;
  dot.addEllipse(QPointF(50, 72), 6, 6);
  return ring(QPointF(50, 50), 44, 9).united(stroked(bar, 11, Qt::RoundCap)).united(dot);
}

// A phone: a tall rounded outline with a short bar near its bottom edge.
QPainterPath iphone() {
  QPainterPath bar;
  bar.moveTo(44, 78);
  bar.lineTo(56, 78);
  return roundedOutline(QRectF(28, 6, 44, 88), 10, 8).united(stroked(bar, 6, Qt::RoundCap));
}

QPainterPath checkmarkLine() {
  QPainterPath tick;
  tick.moveTo(20, 52);
  tick.lineTo(42, 74);
  tick.lineTo(82, 28);
  return tick;
}

QPainterPath checkmark() { return stroked(checkmarkLine(), 16, Qt::RoundCap, Qt::RoundJoin); }

QPainterPath disc() {
  QPainterPath d;
  d.addEllipse(QPointF(50, 50), 44, 44);
  return d;
}

// A filled disc with the check cut out of it.
QPainterPath checkmarkCircleFill() { return disc().subtracted(stroked(checkmarkLine(), 10, Qt::RoundCap)); }

// A filled disc with a downward arrow cut out of it.
QPainterPath arrowDownCircleFill() {
  QPainterPath arrow;
  arrow.moveTo(50, 26);
  arrow.lineTo(50, 70);
  arrow.moveTo(32, 54);
  arrow.lineTo(50, 72);
  arrow.lineTo(68, 54);
  return disc().subtracted(stroked(arrow, 10, Qt::RoundCap, Qt::RoundJoin));
}

QPainterPath exclamationmarkTriangle() {
  QPainterPath triangle;
  triangle.moveTo(50, 10);
  triangle.lineTo(92, 86);
  triangle.lineTo(8, 86);
  triangle.closeSubpath();
  QPainterPath bar;
  bar.moveTo(50, 38);
  bar.lineTo(50, 60);
  QPainterPath dot;
  dot.addEllipse(QPointF(50, 73), 5, 5);
  return stroked(triangle, 8, Qt::FlatCap, Qt::RoundJoin).united(stroked(bar, 9, Qt::RoundCap)).united(dot);
}

// Two overlapping pages.
QPainterPath docOnDoc() { return overlappingOutlines(QRectF(12, 8, 54, 64), QRectF(34, 28, 54, 64), 9, 7); }

QPainterPath folder() {
  QPainterPath p;
  p.moveTo(8, 24);
  p.lineTo(38, 24);
  p.lineTo(46, 32);
  p.lineTo(92, 32);
  p.lineTo(92, 82);
  p.lineTo(8, 82);
  p.closeSubpath();
  QPainterPath tab;
  tab.moveTo(8, 42);
  tab.lineTo(92, 42);
  return stroked(p, 8, Qt::FlatCap, Qt::RoundJoin).united(stroked(tab, 6));
}

// A tray with an arrow coming down into it.
QPainterPath squareAndArrowDown() {
  QPainterPath tray;
  tray.moveTo(34, 40);
  tray.lineTo(16, 40);
  tray.lineTo(16, 90);
  tray.lineTo(84, 90);
  tray.lineTo(84, 40);
  // The tray's top is open between x 34 and x 66, the same width the arrow head spans.
  tray.lineTo(66, 40);
  QPainterPath arrow;
  arrow.moveTo(50, 8);
  arrow.lineTo(50, 64);
  arrow.moveTo(34, 48);
  arrow.lineTo(50, 64);
  arrow.lineTo(66, 48);
  return stroked(tray, 8, Qt::RoundCap, Qt::RoundJoin).united(stroked(arrow, 8, Qt::RoundCap));
}

QPainterPath circleOutline() { return ring(QPointF(50, 50), 44, 7); }

// Three words of a line with wide gaps between them, arrows pointing into the gaps.
QPainterPath textWordSpacing() {
  QPainterPath words;
  words.addRoundedRect(QRectF(4, 20, 22, 14), 4, 4);
  words.addRoundedRect(QRectF(39, 20, 22, 14), 4, 4);
  words.addRoundedRect(QRectF(74, 20, 22, 14), 4, 4);
  QPainterPath arrows;
  // Each arrow sits in the middle of a gap: the words end at 26 and 61 and start again at 39 and
  // 74.
  for (double x : {32.5, 67.5}) {
    arrows.moveTo(x, 48);
    arrows.lineTo(x, 82);
    arrows.moveTo(x - 10, 72);
    arrows.lineTo(x, 82);
    arrows.lineTo(x + 10, 72);
  }
  return words.united(stroked(arrows, 7, Qt::RoundCap, Qt::RoundJoin));
}

// A piano key seen from above: a tall rounded white key with a black key at its upper left.
QPainterPath pianoKey() {
  QPainterPath key = roundedOutline(QRectF(22, 6, 56, 88), 8, 8);
  QPainterPath black;
  // The black key shares the white key's top-left corner and covers its upper-left 26 by 52.
  black.addRoundedRect(QRectF(22, 6, 26, 52), 4, 4);
  return key.united(black);
}

// A warning triangle with the exclamation mark cut out.
QPainterPath exclamationmarkTriangleFill() {
  // Softening by 10 grows the triangle 5 units past its points, which still leaves it inside the
  // 100-unit square.
  QPainterPath triangle = softPolygon({{50, 8}, {94, 88}, {6, 88}}, 10);
  QPainterPath bar;
  bar.moveTo(50, 36);
  bar.lineTo(50, 62);
  QPainterPath dot;
  dot.addEllipse(QPointF(50, 76), 5.5, 5.5);
  return triangle.subtracted(stroked(bar, 10, Qt::RoundCap)).subtracted(dot);
}

QPainterPath chevronDown() {
  QPainterPath line;
  line.moveTo(18, 34);
  line.lineTo(50, 66);
  line.lineTo(82, 34);
  return stroked(line, 13, Qt::RoundCap, Qt::RoundJoin);
}

// Maps y to 100 - y: the chevron's (18, 34) becomes (18, 66), turning chevron.down into
// chevron.up.
QPainterPath flippedVertically(const QPainterPath& p) { return QTransform(1, 0, 0, -1, 0, kUnit).map(p); }

// A person in front of a dotted frame: the background a camera looks past.
QPainterPath personAndBackgroundDotted() {
  QPainterPath frame;
  frame.addRoundedRect(QRectF(6, 10, 88, 80), 14, 14);
  // With a pen 7 wide, the near-zero dashes become round dots 7 across once the caps are added,
  // with centres about 14.8 units apart.
  QPainterPathStroker dots;
  dots.setWidth(7);
  dots.setCapStyle(Qt::RoundCap);
  dots.setDashPattern({0.01, 2.1});  // in widths: round dots about two widths apart
  dots.setCurveThreshold(0.05);
  QPainterPath person;
  person.addEllipse(QPointF(50, 40), 13, 13);
  QPainterPath body;
  body.moveTo(26, 82);
  body.cubicTo(26, 56, 74, 56, 74, 82);
  body.closeSubpath();
  person = person.united(body);
  // A gap around the person keeps the dots off its outline.
  const QPainterPath clearance = person.united(stroked(person, 10, Qt::RoundCap, Qt::RoundJoin));
  // Dashing the frame's outline yields the dots. The clearance, 5 units wider than the person all
  // round, removes the dots nearest it before the person is added.
  return dots.createStroke(frame).simplified().subtracted(clearance).united(person);
}

// A webcam: a rounded body with its lens, on a short stand with a foot.
QPainterPath webCamera() {
  QPainterPath body;
  // A radius of 31, half the body's height, makes its ends fully round.
  body.addRoundedRect(QRectF(12, 8, 76, 62), 31, 31);
  QPainterPath stand;
  stand.moveTo(50, 70);
  stand.lineTo(50, 84);
  stand.moveTo(30, 90);
  stand.lineTo(70, 90);
  QPainterPath lens = ring(QPointF(50, 39), 15, 7);
  lens.addEllipse(QPointF(50, 39), 4, 4);
  return stroked(body, 8).united(lens).united(stroked(stand, 8, Qt::RoundCap));
}

const std::map<std::string_view, QPainterPath>& unitPaths() {
  // Built once on the first call. The string_view keys refer to string literals, which last for
  // the whole program.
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
    m.emplace("rectangle.on.rectangle", rectangleOnRectangle());
    m.emplace("doc.text", docText());
    m.emplace("textformat", textFormat());
    m.emplace("play.circle", playCircle());
    m.emplace("iphone.radiowaves.left.and.right", iphoneRadiowaves());
    m.emplace("video.fill", videoFill());
    m.emplace("video.circle", videoCircle());
    m.emplace("keyboard", keyboard());
    m.emplace("arrow.down.circle", arrowDownCircle());
    m.emplace("exclamationmark.circle", exclamationmarkCircle());
    m.emplace("folder", folder());
    m.emplace("iphone", iphone());
    m.emplace("checkmark", checkmark());
    m.emplace("checkmark.circle.fill", checkmarkCircleFill());
    m.emplace("arrow.down.circle.fill", arrowDownCircleFill());
    m.emplace("exclamationmark.triangle", exclamationmarkTriangle());
    m.emplace("doc.on.doc", docOnDoc());
    m.emplace("square.and.arrow.down", squareAndArrowDown());
    m.emplace("circle", circleOutline());
    m.emplace("text.word.spacing", textWordSpacing());
    m.emplace("pianokey", pianoKey());
    m.emplace("exclamationmark.triangle.fill", exclamationmarkTriangleFill());
    m.emplace("chevron.down", chevronDown());
    m.emplace("chevron.up", flippedVertically(chevronDown()));
    m.emplace("person.and.background.dotted", personAndBackgroundDotted());
    m.emplace("web.camera", webCamera());
    return m;
  }();
  return paths;
}

}  // namespace

const std::vector<std::string_view>& symbolNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> v;
    // The map keeps its keys sorted, so the names come out in byte order.
    for (const auto& entry : unitPaths()) v.push_back(entry.first);
    return v;
  }();
  return names;
}

bool hasSymbol(std::string_view name) { return unitPaths().count(name) > 0; }

QPainterPath symbolPath(std::string_view name, const QRectF& box) {
  auto it = unitPaths().find(name);
  // An unknown name gives an empty path, which paintSymbol reports as false.
  if (it == unitPaths().end()) return {};
  // Fits the largest square the box holds, centred in it. Example: box (0, 0, 40, 20) gives side
  // 20, a shift to (10, 0) and a scale of 0.2, so the unit centre (50, 50) lands on the box centre
  // (20, 10).
  const double side = std::min(box.width(), box.height());
  QTransform t;
  t.translate(box.center().x() - side / 2, box.center().y() - side / 2);
  t.scale(side / kUnit, side / kUnit);
  return t.map(it->second);
}

bool paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color) {
  QPainterPath path = symbolPath(name, box);
  if (path.isEmpty()) return false;
  // save and restore put the caller's render hints back after antialiasing is turned on.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(path, color);
  painter.restore();
  return true;
}

}  // namespace cw
