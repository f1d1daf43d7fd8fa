#include "app/settings/qt/TextTab.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "app/settings/qt/RowDivider.h"
#include "app/settings/qt/SettingsSection.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/settings/qt/SettingsTabStack.h"
#include "app/settings/qt/TabHeader.h"
#include "app/widgets/qt/WheelOnlyWithFocus.h"
#include "platform/ui/ResolvedFont.h"

namespace cw {
namespace {

constexpr int kFontNameRole = Qt::UserRole + 1;
constexpr int kSectionRole = Qt::UserRole + 2;
constexpr double kItemPoints = 13;

QFont itemFont(const std::string& name, const FontLookup& fonts) {
  if (name == kSystemFontName) return systemFontAt(kItemPoints, QFont::Normal);
  return namedFontAt(name, kItemPoints, QFont::Normal, fonts).font;
}

}  // namespace

namespace detail {

// The menu's rows all as tall as a heading or the "System" item, measured once per content:
// measuring every row in its own font loads every installed face (seconds with a few
// thousand fonts, again on each opening as Qt's font cache lets them go). Drawing, which only
// the visible rows need, stays the combo box's own.
class FontMenuRows final : public QAbstractItemDelegate {
 public:
  FontMenuRows(QAbstractItemDelegate* drawn, QObject* parent) : QAbstractItemDelegate(parent), drawn_(drawn) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (drawn_) drawn_->paint(painter, option, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!drawn_) return {};
    const bool heading = index.data(kSectionRole).toBool();
    QSize& size = heading ? heading_ : item_;
    if (!size.isValid()) {
      const QModelIndex sample = heading ? index : sampleItem(index);
      size = drawn_->sizeHint(option, sample.isValid() ? sample : index);
    }
    return size;
  }
  void contentChanged() {
    heading_ = {};
    item_ = {};
  }

 private:
  static QModelIndex sampleItem(const QModelIndex& index) {
    const QModelIndexList found = index.model()->match(index.model()->index(0, 0), kFontNameRole,
                                                       QString(kSystemFontName), 1, Qt::MatchExactly);
    return found.value(0);
  }

  QPointer<QAbstractItemDelegate> drawn_;
  mutable QSize heading_, item_;
};

}  // namespace detail

TeleprompterFontPickerRow::TeleprompterFontPickerRow(TeleprompterModel& model, FontCatalog& catalog,
                                                     const FontLookup& fonts, QWidget* parent)
    : QWidget(parent), model_(model), catalog_(catalog), fonts_(fonts) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(2);
  auto* layout = new QHBoxLayout;
  layout->setContentsMargins(0, 0, 0, 0);
  column->addLayout(layout);
  layout->addWidget(plainLabel("Font", settingsFont(13), SettingsColor::primaryText, this));
  layout->addStretch(1);
  menu_ = new QComboBox(this);
  menu_->setMaximumWidth(kFontMenuMaxWidth);
  wheelOnlyWithFocus(*menu_);
  // One width, without measuring every font name each time the list changes.
  menu_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  menu_->setMinimumContentsLength(kFontMenuMinimumCharacters);
  menu_->setModel(new QStandardItemModel(menu_));
  // The combo box's own drawing stays alive as its child; the view does not own delegates.
  rows_ = new detail::FontMenuRows(menu_->view()->itemDelegate(), menu_);
  menu_->view()->setItemDelegate(rows_);
  layout->addWidget(menu_);
  note_ = plainLabel(QString(), settingsFont(11), SettingsColor::secondaryText, this);
  note_->setAlignment(Qt::AlignRight);
  note_->setWordWrap(true);
  note_->hide();
  column->addWidget(note_);
  QObject::connect(menu_, &QComboBox::activated, this, [this](int index) {
    const QVariant name = menu_->itemData(index, kFontNameRole);
    if (name.isValid()) model_.setFontName(name.toString().toStdString());
  });
  rebuild(model_.recentFontNames()(), model_.fontName()());
  // Delivered before the model stores the value: use the value given.
  model_.recentFontNames().changes().sink([this](const std::vector<std::string>& recents) {
    rebuild(recents, model_.fontName()());
  }).store(tokens_);
  model_.fontName().changes().sink([this](const std::string& name) { select(name); }).store(tokens_);
}

void TeleprompterFontPickerRow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The installed fonts are listed before the menu is first opened.
  if (!catalog_.hasListedFonts()) {
    (void)catalog_.availableFonts();
    rebuild(model_.recentFontNames()(), model_.fontName()());
  }
}

