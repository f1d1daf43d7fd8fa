// TextTab: the font tab: "Text" with the font menu and the text colour (with opacity), then
// the size (10-70 pt) and line spacing (2-40). The font menu, TeleprompterFontPickerRow,
// lists "Recents", "Popular" (the installed ones) and "All Fonts", each name once and drawn
// in its own font; the installed fonts are listed the first time the row is shown, and kept
// in the catalog. While the stored font is not installed, a note under the menu names the
// font that draws the text instead.
//
//   auto* tab = new TextTab(model, catalog, fontLookup);
//
// Main thread only. The catalog and the lookup outlive the tab.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include "app/model/TeleprompterModel.h"
#include "app/settings/FontCatalog.h"
#include "app/settings/qt/ColorRow.h"
#include "app/settings/qt/SliderRow.h"

namespace cw {

namespace detail {
class FontMenuRows;
}

inline constexpr int kFontMenuMaxWidth = 280;  // points
inline constexpr int kFontMenuMinimumCharacters = 24;  // about 240 points: most names fit

class TeleprompterFontPickerRow final : public QWidget {
 public:
  TeleprompterFontPickerRow(TeleprompterModel& model, FontCatalog& catalog, const FontLookup& fonts,
                            QWidget* parent = nullptr);

  [[nodiscard]] QComboBox& menu() const { return *menu_; }
  // The font name of each selectable item, in menu order; section titles are not items.
  [[nodiscard]] std::vector<std::string> itemNames() const;
  // The section title of each heading, in order.
  [[nodiscard]] std::vector<std::string> sectionTitles() const;
  // The note under the menu (empty when none shows): which font draws a stored font that is
  // not installed.
  [[nodiscard]] QString noteText() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild(const std::vector<std::string>& recents, const std::string& selected);
  void select(const std::string& name);

  TeleprompterModel& model_;
  FontCatalog& catalog_;
  const FontLookup& fonts_;
  QComboBox* menu_;
  QLabel* note_;
  detail::FontMenuRows* rows_;  // the menu's row sizes
  CancellableBag tokens_;
};

class TextTab final : public QScrollArea {
 public:
  TextTab(TeleprompterModel& model, FontCatalog& catalog, const FontLookup& fonts, QWidget* parent = nullptr);

  [[nodiscard]] TeleprompterFontPickerRow& fontRow() const { return *fontRow_; }
  [[nodiscard]] ColorRow& colorRow() const { return *color_; }
  [[nodiscard]] CompactSliderRow& sizeRow() const { return *size_; }
  [[nodiscard]] CompactSliderRow& lineSpacingRow() const { return *lineSpacing_; }

 private:
  TeleprompterFontPickerRow* fontRow_;
  ColorRow* color_;
  CompactSliderRow* size_;
  CompactSliderRow* lineSpacing_;
};

}  // namespace cw
