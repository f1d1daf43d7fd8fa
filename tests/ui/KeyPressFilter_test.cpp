#include "platform/ui/KeyPressFilter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "tests/ui/detail/QtTestSupport.h"
#include "tests/ui/detail/X11Tools.h"
#include "tests/ui/detail/XvfbSession.h"

namespace cw::test {
namespace {

constexpr std::uint64_t kShift = 0x20000;
constexpr std::uint64_t kControl = 0x40000;
constexpr std::uint64_t kOption = 0x80000;
constexpr std::uint64_t kCommand = 0x100000;

using Offer = std::pair<std::uint16_t, std::uint64_t>;

// A focusable widget that counts the key events it gets and lets presses go on to its parent,
// as a widget with no use for a key does.
class KeyCounter : public QWidget {
 public:
  explicit KeyCounter(QWidget* parent = nullptr) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
  int presses = 0;
  int releases = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    ++presses;
    e->ignore();
  }
  void keyReleaseEvent(QKeyEvent* e) override {
    ++releases;
    e->ignore();
  }
};

// A window whose focus sits two levels down in plain widgets that ignore keys, so one press
// travels window -> inner -> middle -> top.
struct Scene {
  KeyCounter top;
  KeyCounter* middle = new KeyCounter(&top);
  KeyCounter* inner = new KeyCounter(middle);
  std::vector<Offer> offers;
  bool take = false;
  std::unique_ptr<KeyPressFilter> filter = std::make_unique<KeyPressFilter>([this](std::uint16_t c, std::uint64_t m) {
    offers.emplace_back(c, m);
    return take;
  });

  Scene() {
    top.resize(300, 200);
    middle->setGeometry(10, 10, 200, 150);
    inner->setGeometry(10, 10, 100, 100);
    top.show();
    top.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
    focus(inner);
  }
  void focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    EXPECT_TRUE(spinUntil([w] { return w->hasFocus(); })) << "no focus";
  }
  void click(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(top.windowHandle(), key, mods);
  }
};

TEST(KeyPressFilter, OffersEachPressOnceNeverTheRelease) {
  Scene s;
  s.click(Qt::Key_R);
  EXPECT_EQ(s.offers, (std::vector<Offer>{{15, 0}}));
  // Passed on: the press went its usual way through every widget.
  EXPECT_EQ(s.inner->presses, 1);
  EXPECT_EQ(s.middle->presses, 1);
  EXPECT_EQ(s.top.presses, 1);
  EXPECT_EQ(s.inner->releases, 1);

  s.click(Qt::Key_R);
  EXPECT_EQ(s.offers.size(), 2u) << "a second press of the same key is a new press";
}

TEST(KeyPressFilter, ATakenPressReachesNoWidget) {
  Scene s;
  s.take = true;
  s.click(Qt::Key_Space);
  EXPECT_EQ(s.offers, (std::vector<Offer>{{49, 0}}));
  EXPECT_EQ(s.inner->presses, 0);
  EXPECT_EQ(s.middle->presses, 0);
  EXPECT_EQ(s.top.presses, 0);
}

TEST(KeyPressFilter, PressesWithoutAFocusWidgetAreOffered) {
  Scene s;
  s.inner->clearFocus();
  ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == nullptr; }));
  s.click(Qt::Key_Left);
  EXPECT_EQ(s.offers, (std::vector<Offer>{{123, 0}}));
}

