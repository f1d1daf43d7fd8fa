// paintUnderText: the layers both teleprompter views draw between their background and the
// script: the eyeline picture (clipped to a rounded inset, at its own opacity) and the top
// fade in the panel colour. The painter's state is left as it was given.
//
//   painter.fillPath(outline, background);
//   detail::paintUnderText(painter, layers, model.panelColor()(), width(), preview, &frameCache_);
//
// Main thread (painting).
#pragma once

#include "app/model/RGBAColor.h"

class QPainter;

namespace cw {
struct TeleprompterLayers;
class PreviewFrameSource;
class ScaledFrameCache;
}  // namespace cw

namespace cw::detail {

// `preview` may be null: the eyeline layer then draws black. `frames` (may be null) keeps the
// scaled camera picture between the view's paints.
void paintUnderText(QPainter& painter, const TeleprompterLayers& layers, const RGBAColor& panel, double width,
                    const PreviewFrameSource* preview, ScaledFrameCache* frames);

}  // namespace cw::detail
