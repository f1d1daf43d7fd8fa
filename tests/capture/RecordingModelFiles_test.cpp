// Where a recording's file is made, on the recording model with real folders: the private
// folder made ready at every start and refused unless it is the user's own alone, the file
// reserved there under a name nobody else holds; the quit refusing new recordings; and no
// work posted to the main queue once the model is gone.
#include <sys/stat.h>

#include <fstream>

#include "app/capture/recording/RecordingFileName.h"
#include "tests/capture/detail/RecordingFixture.h"

namespace cw::test {
namespace {

namespace fs = std::filesystem;

class RecordingFiles : public RecordingFixture {
 protected:
  std::unique_ptr<RecordingModel> m;

  void SetUp() override {
    useLaptop();
    m = make();
    grantAccess(*m);
  }
  static unsigned modeOf(const fs::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
  }
};

TEST_F(RecordingFiles, APrivateFolderThatIsNotTheUsersOwnAloneIsRefused) {
  // A folder anyone may write in, as /tmp is.
  const fs::path shared = cache.path() / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  struct Case {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"a link to a shared folder", [&] { fs::create_directory_symlink(shared, temporaryFolder); }},
      {"a folder of mode 1777", [&] {
         fs::create_directory(temporaryFolder);
         ::chmod(temporaryFolder.c_str(), 01777);
       }},
      {"a folder others may read", [&] {
         fs::create_directory(temporaryFolder);
         ::chmod(temporaryFolder.c_str(), 0755);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(temporaryFolder);
    fs::create_directories(temporaryFolder.parent_path());
    c.arrange();
    m->startRecording();
    EXPECT_FALSE(m->isRecording()());
    EXPECT_TRUE(recorder.armed.empty());
    ASSERT_TRUE(m->lastRecordingError()());
    const std::string& text = *m->lastRecordingError()();
    EXPECT_EQ(text.rfind("Cannot record: " + temporaryFolder.string(), 0), 0u) << text;
    EXPECT_TRUE(fs::is_empty(shared)) << "nothing written where others could reach it";
    EXPECT_FALSE(m->hasRecordingInFlight());
  }
}

TEST_F(RecordingFiles, AFolderACacheCleanerRemovedIsMadeAgainAtTheNextStart) {
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    m->startRecording();
    ASSERT_TRUE(m->isRecording()()) << m->lastRecordingError()().value_or("");
    ASSERT_EQ(recorder.armed.size(), std::size_t(i + 1));
    const fs::path armed = recorder.armed.back();
    EXPECT_EQ(armed.parent_path(), temporaryFolder);
    EXPECT_EQ(modeOf(temporaryFolder), 0700u);
    // The file is there from the start: the name is this recording's.
    EXPECT_TRUE(fs::is_regular_file(armed));
    EXPECT_EQ(fs::file_size(armed), 0u);
    EXPECT_EQ(modeOf(armed), 0600u);
    m->stopRecording();
    recorder.end({RecordingEnd::Kind::noPicture, {}, std::nullopt});
    main.runUntilIdle();
    // A cache cleaner removes the application's cache folder between two recordings.
    fs::remove_all(cache.path() / "cuewright");
  }
}

TEST_F(RecordingFiles, ANameAnotherRecordingHoldsIsPassedOver) {
  // Another copy started in the same second and holds the name in the shared private folder;
  // a third name is in the save folder already.
  const std::string stem = fs::path(recordingFileName(wall.now())).stem().string();
  fs::create_directories(temporaryFolder);
  ::chmod(temporaryFolder.c_str(), 0700);
  { std::ofstream(temporaryFolder / (stem + ".mov")) << "the other's movie"; }
  ScratchFolder save("cw-rec-save");
  folder.initial = save.path();
  m = make();
  grantAccess(*m);
  { std::ofstream(save.path() / (stem + "_2.mov")) << "saved before"; }
  m->startRecording();
  ASSERT_EQ(recorder.armed.size(), 1u);
  EXPECT_EQ(recorder.armed[0].filename(), stem + "_3.mov");
  EXPECT_EQ(fs::file_size(temporaryFolder / (stem + ".mov")), 17u) << "untouched";
}

TEST_F(RecordingFiles, WhileQuittingNoRecordingStarts) {
  m->startRecording();
  ASSERT_TRUE(m->isRecording()());
  m->prepareForQuit();
  EXPECT_FALSE(m->isRecording()());
  EXPECT_EQ(recorder.finishes, 1);
  // A record command from the keyboard, a pedal or the phone during the wait.
  m->startRecording();
  EXPECT_FALSE(m->isRecording()());
  EXPECT_EQ(recorder.armed.size(), 1u);

  // An access answer that arrives during the quit begins nothing either.
  access.reset();
  session.running = false;
  auto asking = make();
  asking->startRecording();  // access unknown: the system is asked
  asking->prepareForQuit();
  answerAccess(true, true);
  EXPECT_FALSE(asking->isRecording()());
  EXPECT_EQ(recorder.armed.size(), 1u);
}

// A main queue that counts what reaches it.
class CountingQueue final : public Scheduler {
 public:
  explicit CountingQueue(Scheduler& inner) : inner_(inner) {}
  void post(std::function<void()> work) override {
    ++posts;
    inner_.post(std::move(work));
  }
  void schedule(std::shared_ptr<WorkItem> item, Duration delay) override {
    ++posts;
    inner_.schedule(std::move(item), delay);
  }
  [[nodiscard]] MonoTime now() const override { return inner_.now(); }
  int posts = 0;

 private:
  Scheduler& inner_;
};

TEST_F(RecordingFiles, AWriterFinishingAfterTheModelWentPostsNothing) {
  CountingQueue queue(main);
  auto model = std::make_unique<RecordingModel>(RecordingModel::Services{
      *prefs, queue, processing, wall, devices, access, session, recorder, folder, temporaryFolder, nullptr});
  session.running = true;
  model->startRecording();
  ASSERT_TRUE(model->isRecording()());
  model->stopRecording();
  model.reset();
  main.runUntilIdle();
  const int before = queue.posts;
  // The writer's thread ends late, at teardown, when the queue may be gone as well.
  recorder.end({RecordingEnd::Kind::finished, recorder.armed.back(), std::nullopt});
  recorder.callbacks.writerFailed("late");
  EXPECT_EQ(queue.posts, before);
}

}  // namespace
}  // namespace cw::test