TEST(KeyPressFilter, TranslatesKeysAndModifiers) {
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    std::uint16_t code;
    std::uint64_t flags;
  };
  const Case cases[] = {
      {Qt::Key_R, Qt::NoModifier, 15, 0},
      {Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier, 15, kShift | kCommand},  // Ctrl is Command
      {Qt::Key_V, Qt::ShiftModifier | Qt::ControlModifier, 9, kShift | kCommand},
      {Qt::Key_1, Qt::AltModifier, 18, kOption},                                      // Alt is Option
      {Qt::Key_5, Qt::MetaModifier, 23, kControl},                                    // Super is Control
      {Qt::Key_Exclam, Qt::ShiftModifier, 18, kShift},                                // Shift+1 on ANSI
      {Qt::Key_Space, Qt::NoModifier, 49, 0},
      {Qt::Key_Left, Qt::KeypadModifier, 123, 0},  // keypad bit dropped
      {Qt::Key_Right, Qt::NoModifier, 124, 0},
      {Qt::Key_Escape, Qt::NoModifier, 53, 0},
      {Qt::Key_F12, Qt::NoModifier, 111, 0},
      {Qt::Key_Home, Qt::NoModifier, 115, 0},
      {Qt::Key_PageDown, Qt::ControlModifier, 121, kCommand},
      {Qt::Key_F13, Qt::NoModifier, 105, 0},
      {Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier, 0,
       kShift | kControl | kOption | kCommand},
  };
  Scene s;
  for (const Case& c : cases) {
    s.offers.clear();
    s.click(c.key, c.mods);
    // The modifier keys themselves are outside the key table and never offered.
    EXPECT_EQ(s.offers, (std::vector<Offer>{{c.code, c.flags}})) << QKeySequence(c.key).toString().toStdString();
  }
}

TEST(KeyPressFilter, KeysOutsideTheTablePassWithoutAnOffer) {
  Scene s;
  s.take = true;
  // F21 and above have no macOS key code; Print and Scroll Lock no key there at all.
  for (Qt::Key key : {Qt::Key_Print, Qt::Key_ScrollLock, Qt::Key_F21, Qt::Key_Shift, Qt::Key_Eacute}) {
    s.click(key);
  }
  EXPECT_TRUE(s.offers.empty());
  EXPECT_EQ(s.inner->presses, 5);
}

