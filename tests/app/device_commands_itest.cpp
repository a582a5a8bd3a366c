// The device commands against the sound server of scripts/test-env: a null
// sink loaded while the application runs shows in the next list, and once
// selected its monitor is what a dictation records; the access probe opens
// the real default source, and fails with its warning on a dead server.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <cstdlib>
#include <thread>

#include "app/command_registry.h"
#include "commands/audio/commands.h"
#include "command_kit/command_declaration.h"
#include "app/setup_env.h"
#include "audio/recording.h"
#include "shell/fake/fake_shell.h"
#include "support/log_capture.h"
#include "support/pulse_module.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::app {
namespace {

using CallJson = nlohmann::json;

class EveryFrameIsSpeech final : public audio::vad::VoiceActivityDetector {
 public:
  Result<audio::vad::VadFrame> push_frame(std::span<const float> frame) override {
    return audio::vad::VadFrame::speech(frame);
  }
};

struct PulseDeviceRig {
  testing::TempDir dir;
  testing::LogCapture logs;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  SetupEnvironment env = test_setup_environment(dir.path());
  std::unique_ptr<AsyncRuntime> runtime = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{1, 1});
  std::unique_ptr<command_kit::CommandDispatcher> dispatcher;

  explicit PulseDeviceRig(std::shared_ptr<os::AudioHost> host) {
    env.audio_host = std::move(host);
    env.create_detector = [](const std::string&) -> Result<std::unique_ptr<audio::vad::VoiceActivityDetector>> {
      return std::unique_ptr<audio::vad::VoiceActivityDetector>(std::make_unique<EveryFrameIsSpeech>());
    };
    fake->set_run_main_tasks_immediately(true);
    auto set_up = setup_app(app, SetupFlags{}, env);
    EXPECT_TRUE(set_up.is_ok()) << set_up.error();
    dispatcher = std::make_unique<command_kit::CommandDispatcher>(app, runtime.get(), registered_commands(env.paths));
    fake->set_command_handler([this](shell::CommandCall&& call) { return dispatcher->invoke_handler(std::move(call)); });
  }
  ~PulseDeviceRig() {
    fake->set_command_handler(nullptr);
    runtime->shutdown();
    if (auto recorder = this->recorder()) recorder->stop_microphone_stream();
    end_app(*fake);
  }
  std::string call(const std::string& name, CallJson args = CallJson::object()) {
    auto answer = fake->call_command(name, std::move(args), "main", std::chrono::seconds(20));
    if (!answer) return "<no answer>";
    return answer->ok ? answer->json_text : "error: " + answer->error;
  }
  std::shared_ptr<audio::AudioRecordingManager> recorder() const {
    return app.try_state<audio::AudioRecordingManager>();
  }
};

double rms(const std::vector<float>& samples) {
  double sum = 0;
  for (float s : samples) sum += static_cast<double>(s) * s;
  return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

class PulseDeviceCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("BRINDLOW_TEST_PULSE")) GTEST_SKIP() << "needs the PulseAudio server of scripts/test-env";
  }
};

