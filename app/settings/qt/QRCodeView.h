// QRCodeView: the QR code of a text, each module a sharp square (scaled without smoothing)
// stretched over the whole view; a fill of the secondary colour at 20% where the text cannot
// be encoded.
//
//   auto* qr = new QRCodeView("http://192.168.1.20:9847/remote?key=...");
//   qr->setFixedSize(140, 140);
//
// Main thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

inline constexpr int kQRPixelsPerModule = 6;
// Light modules around the code, so a reader finds its edges inside the rounded clip.
inline constexpr int kQRQuietModules = 2;
inline constexpr int kQRCodeSide = 140;  // points, as the remote tab shows it

class QRCodeView final : public QWidget {
 public:
  explicit QRCodeView(std::string text, QWidget* parent = nullptr);

  [[nodiscard]] const std::string& text() const { return text_; }
  void setText(std::string text);

  // The code at kQRPixelsPerModule pixels a module, black on white; none when the text does
  // not fit in a QR code.
  [[nodiscard]] static std::optional<QImage> generateQRCode(std::string_view text);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string text_;
};

}  // namespace cw