TEST(KeyPressFilter, TextInputsGetEveryKey) {
  struct Case {
    const char* what;
    std::function<QWidget*(QWidget*)> make;
    bool typing;
  };
  const Case cases[] = {
      {"line edit", [](QWidget* p) { return new QLineEdit(p); }, true},
      {"text edit", [](QWidget* p) { return new QTextEdit(p); }, true},
      {"read-only text edit", [](QWidget* p) { auto* t = new QTextEdit(p); t->setReadOnly(true); return t; }, true},
      {"plain text edit", [](QWidget* p) { return new QPlainTextEdit(p); }, true},
      {"spin box", [](QWidget* p) { return new QSpinBox(p); }, true},
      {"editable combo box", [](QWidget* p) { auto* c = new QComboBox(p); c->setEditable(true); return c; }, true},
      {"combo box", [](QWidget* p) { auto* c = new QComboBox(p); c->addItem("One"); return c; }, false},
      {"plain widget", [](QWidget* p) { return new KeyCounter(p); }, false},
  };
  for (const Case& c : cases) {
    Scene s;
    QWidget* field = c.make(&s.top);
    field->setGeometry(0, 160, 200, 30);
    field->show();
    s.focus(field);
    EXPECT_EQ(KeyPressFilter::textInputHasFocus(), c.typing) << c.what;
    s.take = true;
    s.click(Qt::Key_Space);
    s.click(Qt::Key_Left);
    s.click(Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(s.offers.size(), c.typing ? 0u : 3u) << c.what;
  }
}

TEST(KeyPressFilter, TypedTextReachesTheLineEdit) {
  Scene s;
  s.take = true;  // would take every key it is offered
  auto* edit = new QLineEdit(&s.top);
  edit->show();
  s.focus(edit);
  s.click(Qt::Key_R);
  s.click(Qt::Key_Space);
  s.click(Qt::Key_3);
  EXPECT_EQ(edit->text().toStdString(), "r 3");
  EXPECT_TRUE(s.offers.empty());
  // Focus back on a plain widget: shortcuts work again.
  s.focus(s.inner);
  s.click(Qt::Key_3);
  EXPECT_EQ(s.offers, (std::vector<Offer>{{20, 0}}));
  EXPECT_EQ(edit->text().toStdString(), "r 3");
}

TEST(KeyPressFilter, RemovedFilterOffersNothing) {
  Scene s;
  ASSERT_TRUE(s.filter->isInstalled());
  s.filter->remove();
  s.filter->remove();  // again: nothing
  EXPECT_FALSE(s.filter->isInstalled());
  s.click(Qt::Key_R);
  s.filter.reset();
  s.click(Qt::Key_R);
  EXPECT_TRUE(s.offers.empty());
  EXPECT_EQ(s.inner->presses, 2);
}

TEST(KeyPressFilter, AHandlerMayRemoveItsOwnFilter) {
  Scene s;
  int calls = 0;
  std::unique_ptr<KeyPressFilter> own;
  own = std::make_unique<KeyPressFilter>([&](std::uint16_t, std::uint64_t) {
    ++calls;
    own->remove();
    return true;
  });
  s.click(Qt::Key_R);
  s.click(Qt::Key_R);
  EXPECT_EQ(calls, 1);
  spinFor(std::chrono::milliseconds(20));  // lets the deferred deletion run
}

// ---------------------------------------------------------------- a real X server

// Runs inside Xvfb with the xcb platform (started by the test below): real key events carry
// the X11 keycode, so the key is found by its position whatever the layout.
TEST(KeyPressFilterX11, DISABLED_RealPressesAreTranslatedByKeyPosition) {
  ASSERT_TRUE(inX11Session());
  for (const char* tool : {"xdotool", "setxkbmap"}) ASSERT_TRUE(haveTool(tool)) << tool;
  ASSERT_EQ(runTool("setxkbmap", {"us"}).exitCode, 0);
  Scene s;
  ASSERT_EQ(runTool("xdotool", {"windowfocus", "--sync", windowIdOf(s.top)}).exitCode, 0);
  auto type = [&](const QStringList& keys) {
    s.offers.clear();
    EXPECT_EQ(runTool("xdotool", QStringList{"key", "--clearmodifiers"} + keys).exitCode, 0);
    spinUntil([&] { return !s.offers.empty(); }, std::chrono::seconds(3));
    spinFor(std::chrono::milliseconds(50));  // the releases, and anything offered twice
    return s.offers;
  };
  struct Case {
    QStringList keys;
    Offer expected;
  };
  const Case usCases[] = {
      {{"r"}, {15, 0}},
      {{"shift+ctrl+r"}, {15, kShift | kCommand}},
      {{"Caps_Lock", "r", "Caps_Lock"}, {15, 0}},
      {{"alt+1"}, {18, kOption}},
      {{"super+5"}, {23, kControl}},
      {{"space"}, {49, 0}},
      {{"Left"}, {123, 0}},
      {{"F12"}, {111, 0}},
  };
  for (const Case& c : usCases) {
    EXPECT_EQ(type(c.keys), (std::vector<Offer>{c.expected})) << c.keys.join(" ").toStdString();
  }

  // AZERTY: the letter A sits where QWERTY has Q, and is stored as that key.
  ASSERT_EQ(runTool("setxkbmap", {"fr"}).exitCode, 0);
  spinFor(std::chrono::milliseconds(200));  // Qt reloads the keymap
  EXPECT_EQ(type({"a"}), (std::vector<Offer>{{12, 0}})) << "a on AZERTY";
  EXPECT_EQ(type({"q"}), (std::vector<Offer>{{0, 0}})) << "q on AZERTY";
  EXPECT_EQ(runTool("setxkbmap", {"us"}).exitCode, 0);
}

TEST(KeyPressFilterX11Session, RealKeyPressesOnARealXServer) {
  runInXvfbSession("KeyPressFilterX11.*", std::chrono::seconds(60));
}

}  // namespace
}  // namespace cw::test
