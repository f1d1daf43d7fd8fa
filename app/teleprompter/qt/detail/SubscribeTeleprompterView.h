// subscribeTeleprompterView: what both teleprompter views listen to. Every model change asks
// for one coalesced sync; a new camera frame repaints the whole view while the eyeline shows
// it (the picture lies under every layer, so no smaller region would do).
//
//   CoalescedSync sync_(mainQueue, [this] { sync(); });
//   detail::subscribeTeleprompterView(*this, model, preview, sync_, tokens_);
//
// Main thread only. The view, the model, the preview and `sync` must outlive the tokens.
#pragma once

#include "platform/foundation/Observable.h"

class QWidget;

namespace cw {
class CoalescedSync;
class TeleprompterModel;
class PreviewFrameSource;
}  // namespace cw

namespace cw::detail {

// `preview` may be null: then only the model is watched.
void subscribeTeleprompterView(QWidget& view, TeleprompterModel& model, const PreviewFrameSource* preview,
                               CoalescedSync& sync, CancellableBag& tokens);

}  // namespace cw::detail
