/*
 * Ties a teleprompter view to its sources. A model change only requests a coalesced sync. A
 * preview change repaints the view when the eyeline is on.
 */
#include "app/teleprompter/qt/detail/SubscribeTeleprompterView.h"

#include <QWidget>

#include "app/capture/qt/PreviewFrameSource.h"
#include "app/model/TeleprompterModel.h"
#include "platform/foundation/CoalescedSync.h"

namespace cw::detail {

void subscribeTeleprompterView(QWidget& view, TeleprompterModel& model, const PreviewFrameSource* preview,
                               CoalescedSync& sync, CancellableBag& tokens) {
  model.objectWillChange().sink([&sync](Unit) { sync.request(); }).store(tokens);
  if (preview)
    preview->changes().sink([&view, &model](Unit) {
      // Frames that arrive while the eyeline is off cause no repaint.
      if (model.eyelineEnabled()()) view.update();
    }).store(tokens);
}

}  // namespace cw::detail
