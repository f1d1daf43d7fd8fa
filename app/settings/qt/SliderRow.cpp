/*
 * Builds a slider row: a title and a right-aligned value text on one line, an optional
 * description, then a horizontal slider whose integer positions SliderScale maps onto the bound
 * range. Moving the slider writes the mapped value to the binding and then redisplays what the
 * binding holds. Changes from elsewhere arrive through the binding's watch and use the same
 * display(). display() sets the text and moves the slider with its signals blocked, so showing a
 * value never writes it back. The two row classes differ only in the Look they pass and in whether
 * a description is allowed.
 */
#include "app/settings/qt/SliderRow.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/settings/qt/LabelDescription.h"
#include "app/settings/qt/SettingsStyle.h"
#include "app/widgets/qt/WheelOnlyWithFocus.h"

namespace cw {
namespace {

// The mini control size: a thin slider.
constexpr int kMiniSliderHeight = 16;

}  // namespace

SliderRowBase::SliderRowBase(const QString& title, const std::optional<QString>& description, Binding<double> value,
                             double lower, double upper, const std::string& format,
                             std::function<double(double)> displayTransform, const Look& look, QWidget* parent)
    : QWidget(parent),
      binding_(std::move(value)),
      scale_(lower, upper),
      format_(parseValueFormat(format)),
      transform_(std::move(displayTransform)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, look.verticalPadding, 0, look.verticalPadding);
  layout->setSpacing(look.spacing);
  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  title_ = plainLabel(title, settingsFont(look.titlePoints), SettingsColor::primaryText, this);
  value_ = plainLabel(QString(), settingsMonospacedFont(look.valuePoints), SettingsColor::secondaryText, this);
  value_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  value_->setMinimumWidth(look.valueMinWidth);
  line->addWidget(title_);
  line->addStretch(1);
  line->addWidget(value_);
  layout->addLayout(line);
  if (description) layout->addWidget(new LabelDescription(*description, this));
  slider_ = new QSlider(Qt::Horizontal, this);
  // The slider works in integer positions from 0 to steps(), and scale_ converts between a
  // position and the bound double in both directions.
  slider_->setRange(0, scale_.steps());
  slider_->setFixedHeight(kMiniSliderHeight);
  wheelOnlyWithFocus(*slider_);
  layout->addWidget(slider_);

  // The first display runs before any connection exists, and its setValue is blocked as well, so
  // building the row never writes to the binding.
  display(binding_.get());
  QObject::connect(slider_, &QSlider::valueChanged, this, [this](int position) {
    binding_.set(scale_.valueAt(position));
    // The model may have corrected the value; show what it holds.
    display(binding_.get());
  });
  // While the handle is held it stays under the pointer; dropped, it goes where the model put the value.
  QObject::connect(slider_, &QSlider::sliderReleased, this, [this] { display(binding_.get()); });
  // The watch handle is held as a member for as long as the row lives.
  changes_ = binding_.watch([this](const double& v) { display(v); });
}

void SliderRowBase::display(double value) {
  // The transform affects only the text; the position below uses the raw value. For example, 0.5
  // with a ×100 transform and "%.0f%%" shows "50%", while the slider position still comes from
  // 0.5.
  const double shown = transform_ ? transform_(value) : value;
  // If the format string did not parse, the value text is left empty.
  value_->setText(format_ ? QString::fromStdString(formatValue(*format_, shown)) : QString());
  const int position = scale_.positionOf(value);
  // The move is skipped when the slider is already at the position, and while the handle is held.
  // The blocker keeps valueChanged from calling binding_.set again.
  if (slider_->value() != position && !slider_->isSliderDown()) {
    const QSignalBlocker block(slider_);
    slider_->setValue(position);
  }
}

SliderRow::SliderRow(const QString& title, const std::optional<QString>& description, Binding<double> value,
                     double lower, double upper, const std::string& format,
                     std::function<double(double)> displayTransform, QWidget* parent)
    : SliderRowBase(title, description, std::move(value), lower, upper, format, std::move(displayTransform),
                    Look{13, 11, kSliderValueMinWidth, 3, 8}, parent) {}

CompactSliderRow::CompactSliderRow(const QString& title, Binding<double> value, double lower, double upper,
                                   const std::string& format, std::function<double(double)> displayTransform,
                                   QWidget* parent)
    : SliderRowBase(title, std::nullopt, std::move(value), lower, upper, format, std::move(displayTransform),
                    Look{12, 10, 0, 2, 0}, parent) {}

}  // namespace cw
