// The real capture session with every call written down in order, so a test can check the
// order of a configuration.
#pragma once

#include <string>
#include <vector>

#include "platform/media/MediaCaptureSession.h"

namespace cw::test {

// Labels journal entries; any media type other than video reads as audio.
inline std::string kindWord(CaptureMediaType t) { return t == CaptureMediaType::video ? "video" : "audio"; }

// The real session, with every call written down in order.
class JournalingCaptureSession final : public CaptureSession {
 public:
  // Holds entries such as "begin", "add video cam-usb", "remove audio output" and "start".
  // Read-only queries are forwarded without an entry.
  std::vector<std::string> journal;
  // Each change is written to the journal before it is forwarded here. The journal therefore lists
  // every call in call order, whatever the real session does with it.
  MediaCaptureSession real;

  void beginConfiguration() override {
    journal.push_back("begin");
    real.beginConfiguration();
  }
  void commitConfiguration() override {
    journal.push_back("commit");
    real.commitConfiguration();
  }
  std::vector<std::shared_ptr<CaptureDeviceInput>> inputs() const override { return real.inputs(); }
  bool canAddInput(const CaptureDeviceInput& i) const override { return real.canAddInput(i); }
  void addInput(std::shared_ptr<CaptureDeviceInput> i) override {
    // Names the media type and unique ID; for example, a video input of device cam-usb gives "add
    // video cam-usb".
    journal.push_back("add " + kindWord(i->mediaType()) + " " + i->uniqueID());
    real.addInput(std::move(i));
  }
  void removeInput(const std::shared_ptr<CaptureDeviceInput>& i) override {
    journal.push_back("remove " + kindWord(i->mediaType()) + " " + i->uniqueID());
    real.removeInput(i);
  }
  std::vector<std::shared_ptr<CaptureOutput>> outputs() const override { return real.outputs(); }
  bool canAddOutput(const CaptureOutput& o) const override { return real.canAddOutput(o); }
  void addOutput(std::shared_ptr<CaptureOutput> o) override {
    // Outputs carry no ID, so two outputs of one media type leave identical entries.
    journal.push_back("add " + kindWord(o->mediaType()) + " output");
    real.addOutput(std::move(o));
  }
  void removeOutput(const std::shared_ptr<CaptureOutput>& o) override {
    journal.push_back("remove " + kindWord(o->mediaType()) + " output");
    real.removeOutput(o);
  }
  bool canSetSessionPreset(CaptureSessionPreset p) const override { return real.canSetSessionPreset(p); }
  void setSessionPreset(CaptureSessionPreset p) override {
    // Also journals the preset's name, so a test can check which preset was chosen and when.
    journal.push_back("preset " + std::string(presetName(p)));
    real.setSessionPreset(p);
  }
  CaptureSessionPreset sessionPreset() const override { return real.sessionPreset(); }
  void startRunning() override {
    journal.push_back("start");
    real.startRunning();
  }
  void stopRunning() override {
    journal.push_back("stop");
    real.stopRunning();
  }
  bool isRunning() const override { return real.isRunning(); }
};

}  // namespace cw::test
