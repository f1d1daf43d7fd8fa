// The recording tab's decisions: the block per access status, the device rows, the quality
// and frame-rate entries, the frame-rate writer and the last-recording line.
#include "app/settings/RecordingTabLook.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/fakes/TestValues.h"

namespace cw::test {
namespace {

using Status = RecordingModel::PermissionStatus;

// Each access status selects exactly one block.
TEST(RecordingTabLook, PermissionBlock) {
  EXPECT_EQ(recordingBlock(Status::unknown), RecordingBlock::noteAndSections);
  EXPECT_EQ(recordingBlock(Status::denied), RecordingBlock::deniedBanner);
  EXPECT_EQ(recordingBlock(Status::granted), RecordingBlock::sections);
}

// Each Case holds references to the vectors above, which outlive the loop.
TEST(RecordingTabLook, DeviceRows) {
  const std::vector<CaptureDevice> none;
  const std::vector<CaptureDevice> cams = {{"usb-1", "Desk Cam"}, {"usb-2", "Room Cam"}};
  const std::vector<CaptureDevice> mics = {{"alsa_input.usb", "USB Mic"}};
  struct Case {
    const std::vector<CaptureDevice>& real;
    const std::vector<CaptureDevice>& mics;
    bool camera, microphone;
  };
  // Only our own camera attached: realCameras() is empty, the microphone row stays.
  for (const Case& c : {Case{none, mics, false, true}, Case{cams, mics, true, true}, Case{cams, none, true, false},
                        Case{none, none, false, false}}) {
    // The camera row depends only on the real cameras, the microphone row only on the microphone
    // list.
    EXPECT_EQ(showsCameraRow(c.real), c.camera);
    EXPECT_EQ(showsMicrophoneRow(c.mics), c.microphone);
  }
  // Each entry's label is the device name and its tag the device id, in the list's order.
  EXPECT_EQ(deviceEntries(cams), (std::vector<PickerEntry>{{"Desk Cam", "usb-1"}, {"Room Cam", "usb-2"}}));
}

TEST(RecordingTabLook, QualityEntriesInListOrder) {
  EXPECT_EQ(qualityEntries(), (std::vector<PickerEntry>{{"4K (3840\u00d72160)", "4K"},
                                                        {"1080p (1920\u00d71080)", "1080p"},
                                                        {"720p (1280\u00d7720)", "720p"},
                                                        {"480p (640\u00d7480)", "480p"}}));
}

TEST(RecordingTabLook, FrameRateEntriesAndSelection) {
  EXPECT_EQ(frameRateEntries({24, 30, 60}),
            (std::vector<PickerEntry>{{"24 fps", "24"}, {"30 fps", "30"}, {"60 fps", "60"}}));
  EXPECT_TRUE(frameRateEntries({}).empty()) << "no row";
  struct Case {
    double fps;
    std::optional<std::string> tag;
  };
  const double huge = std::numeric_limits<double>::max();
  // The tag is the rate truncated to a whole number, so 29.97 gives "29". NaN, infinities,
  // negatives and rates too large for the tag, such as 1e18, give nullopt, while 0 gives "0".
  for (const Case& c : {Case{30.0, "30"}, Case{29.97, "29"}, Case{59.94, "59"}, Case{0.0, "0"}, Case{kNaN, std::nullopt},
                        Case{kInf, std::nullopt}, Case{-kInf, std::nullopt}, Case{-1, std::nullopt},
                        Case{huge, std::nullopt}, Case{1e18, std::nullopt}}) {
    EXPECT_EQ(frameRateSelection(c.fps), c.tag) << c.fps;
  }
  // A rate whose selection is nullopt gets no entry, so three rates give two entries.
  EXPECT_EQ(frameRateEntries({24, kNaN, 30}).size(), 2u) << "a rate without a tag has no entry";
}

TEST(RecordingTabLook, FrameRateWriterSetsOnceWithTheNumberOrTheCurrentValue) {
  struct Case {
    std::string_view text;
    double written;
  };
  const double current = 30;
  // The setter runs exactly once. It gets the number only when the whole text parses as a finite
  // number; otherwise it gets the current value, including for a leading space, trailing letters,
  // "nan", "inf" and an overflowing exponent.
  for (const Case& c : {Case{"60", 60.0}, Case{"24", 24.0}, Case{"29.97", 29.97}, Case{"abc", current},
                        Case{"", current}, Case{"60abc", current}, Case{" 60", current}, Case{"nan", current},
                        Case{"inf", current}, Case{"1e999", current}}) {
    int calls = 0;
    double value = -1;
    writeFrameRate(c.text, current, [&](double v) {
      ++calls;
      value = v;
    });
    EXPECT_EQ(calls, 1) << c.text;
    EXPECT_EQ(value, c.written) << c.text;
  }
}

TEST(RecordingTabLook, LastRecordingLinePrecedence) {
  using K = LastRecordingKind;
  const std::filesystem::path file = "/home/me/Videos/cuewright 2026-12-16 at 17.40.12.mov";
  // A file wins over an error and is shown by its file name alone. An error alone gets the "Error:
  // " prefix, and with neither there is "None yet".
  EXPECT_EQ(lastRecordingLine(file, std::string("disk full")),
            (LastRecordingLine{K::fileName, "cuewright 2026-12-16 at 17.40.12.mov"}));
  EXPECT_EQ(lastRecordingLine(std::nullopt, std::string("disk full")), (LastRecordingLine{K::error, "Error: disk full"}));
  EXPECT_EQ(lastRecordingLine(std::nullopt, std::nullopt), (LastRecordingLine{K::none, "None yet"}));
  // The reveal button appears only when there is a file.
  EXPECT_TRUE(showsRevealButton(file));
  EXPECT_FALSE(showsRevealButton(std::nullopt));
}

}  // namespace
}  // namespace cw::test
