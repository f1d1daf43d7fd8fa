/*
 * Tests drive a CommandRouter built over a real TeleprompterModel and a RecordingModelActions
 * adapter that wraps the fixture's RecordingModel, so the named actions "virtualCamera" and
 * "record" reach the recording model. SetUp builds the recording model, refreshes devices and
 * grants access, and only then creates the model, adapter and router. Work lands on queues: main
 * handles state and session updates, processing handles the recorder. Tests drain them in turn
 * before checking. The same adapter also serves as RemoteRecordingActions, whose publishers give
 * the current value on subscription and then each assignment.
 */
#include "app/delegate/RecordingModelActions.h"

#include <gtest/gtest.h>

#include "app/control/CommandRouter.h"
#include "app/model/TeleprompterModel.h"
#include "tests/capture/detail/RecordingFixture.h"
#include "tests/fakes/FakeFontLookup.h"
#include "tests/fakes/FakeScreenProvider.h"

namespace cw::test {
namespace {

// The router over the real recording model: the two recording actions through the adapter.
class RecordingModelActionsTest : public RecordingFixture {
 protected:
  void SetUp() override {
    useLaptop();
    recording = make();
    recording->refreshDevices();
    grantAccess(*recording);
    // Clearing here drops the calls made while devices were refreshed and access granted, so each
    // test's session counts reflect only its own presses.
    session.calls.clear();
    model = std::make_unique<TeleprompterModel>(*prefs, screens, fonts, main);
    actions = std::make_unique<RecordingModelActions>(*recording);
    router = std::make_unique<CommandRouter>(*model, *actions);
  }
  // Released in reverse order of creation: the router refers to the model and adapter, and the
  // adapter to the recording model, so each goes before what it refers to.
  void TearDown() override {
    router.reset();
    actions.reset();
    model.reset();
  }

  FakeScreenProvider screens;
  FakeFontLookup fonts;
  std::unique_ptr<RecordingModel> recording;
  std::unique_ptr<TeleprompterModel> model;
  std::unique_ptr<RecordingModelActions> actions;
  std::unique_ptr<CommandRouter> router;
};

TEST_F(RecordingModelActionsTest, VirtualCameraToggleRunsOneSessionUpdatePerPress) {
  // Records every value assigned to the flag, so a press that assigned twice would show up as an
  // extra entry.
  Recorder<bool> assignments(recording->virtualCameraEnabled());

  router->performAction("virtualCamera");
  main.runUntilIdle();
  EXPECT_TRUE(recording->virtualCameraEnabled()());
  EXPECT_TRUE(session.running);
  EXPECT_EQ(session.count("configureAndStart"), 1);

  router->performAction("virtualCamera");
  main.runUntilIdle();
  EXPECT_FALSE(recording->virtualCameraEnabled()());
  EXPECT_FALSE(session.running) << "nothing else needs the camera";
  EXPECT_EQ(session.count("stop"), 1);
  EXPECT_EQ(assignments.values, (std::vector<bool>{true, false})) << "one assignment per press";
}

TEST_F(RecordingModelActionsTest, RecordStartsAndStopsTheRecordingModel) {

  router->performAction("record");
  main.runUntilIdle();
  // Starting a recording crosses to the processing queue and back, so main is drained again
  // afterwards before the published state is checked.
  processing.runUntilIdle();
  main.runUntilIdle();
  EXPECT_TRUE(recording->isRecording()());
  EXPECT_TRUE(actions->isRecording());

  router->performAction("record");
  main.runUntilIdle();
  processing.runUntilIdle();
  EXPECT_FALSE(recording->isRecording()());
  EXPECT_EQ(recorder.finishes, 1);
}

TEST_F(RecordingModelActionsTest, RecordIntoAnUnwritableFolderStartsNothing) {
  folder.writable = false;

  router->performAction("record");
  main.runUntilIdle();
  EXPECT_FALSE(recording->isRecording()());
  EXPECT_TRUE(recording->lastRecordingError()().has_value());
  EXPECT_EQ(recorder.finishes, 0);
}

TEST_F(RecordingModelActionsTest, ThePhoneSeesBothFlagsCurrentValueFirstThenEveryAssignment) {
  std::vector<bool> virtualCamera, recordingFlag;
  // Subscribing delivers the current value at once, which is why each vector already holds one
  // false before any action.
  Cancellable a = actions->virtualCameraEnabledPublisher().sink([&](bool v) { virtualCamera.push_back(v); });
  Cancellable b = actions->isRecordingPublisher().sink([&](bool v) { recordingFlag.push_back(v); });
  EXPECT_EQ(virtualCamera, (std::vector<bool>{false}));
  EXPECT_EQ(recordingFlag, (std::vector<bool>{false}));

  RemoteRecordingActions& remote = *actions;  // the same adapter serves the phone
  remote.setVirtualCameraEnabled(true);
  remote.startRecording();
  main.runUntilIdle();
  processing.runUntilIdle();
  main.runUntilIdle();
  EXPECT_EQ(virtualCamera, (std::vector<bool>{false, true}));
  EXPECT_EQ(recordingFlag.back(), true);
  EXPECT_TRUE(remote.isRecording());
  EXPECT_EQ(session.count("configureAndStart"), 1) << "one session update for the assignment";
}

}  // namespace
}  // namespace cw::test
