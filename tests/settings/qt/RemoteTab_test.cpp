// The remote tab over a real server on 127.0.0.1: the stopped, ready and error states as the
// widgets show them, the count of phones, "Copy URL", and the QR code read back by Debian's
// zbarimg.
#include "app/settings/qt/RemoteTab.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/settings/RemoteTabLook.h"
#include "app/settings/qt/SettingsStyle.h"
#include "tests/fakes/FakeClipboard.h"
#include "tests/remote/detail/RemoteServerFixture.h"
#include "tests/ui/detail/OffscreenApp.h"

namespace cw::test {
namespace {

// Limit on how long zbarimg may run before its read counts as none.
constexpr int kZbarTimeoutMs = 10000;

// What zbarimg reads from the image; none when it reads nothing or is not installed.
std::optional<std::string> zbarRead(const QImage& image) {
  // The tool is looked up first, so a missing install gives none instead of a failed process
  // start.
  if (QStandardPaths::findExecutable("zbarimg").isEmpty()) return std::nullopt;
  // The temporary directory and the PNG in it are removed when dir leaves scope, which happens
  // only after zbarimg has finished reading the file.
  QTemporaryDir dir;
  const QString path = dir.filePath("code.png");
  if (!image.save(path)) return std::nullopt;
  QProcess zbar;
  // All symbologies are disabled and then QR codes alone are enabled, and --raw prints only the
  // decoded data.
  zbar.start("zbarimg", {"--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", path});
  // A timeout and a non-zero exit code both map to none.
  if (!zbar.waitForFinished(kZbarTimeoutMs) || zbar.exitCode() != 0) return std::nullopt;
  // Trailing newlines and carriage returns are stripped below, so the result can be compared
  // directly with the URL.
  std::string out = zbar.readAllStandardOutput().toStdString();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The view as it shows on screen, at exactly its size in pixels.
QImage onScreen(QWidget& view) {
  // The image is filled white before rendering, so any area the widget leaves unpainted reads as
  // white instead of uninitialised pixels.
  QImage image(view.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  view.render(&image);
  return image;
}

class RemoteTabTest : public RemoteServerFixture {
 protected:
  void SetUp() override { qtApp(); }
  // The address a browser on this machine reaches.
  RemoteServerOptions localOptions() {
    // Only the address written into the URL changes; the other loopback options stay as the
    // fixture gives them.
    RemoteServerOptions o = loopbackOptions();
    o.urlAddress = "127.0.0.1";
    return o;
  }
  FakeClipboard clipboard;
};

// Before any start, the tab shows the start hint under "Stopped" and an enabled Start button. The
// spinner, device row, firewall help and pairing section are all hidden.
TEST_F(RemoteTabTest, StoppedShowsTheHintAndStartOnly) {
  makeServer(localOptions());
  RemoteTab tab(*server, clipboard);
  EXPECT_EQ(tab.statusText().text(), "Stopped");
  EXPECT_EQ(tab.statusDot().color(), QColor(142, 142, 147));
  EXPECT_EQ(tab.secondLine().text(), kRemoteStartHint);
  EXPECT_FALSE(tab.secondLine().isHidden());
  EXPECT_EQ(tab.toggleButton().text(), "Start");
  EXPECT_TRUE(tab.toggleButton().isEnabled());
  EXPECT_TRUE(tab.spinner().isHidden());
  EXPECT_TRUE(tab.deviceRow().isHidden());
  EXPECT_TRUE(tab.firewallHelp().isHidden());
  EXPECT_TRUE(tab.pairSection().isHidden());
}

TEST_F(RemoteTabTest, StartReachesReadyWithTheCountAndTheCodeOfTheURL) {
  makeServer(localOptions());
  RemoteTab tab(*server, clipboard);
  // What the tab shows at each status, read after the tab has redrawn for it.
  struct Shown {
    QString status, button;
    bool enabled, spinner, pairing;
  };
  std::vector<Shown> shown;
  // The sink records one entry per status change, taken as the tab stood at that moment.
  Cancellable watch = server->status().changes().sink([&](const ServerStatus&) {
    shown.push_back({tab.statusText().text(), tab.toggleButton().text(), tab.toggleButton().isEnabled(),
                     !tab.spinner().isHidden(), !tab.pairSection().isHidden()});
  });
  tab.toggleButton().click();
  // The loop runs until the status is ready and the connected count is 0. By then exactly three
  // statuses must have been seen: starting, verifying and ready.
  ASSERT_TRUE(main.runUntil([&] { return server->status()() == ServerStatus::ready(); }));
  ASSERT_TRUE(main.runUntil([&] { return server->connectedCount()() == 0; }));
  ASSERT_EQ(shown.size(), 3u);
  // Both in-between statuses show a disabled Stop button with the spinner and no pairing section.
  for (std::size_t i : {0u, 1u}) {
    EXPECT_EQ(shown[i].status, QString::fromUtf8(i == 0 ? "Starting…" : "Verifying…"));
    EXPECT_EQ(shown[i].button, "Stop");
    EXPECT_FALSE(shown[i].enabled) << i;
    EXPECT_TRUE(shown[i].spinner) << i;
    EXPECT_FALSE(shown[i].pairing) << "no pairing before ready, even with the address known";
  }
  EXPECT_EQ(shown[2].status, "Ready");
  // The URL must begin with the loopback address and carry the server's access key after
  // /remote?key=.
  const std::string url = server->serverURL()().value_or("");
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << url;
  ASSERT_NE(url.find("/remote?key=" + server->accessKey()), std::string::npos) << url;

  EXPECT_EQ(tab.statusText().text(), "Ready");
  EXPECT_EQ(tab.secondLine().text().toStdString(), url);
  EXPECT_TRUE(tab.spinner().isHidden());
  EXPECT_TRUE(tab.toggleButton().isEnabled());
  EXPECT_FALSE(tab.deviceRow().isHidden());
  EXPECT_EQ(tab.countText().text(), "No devices connected");
  EXPECT_TRUE(tab.countDot().isHidden());
  // The count's colour is read from the label's palette, which is what the tab is expected to set.
  const auto countColor = [&] { return tab.countText().palette().color(QPalette::WindowText); };
  EXPECT_EQ(countColor(), settingsColor(SettingsColor::secondaryText, tab));
  EXPECT_FALSE(tab.pairSection().isHidden());
  EXPECT_TRUE(tab.firewallHelp().isHidden());
  // The phone may well run Safari: the steps name it as they do on every system.
  QStringList pairTexts;
  // Every non-empty label text in the pairing section is collected, and the joined list is printed
  // if a step text is missing.
  for (const QLabel* label : tab.pairSection().findChildren<QLabel*>())
    if (!label->text().isEmpty()) pairTexts << label->text();
  EXPECT_TRUE(pairTexts.contains("Scan with your phone's camera, or open the URL in Safari.")) << pairTexts.join('|').toStdString();
  EXPECT_TRUE(pairTexts.contains("2. Scan the QR code or open the URL in Safari.")) << pairTexts.join('|').toStdString();

  // Each phone that connects updates the count with singular or plural wording. The first one also
  // shows the dot and switches the text to the primary colour, which stays for the second.
  auto phone = connectPhone();
  EXPECT_EQ(tab.countText().text(), "1 device connected");
  EXPECT_FALSE(tab.countDot().isHidden());
  EXPECT_EQ(countColor(), settingsColor(SettingsColor::primaryText, tab));
  auto second = connectPhone();
  EXPECT_EQ(tab.countText().text(), "2 devices connected");
  EXPECT_EQ(countColor(), settingsColor(SettingsColor::primaryText, tab)) << "stays primary";

  // Copy URL writes the URL to the clipboard exactly once.
  tab.copyButton().click();
  EXPECT_EQ(clipboard.text(), url);
  EXPECT_EQ(clipboard.writes, 1);

  // The view is kQRCodeSide square and renders at 140 by 140. The decode check comes after the
  // size checks and is skipped, not failed, when zbarimg is missing.
  EXPECT_EQ(tab.qrCode().size(), QSize(kQRCodeSide, kQRCodeSide));
  const QImage code = onScreen(tab.qrCode());
  ASSERT_EQ(code.size(), QSize(140, 140));
  if (QStandardPaths::findExecutable("zbarimg").isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
  EXPECT_EQ(zbarRead(code), url);

  // After the status reaches stopped, 20 ms more of the loop let the tab redraw before it is read
  // back.
  tab.toggleButton().click();
  ASSERT_TRUE(main.runUntil([&] { return server->status()() == ServerStatus::stopped(); }));
  main.runFor(std::chrono::milliseconds(20));
  EXPECT_EQ(tab.statusText().text(), "Stopped");
  EXPECT_EQ(tab.secondLine().text(), kRemoteStartHint);
  EXPECT_TRUE(tab.pairSection().isHidden());
  EXPECT_TRUE(tab.deviceRow().isHidden());
}

TEST_F(RemoteTabTest, AFailedSelfTestKeepsTheAddressAndShowsTheHelp) {
  // The self-test knocks on a port nobody listens on.
  RemoteServerOptions options = localOptions();
  options.selfTestPort = 1;
  makeServer(options);
  RemoteTab tab(*server, clipboard);
  // toggleServer is called directly instead of clicking, so the start goes through the same path
  // without the button.
  tab.toggleServer();
  ASSERT_TRUE(main.runUntil([&] { return server->status()().kind == ServerStatus::Kind::error; }));
  // The error message from the server's status becomes the status text. The button goes back to an
  // enabled Start and the firewall help appears, while the device row and pairing stay hidden.
  EXPECT_EQ(tab.statusText().text().toStdString(), server->status()().message);
  EXPECT_EQ(tab.statusDot().color(), QColor(255, 59, 48));
  EXPECT_EQ(tab.toggleButton().text(), "Start");
  EXPECT_TRUE(tab.toggleButton().isEnabled());
  EXPECT_FALSE(tab.firewallHelp().isHidden());
  EXPECT_TRUE(tab.deviceRow().isHidden());
  EXPECT_TRUE(tab.pairSection().isHidden());
  // The second line keeps the server's URL rather than returning to the start hint.
  EXPECT_EQ(tab.secondLine().text().toStdString(), server->serverURL()().value_or("(none)"));
  EXPECT_NE(tab.secondLine().text(), kRemoteStartHint);
}

// 3000 characters are more than a QR code can hold, so generateQRCode gives none. The view then
// paints one even fill that is neither white nor black, checked at the centre and at four other
// points, one of them 3 pixels from the top.
TEST(QRCodeView, ATextTooLongForACodeGivesTheGreyFill) {
  qtApp();
  QRCodeView view(std::string(3000, 'x'));
  EXPECT_FALSE(QRCodeView::generateQRCode(view.text()));
  const QImage image = onScreen(view);
  ASSERT_EQ(image.size(), QSize(140, 140));
  const QRgb centre = image.pixel(70, 70);
  EXPECT_NE(centre, qRgb(255, 255, 255));
  EXPECT_NE(centre, qRgb(0, 0, 0));
  for (QPoint p : {QPoint(20, 20), QPoint(120, 30), QPoint(40, 110), QPoint(70, 3)})
    EXPECT_EQ(image.pixel(p), centre) << p.x() << "," << p.y() << ": one even fill";
}

TEST(QRCodeView, ModulesAreSixPixelsAndStaySharpWhenScaled) {
  qtApp();
  // The smallest QR code is 21 modules wide, so the image width is 21 modules plus a quiet zone on
  // each side, times kQRPixelsPerModule.
  const std::optional<QImage> image = QRCodeView::generateQRCode("cuewright");
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), (21 + 2 * kQRQuietModules) * kQRPixelsPerModule);
  QRCodeView view("cuewright");
  const QImage shownCode = onScreen(view);
  // Nearest-neighbour scaling: only black and white inside the rounded corners.
  for (int y = 10; y < 130; ++y)
    for (int x = 10; x < 130; ++x) {
      // The scan stays inside 10 to 130 of the 140-pixel view, which keeps it clear of the rounded
      // corners where blended pixels are allowed.
      const QRgb c = shownCode.pixel(x, y);
      ASSERT_TRUE(c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255)) << x << "," << y;
    }
}

}  // namespace
}  // namespace cw::test