void TeleprompterFontPickerRow::rebuild(const std::vector<std::string>& recents, const std::string& selected) {
  const QSignalBlocker block(menu_);
  auto* items = static_cast<QStandardItemModel*>(menu_->model());
  items->clear();
  rows_->contentChanged();
  // Until the row is first shown the installed fonts are not listed: no "All Fonts" yet.
  std::vector<FontMenuSection> sections;
  if (catalog_.hasListedFonts()) {
    sections = fontMenuSections(recents, catalog_, fonts_);
  } else {
    FontCatalog unlisted(nullptr);
    sections = fontMenuSections(recents, unlisted, fonts_);
    sections.pop_back();
  }
  // One insertion for the whole list: the combo box and its view follow each one.
  QList<QStandardItem*> rows;
  const QFont headingFont = settingsFont(11, QFont::DemiBold);
  for (const FontMenuSection& section : sections) {
    auto* heading = new QStandardItem(QString::fromStdString(section.title));
    heading->setFlags(Qt::NoItemFlags);
    heading->setData(true, kSectionRole);
    heading->setFont(headingFont);
    rows.append(heading);
    for (const FontEntry& e : section.items) {
      auto* item = new QStandardItem(QString::fromStdString(e.label));
      item->setData(QString::fromStdString(e.name), kFontNameRole);
      item->setFont(itemFont(e.name, fonts_));
      rows.append(item);
    }
  }
  items->appendColumn(rows);
  select(selected);
}

void TeleprompterFontPickerRow::select(const std::string& name) {
  const QSignalBlocker block(menu_);
  // A stored name that is listed nowhere leaves the menu without a selection; its face names it.
  menu_->setCurrentIndex(menu_->findData(QString::fromStdString(name), kFontNameRole, Qt::MatchExactly));
  const std::string label = catalog_.hasListedFonts() ? catalog_.displayName(name) : name;
  menu_->setPlaceholderText(QString::fromStdString(label));
  // A stored font that is not installed (the default is a macOS font) is drawn in another:
  // say which, as the teleprompter's text shows it.
  if (isInstalledFontName(name, fonts_)) {
    note_->hide();
  } else {
    const QString drawn = QFontInfo(itemFont(name, fonts_)).family();
    note_->setText(QString::fromStdString(notInstalledNote(label, drawn.toStdString())));
    note_->show();
  }
}

QString TeleprompterFontPickerRow::noteText() const { return note_->isHidden() ? QString() : note_->text(); }

std::vector<std::string> TeleprompterFontPickerRow::itemNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < menu_->count(); ++i) {
    const QVariant v = menu_->itemData(i, kFontNameRole);
    if (v.isValid()) names.push_back(v.toString().toStdString());
  }
  return names;
}

std::vector<std::string> TeleprompterFontPickerRow::sectionTitles() const {
  std::vector<std::string> titles;
  for (int i = 0; i < menu_->count(); ++i)
    if (menu_->itemData(i, kSectionRole).toBool()) titles.push_back(menu_->itemText(i).toStdString());
  return titles;
}

TextTab::TextTab(TeleprompterModel& model, FontCatalog& catalog, const FontLookup& fonts, QWidget* parent)
    : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  auto* stack = new SettingsTabStack;
  stack->addView(new TabHeader("Text", "Font, size, and appearance of the teleprompter text."));

  auto* font = new SettingsSection(QString("Font"), false);
  fontRow_ = new TeleprompterFontPickerRow(model, catalog, fonts);
  font->addRow(fontRow_);
  font->addRow(new RowDivider(2));
  color_ = new ColorRow("Color", std::nullopt, true,
                        bindPublished(model.textColor(), [&model](RGBAColor c) { model.setTextColor(c); }));
  font->addRow(color_);
  stack->addView(font);

  auto* layout = new SettingsSection(QString("Layout"), false);
  auto* sliders = new QWidget;
  auto* row = new QHBoxLayout(sliders);
  row->setContentsMargins(0, 6, 0, 6);
  row->setSpacing(16);
  size_ = new CompactSliderRow("Size", bindPublished(model.fontSize(), [&model](double v) { model.setFontSize(v); }),
                               10, 70, "%.0f pt");
  lineSpacing_ = new CompactSliderRow(
      "Line Spacing", bindPublished(model.lineSpacing(), [&model](double v) { model.setLineSpacing(v); }), 2, 40, "%.0f");
  row->addWidget(size_, 1);
  row->addWidget(lineSpacing_, 1);
  layout->addRow(sliders);
  stack->addView(layout);
  stack->stack().addStretch(1);
  setWidget(stack);
}

}  // namespace cw
