// Audio made at test time with the real tools: espeak-ng speaks, sox trims, pads, mixes
// noise and converts. Files live in a scratch folder removed with the object. Tools are
// found on PATH and run without a shell. Test thread only.
//
//   AudioFixtures audio;
//   auto speech = audio.speak("hello", "Good morning");          // trimmed, mono 22050 Hz
//   audio.sox({"-R", speech, audio.path("padded.wav"), "pad", "1", "1"});
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace cw::test {

class AudioFixtures {
 public:
  AudioFixtures() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cw-audio-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~AudioFixtures() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  AudioFixtures(const AudioFixtures&) = delete;
  AudioFixtures& operator=(const AudioFixtures&) = delete;

  [[nodiscard]] std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // Runs a program from PATH; throws unless it exits with 0.
  static void run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot run " + argv[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      throw std::runtime_error(argv[0] + " failed");
  }

  void sox(std::vector<std::string> args) const {
    args.insert(args.begin(), "sox");
    run(args);
  }

  // espeak-ng speaks `text` (US English unless another voice is named, at its default 175
  // words per minute unless told), trimmed of leading and trailing silence.
  [[nodiscard]] std::string speak(const std::string& name, const std::string& text, const std::string& voice = "en-us",
                                  int wordsPerMinute = 175) const {
    const std::string raw = path(name + "-raw.wav");
    const std::string trimmed = path(name + ".wav");
    run({"espeak-ng", "-v", voice, "-s", std::to_string(wordsPerMinute), "-w", raw, text});
    sox({raw, trimmed, "silence", "1", "0.01", "0.1%", "reverse", "silence", "1", "0.01", "0.1%", "reverse"});
    return trimmed;
  }

  // Pink noise of `seconds` at `volume` (linear), repeatable, mono at `rate`.
  [[nodiscard]] std::string pinkNoise(const std::string& name, double seconds, double volume, int rate) const {
    const std::string out = path(name + ".wav");
    sox({"-R", "-n", "-r", std::to_string(rate), "-c", "1", "-b", "16", out, "synth", std::to_string(seconds),
         "pinknoise", "vol", std::to_string(volume)});
    return out;
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace cw::test