TEST_F(PulseDeviceCommands, ANewSinkIsListedAndWhenSelectedItsMonitorIsRecorded) {
  auto host = os::make_pulse_host();
  ASSERT_TRUE(host.is_ok()) << host.error();
  PulseDeviceRig rig(std::move(host).value());

  const std::string sink_name = testing::unique_device_name("brindlow_selected_mic");
  const std::string description = testing::unique_device_name("SelectedMic");
  const std::string monitor = "Monitor of " + description;
  const auto before = CallJson::parse(rig.call("get_available_microphones"));
  for (const auto& entry : before) ASSERT_NE(entry["name"], monitor);

  testing::PulseModule sink(
      {"module-null-sink", "sink_name=" + sink_name, "sink_properties=device.description=" + description});
  ASSERT_TRUE(sink.loaded());
  const auto listed = CallJson::parse(rig.call("get_available_microphones"));
  ASSERT_EQ(listed[0]["index"], "default");
  std::string index;
  for (const auto& entry : listed) {
    if (entry["name"] == monitor) index = entry["index"];
  }
  ASSERT_FALSE(index.empty()) << listed.dump();

  ASSERT_EQ(rig.call("set_selected_microphone", {{"deviceName", index}}), "null");
  EXPECT_EQ(rig.env.settings.read().selected_microphone, monitor);
  EXPECT_EQ(rig.call("get_selected_microphone"), CallJson(index).dump());

  const auto tone = rig.dir / "tone.wav";
  auto made = testing::run_process({"/usr/bin/sox", "-n", "-r", "48000", "-c", "1", tone.string(), "synth", "1.2",
                                    "sine", "440", "gain", "-6"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  ASSERT_TRUE(rig.recorder()->try_start_recording("transcribe"));
  // Played into the new sink only: the default source hears nothing of it.
  auto played = testing::run_process({"/usr/bin/paplay", "-d", sink_name, tone.string()});
  ASSERT_EQ(played.exit_code, 0) << played.err;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the capture's own latency
  auto samples = rig.recorder()->stop_recording("transcribe");
  ASSERT_TRUE(samples.has_value());
  EXPECT_GT(rms(*samples), 0.05) << "the tone did not reach the recording";
  EXPECT_EQ(rig.call("probe_microphone_access"), "true");
}

// The microphone is unplugged after a dictation and plugged in again: the
// lost stream stops counting as open, a start meanwhile names the missing
// microphone, the server's notice of its return opens the stream again,
// and what is played into it is recorded.
TEST_F(PulseDeviceCommands, AMicrophoneUnpluggedAndPluggedInAgainRecordsAgain) {
  auto host = os::make_pulse_host();
  ASSERT_TRUE(host.is_ok()) << host.error();
  PulseDeviceRig rig(std::move(host).value());
  const std::string sink_name = testing::unique_device_name("brindlow_replugged_mic");
  const std::string description = testing::unique_device_name("RepluggedMic");
  const std::vector<std::string> module{"module-null-sink", "sink_name=" + sink_name,
                                        "sink_properties=device.description=" + description};
  auto sink = std::make_unique<testing::PulseModule>(module);
  ASSERT_TRUE(sink->loaded());
  // Chosen by name: the returning device gets a new number from the server.
  auto chosen = rig.env.settings.read();
  chosen.selected_microphone = "Monitor of " + description;
  chosen.selected_microphone_index.reset();
  rig.env.settings.write(chosen);

  const auto tone = rig.dir / "tone.wav";
  auto made = testing::run_process({"/usr/bin/sox", "-n", "-r", "48000", "-c", "1", tone.string(), "synth", "1.2",
                                    "sine", "440", "gain", "-6"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  auto dictate = [&]() -> std::optional<std::vector<float>> {
    if (!rig.recorder()->try_start_recording("transcribe")) return std::nullopt;
    auto played = testing::run_process({"/usr/bin/paplay", "-d", sink_name, tone.string()});
    EXPECT_EQ(played.exit_code, 0) << played.err;
    return rig.recorder()->stop_recording("transcribe");
  };
  auto first = dictate();
  ASSERT_TRUE(first.has_value()) << rig.recorder()->last_audio_error().value_or("");
  EXPECT_GT(rms(*first), 0.05);

  sink->unload();
  ASSERT_TRUE(testing::wait_for([&] { return !rig.recorder()->is_stream_open(); }));
  EXPECT_FALSE(rig.recorder()->try_start_recording("transcribe"));
  EXPECT_EQ(rig.recorder()->last_audio_error(),
            "Selected microphone 'Monitor of " + description + "' is no longer available");

  sink = std::make_unique<testing::PulseModule>(module);
  ASSERT_TRUE(sink->loaded());
  ASSERT_TRUE(testing::wait_for([&] { return rig.recorder()->is_stream_open(); }, std::chrono::seconds(20)))
      << "the server's notice did not bring the stream back";
  // The watcher says so once it has seen the stream open, a moment later.
  EXPECT_TRUE(testing::wait_for(
      [&] { return rig.logs.contains("Microphone stream reopened on the current input device"); }))
      << "the reopening was not logged";
  auto again = dictate();
  ASSERT_TRUE(again.has_value()) << rig.recorder()->last_audio_error().value_or("");
  EXPECT_GT(rms(*again), 0.05) << "the returned microphone was not recorded";
}

// The server's default input, put back when the test ends however it ends:
// the next test of the run reads it.
class DefaultSourceKept {
 public:
  DefaultSourceKept() {
    auto got = testing::run_process({"/usr/bin/pactl", "get-default-source"});
    EXPECT_EQ(got.exit_code, 0) << got.err;
    kept_ = got.out.substr(0, got.out.find_first_of("\r\n"));
  }
  ~DefaultSourceKept() {
    if (!kept_.empty()) (void)testing::run_process({"/usr/bin/pactl", "set-default-source", kept_});
  }
  DefaultSourceKept(const DefaultSourceKept&) = delete;
  DefaultSourceKept& operator=(const DefaultSourceKept&) = delete;

 private:
  std::string kept_;
};

void set_default_source(const std::string& source) {
  auto set = testing::run_process({"/usr/bin/pactl", "set-default-source", source});
  ASSERT_EQ(set.exit_code, 0) << set.err;
}

std::size_t lines_with(const testing::LogCapture& logs, const std::string& fragment) {
  std::size_t n = 0;
  for (const auto& message : logs.messages()) n += message.find(fragment) != std::string::npos;
  return n;
}

// With the microphone setting on the default input the stream follows the
// server's default source: when another is chosen, when the one in use is
// unplugged and, plugged back, chosen again, and (after it stops) when the
// choice changes during a dictation, which keeps what it recorded.
TEST_F(PulseDeviceCommands, TheDefaultInputIsFollowedAsItChanges) {
  auto host = os::make_pulse_host();
  ASSERT_TRUE(host.is_ok()) << host.error();
  PulseDeviceRig rig(std::move(host).value());
  DefaultSourceKept kept;
  auto module_of = [](const std::string& sink) {
    return std::vector<std::string>{"module-null-sink", "sink_name=" + sink,
                                    "sink_properties=device.description=" + sink};
  };
  const std::string first = testing::unique_device_name("brindlow_first_mic");
  const std::string second = testing::unique_device_name("brindlow_second_mic");
  auto first_sink = std::make_unique<testing::PulseModule>(module_of(first));
  testing::PulseModule second_sink(module_of(second));
  ASSERT_TRUE(first_sink->loaded() && second_sink.loaded());
  ASSERT_FALSE(rig.env.settings.read().selected_microphone.has_value());

  const auto tone = rig.dir / "tone.wav";
  auto made = testing::run_process({"/usr/bin/sox", "-n", "-r", "48000", "-c", "1", tone.string(), "synth", "1.2",
                                    "sine", "440", "gain", "-6"});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  // Played into one sink only: the rms tells which source the stream is on.
  auto dictate_into = [&](const std::string& sink) -> double {
    if (!rig.recorder()->try_start_recording("transcribe")) {
      ADD_FAILURE() << "no start: " << rig.recorder()->last_audio_error().value_or("");
      return -1;
    }
    auto played = testing::run_process({"/usr/bin/paplay", "-d", sink, tone.string()});
    EXPECT_EQ(played.exit_code, 0) << played.err;
    auto samples = rig.recorder()->stop_recording("transcribe");
    return samples ? rms(*samples) : -1;
  };
  const std::string moved = "Microphone stream moved to the current input device";
  auto wait_for_moves = [&](std::size_t count) {
    return testing::wait_for([&] { return lines_with(rig.logs, moved) >= count; }, std::chrono::seconds(20));
  };

  set_default_source(first + ".monitor");
  ASSERT_TRUE(rig.recorder()->start_microphone_stream().is_ok()) << rig.recorder()->last_audio_error().value_or("");
  EXPECT_GT(dictate_into(first), 0.05) << "the stream did not open on the default input";

  // Another default chosen in the sound settings.
  set_default_source(second + ".monitor");
  ASSERT_TRUE(wait_for_moves(1)) << "the stream stayed on the former default input";
  EXPECT_GT(dictate_into(second), 0.05) << "the new default input was not recorded";
  EXPECT_LT(dictate_into(first), 0.01) << "the former default input is still recorded";

  // Chosen again during a dictation: the dictation keeps its device and
  // what it recorded; the stream moves once it stopped.
  ASSERT_TRUE(rig.recorder()->try_start_recording("transcribe"));
  auto played = testing::run_process({"/usr/bin/paplay", "-d", second, tone.string()});
  ASSERT_EQ(played.exit_code, 0) << played.err;
  set_default_source(first + ".monitor");
  // The server's notice of the new default arrives meanwhile; a deferred
  // move leaves no mark of its own to wait for.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(lines_with(rig.logs, moved), 1u) << "the stream moved under a running dictation";
  auto kept_samples = rig.recorder()->stop_recording("transcribe");
  ASSERT_TRUE(kept_samples.has_value());
  EXPECT_GT(rms(*kept_samples), 0.05) << "the running dictation lost what it recorded";
  ASSERT_TRUE(wait_for_moves(2)) << "the stream did not move after the dictation stopped";
  EXPECT_GT(dictate_into(first), 0.05);

  // The microphone in use unplugged: the stream comes back on whatever the
  // server falls back to; plugged in and chosen again, it is recorded.
  first_sink->unload();
  ASSERT_TRUE(testing::wait_for(
      [&] { return rig.logs.contains("Microphone stream reopened on the current input device"); },
      std::chrono::seconds(20)));
  first_sink = std::make_unique<testing::PulseModule>(module_of(first));
  ASSERT_TRUE(first_sink->loaded());
  set_default_source(first + ".monitor");
  ASSERT_TRUE(wait_for_moves(3)) << "the stream stayed on the fallback input";
  EXPECT_GT(dictate_into(first), 0.05) << "the microphone plugged back in was not recorded";
}

TEST_F(PulseDeviceCommands, TheProbeIsFalseWithItsWarningWhenTheServerIsGone) {
  const char* kept = std::getenv("PULSE_SERVER");
  const std::string previous = kept ? kept : "";
  testing::TempDir dir;
  ::setenv("PULSE_SERVER", ("unix:" + (dir / "no-server").string()).c_str(), 1);
  // The host connects at its first use, so the address stays set until the
  // probe has run.
  auto host = os::make_pulse_host();
  ASSERT_TRUE(host.is_ok()) << host.error();

  testing::LogCapture logs;
  auto fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  app.manage<os::AudioHost>(std::move(host).value());
  AsyncRuntime runtime(AsyncRuntime::Options{1, 1});
  command_kit::CommandDispatcher dispatcher(app, &runtime, command_kit::entries_of(commands::audio::declarations(), AppPaths{}));
  fake->set_command_handler([&](shell::CommandCall&& call) { return dispatcher.invoke_handler(std::move(call)); });
  auto answer = fake->call_command("probe_microphone_access", CallJson::object(), "main", std::chrono::seconds(20));
  ASSERT_TRUE(answer && answer->ok);
  EXPECT_EQ(answer->json_text, "false");
  EXPECT_TRUE(logs.contains("[mic-probe] Failed to open input device: "));
  if (kept) {
    ::setenv("PULSE_SERVER", previous.c_str(), 1);
  } else {
    ::unsetenv("PULSE_SERVER");
  }
  fake->set_command_handler(nullptr);
  runtime.shutdown();
}

}  // namespace
}  // namespace brindlow::app
