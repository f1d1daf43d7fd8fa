#include "platform/media/detail/X264Encoder.h"

#include <pthread.h>

#include <algorithm>
#include <cstdint>

extern "C" {
#include <x264.h>
}

namespace cw::detail {

struct X264Encoder::State {
  x264_t* encoder = nullptr;
  BitRateQuantiser quantiser;
  int keyInterval = 60;
  int timeScale = 90000;
  std::int64_t frames = 0;
  std::int64_t lastPts = 0;

  State(const Settings& s)
      : quantiser(s.bitsPerSecond, s.framesPerSecond, std::int64_t(s.width) * s.height),
        keyInterval(std::max(1, s.keyInterval)),
        timeScale(std::max(1, s.timeScale)) {}
  ~State() {
    if (encoder) x264_encoder_close(encoder);
  }

  bool deliver(int bytes, x264_nal_t* nals, int count, const x264_picture_t& out, const PacketSink& sink) {
    if (bytes < 0) return false;
    if (bytes == 0 || count <= 0) return true;
    quantiser.coded(bytes);
    // x264 lays a frame's NAL units one after the other in memory.
    Packet p;
    p.data = std::span<const std::uint8_t>(nals[0].p_payload, std::size_t(bytes));
    p.pts = out.i_pts;
    p.dts = out.i_dts;
    p.key = out.b_keyframe != 0;
    return sink(p);
  }
};

std::unique_ptr<X264Encoder> X264Encoder::open(const Settings& s, std::string& error) {
  if (s.width < 2 || s.height < 2 || (s.width | s.height) & 1 || s.framesPerSecond <= 0 || s.bitsPerSecond <= 0) {
    error = "unusable picture size, rate or bit rate";
    return nullptr;
  }
  x264_param_t p;
  if (x264_param_default_preset(&p, s.preset.c_str(), nullptr) < 0) {
    error = "no x264 preset \"" + s.preset + "\"";
    return nullptr;
  }
  p.i_log_level = X264_LOG_NONE;
  p.i_threads = s.threads > 0 ? s.threads : X264_THREADS_AUTO;
  // Threads on slices of one frame, not on frames in a row: each frame's size comes back before
  // the next frame's quantiser is chosen.
  p.b_sliced_threads = 1;
  p.i_width = s.width;
  p.i_height = s.height;
  p.i_csp = X264_CSP_I420;
  p.i_fps_num = std::uint32_t(s.framesPerSecond);
  p.i_fps_den = 1;
  p.i_timebase_num = 1;
  p.i_timebase_den = std::uint32_t(s.timeScale);
  p.i_bframe = 0;
  // Key frames where the writer puts them, so that the quantiser knows which frame is one.
  p.i_keyint_max = std::max(1, s.keyInterval);
  p.i_scenecut_threshold = 0;
  p.b_repeat_headers = 0;
  p.b_annexb = 1;
  p.vui.i_colorprim = 1;  // BT.709
  p.vui.i_transfer = 1;
  p.vui.i_colmatrix = 1;
  p.vui.b_fullrange = 0;
  // The quantiser comes with each frame. At a constant quantiser x264 clamps a given one to the
  // span its I, P and B quantisers make; these factors stretch that span over every quantiser
  // the rate needs (there are no B-frames, and every frame's quantiser is given).
  p.rc.i_rc_method = X264_RC_CQP;
  p.rc.i_qp_constant = 50;
  p.rc.f_ip_factor = 0.1f;   // I at 50 + 20
  p.rc.f_pb_factor = 0.01f;  // B at 50 - 40
  static_assert(BitRateQuantiser::kMinQp >= 10 && BitRateQuantiser::kMaxQp <= 69);
  if (x264_param_apply_profile(&p, "high") < 0) {
    error = "x264 cannot code High profile";
    return nullptr;
  }
  auto state = std::make_unique<State>(s);
  // x264 starts its threads here and they take this thread's name.
  char callerName[16] = {};
  const bool rename = !s.threadName.empty() && pthread_getname_np(pthread_self(), callerName, sizeof callerName) == 0;
  if (rename) pthread_setname_np(pthread_self(), s.threadName.substr(0, 15).c_str());
  state->encoder = x264_encoder_open(&p);
  if (rename) pthread_setname_np(pthread_self(), callerName);
  if (!state->encoder) {
    error = "x264 refused the settings";
    return nullptr;
  }
  std::unique_ptr<X264Encoder> encoder(new X264Encoder(std::move(state)));
  x264_nal_t* nals = nullptr;
  int count = 0;
  if (x264_encoder_headers(encoder->state_->encoder, &nals, &count) < 0) {
    error = "x264 made no stream headers";
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    // x264's own banner stays out of the container's headers.
    if (nals[i].i_type == NAL_SEI) continue;
    encoder->headers_.insert(encoder->headers_.end(), nals[i].p_payload, nals[i].p_payload + nals[i].i_payload);
  }
  return encoder;
}

X264Encoder::X264Encoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
X264Encoder::~X264Encoder() = default;

bool X264Encoder::encode(const std::uint8_t* const planes[3], const int strides[3], std::int64_t pts,
                         const PacketSink& sink) {
  State& st = *state_;
  x264_picture_t in;
  x264_picture_init(&in);
  in.img.i_csp = X264_CSP_I420;
  in.img.i_plane = 3;
  for (int i = 0; i < 3; ++i) {
    in.img.plane[i] = const_cast<std::uint8_t*>(planes[i]);  // x264 copies the picture in
    in.img.i_stride[i] = strides[i];
  }
  in.i_pts = pts;
  const bool key = st.frames % st.keyInterval == 0;
  in.i_type = key ? X264_TYPE_IDR : X264_TYPE_AUTO;
  const double seconds = st.frames == 0 ? 0 : double(pts - st.lastPts) / st.timeScale;
  in.i_qpplus1 = st.quantiser.next(key, seconds) + 1;
  ++st.frames;
  st.lastPts = pts;
  x264_picture_t out;
  x264_nal_t* nals = nullptr;
  int count = 0;
  const int bytes = x264_encoder_encode(st.encoder, &nals, &count, &in, &out);
  return st.deliver(bytes, nals, count, out, sink);
}

bool X264Encoder::flush(const PacketSink& sink) {
  State& st = *state_;
  while (x264_encoder_delayed_frames(st.encoder) > 0) {
    x264_picture_t out;
    x264_nal_t* nals = nullptr;
    int count = 0;
    const int bytes = x264_encoder_encode(st.encoder, &nals, &count, nullptr, &out);
    if (!st.deliver(bytes, nals, count, out, sink)) return false;
  }
  return true;
}

}  // namespace cw::detail
