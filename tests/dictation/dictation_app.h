#pragma once
// The running application over fakes for the dictation tests: the real
// start-up with a fake microphone, sound output, one media player, an
// in-memory clipboard and keyboard, the asynchronous runtime, and the
// shortcut and tray seams recorded.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "dictation/dictation_seams.h"
#include "dictation/transcription_coordinator.h"
#include "common/runtime.h"
#include "app/setup.h"
#include "app/setup_env.h"
#include "audio/recording.h"
#include "os/fake/fake_key_synth.h"
#include "os/fake/fake_system_audio.h"
#include "os/fake/memory_clipboard.h"
#include "shell/fake/fake_shell.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace brindlow::dictation {

using State = observability::TranscriptionLifecycleState;

// Speech is whatever is loud: the dictation tests "speak" tones.
class LoudFramesAreSpeech final : public audio::vad::VoiceActivityDetector {
 public:
  Result<audio::vad::VadFrame> push_frame(std::span<const float> frame) override {
    float peak = 0;
    for (float s : frame) peak = std::max(peak, std::fabs(s));
    if (peak > 0.05f) return audio::vad::VadFrame::speech(frame);
    return audio::vad::VadFrame::noise();
  }
};


class RecordingShortcutsSpy final : public RecordingShortcuts {
 public:
  void reset_cancel_confirmation() override { calls.push_back("reset"); }
  void register_recording_shortcuts(const settings::AppSettings&) override { calls.push_back("register"); }
  void unregister_recording_shortcuts() override {
    if (on_unregister) on_unregister();
    calls.push_back("unregister");
  }
  std::vector<std::string> calls;
  std::function<void()> on_unregister;  // set before the dictation starts
};

class TraySpy final : public DictationTray {
 public:
  void set_idle() override { calls.push_back("idle"); }
  void set_recording() override { calls.push_back("recording"); }
  void set_transcribing() override { calls.push_back("transcribing"); }
  std::vector<std::string> calls;
};

// The running application over fakes: a microphone, a sound output, one
// media player and the shortcuts and tray seams recorded.
struct DictationApp {
  testing::TempDir dir;
  std::shared_ptr<shell::fake::FakeShell> fake = std::make_shared<shell::fake::FakeShell>();
  shell::AppHandle app{fake};
  std::shared_ptr<os::FakeSystemAudio> system_audio = std::make_shared<os::FakeSystemAudio>();
  std::shared_ptr<RecordingShortcutsSpy> shortcuts = std::make_shared<RecordingShortcutsSpy>();
  std::shared_ptr<TraySpy> tray = std::make_shared<TraySpy>();
  std::shared_ptr<os::FakeAudioHost> host;
  std::uint32_t microphone = 0;
  std::shared_ptr<os::MemoryClipboard> clipboard = std::make_shared<os::MemoryClipboard>();
  std::shared_ptr<os::FakeKeyboard> keyboard = std::make_shared<os::FakeKeyboard>();
  testing::LogCapture logs;
  std::atomic<bool> stop_main_loop{false};
  std::thread main_loop;
  // Last, so that its tasks end before anything they use goes.
  std::unique_ptr<AsyncRuntime> runtime = std::make_unique<AsyncRuntime>(AsyncRuntime::Options{2, 2});

  // `prepare` registers the test's own states before setup registers the
  // application's (the first registration of a type is the one kept).
  explicit DictationApp(const std::function<void(settings::AppSettings&)>& adjust = nullptr,
                        const std::function<void(const shell::AppHandle&)>& prepare = nullptr,
                        const std::function<void(app::SetupEnvironment&)>& adjust_env = nullptr) {
    settings::AppSettings initial = settings::get_default_settings();
    initial.mute_while_recording = true;
    initial.auto_pause_media = true;
    if (adjust) adjust(initial);
    app::SetupEnvironment env = app::test_setup_environment(dir.path(), initial);
    host = std::make_shared<os::FakeAudioHost>();
    microphone = host->add_device(os::FakeDevice{"Built-in Microphone"});
    host->set_default_input(microphone);
    env.audio_host = host;
    env.system_audio = system_audio;
    env.clipboard = clipboard;
    env.create_detector = [](const std::string&) -> Result<std::unique_ptr<audio::vad::VoiceActivityDetector>> {
      return std::unique_ptr<audio::vad::VoiceActivityDetector>(std::make_unique<LoudFramesAreSpeech>());
    };
    env.key_synth_factory = keyboard->factory();
    if (adjust_env) adjust_env(env);
    system_audio->add_player(os::FakePlayer{"music", true, true});
    app.manage<RecordingShortcuts>(shortcuts);
    app.manage<DictationTray>(tray);
    if (prepare) prepare(app);
    auto done = app::setup_app(app, {}, env);
    EXPECT_TRUE(done.is_ok()) << (done.is_ok() ? "" : done.error());
    app.manage(std::shared_ptr<AsyncRuntime>(runtime.get(), [](AsyncRuntime*) {}));
    // The shell's main loop: main-thread work (the paste above all) runs on
    // a thread of its own, as in the program.
    main_loop = std::thread([this] {
      while (!stop_main_loop.load()) {
        if (fake->run_pending_main_tasks() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    fake->set_main_thread(main_loop.get_id());
  }
  ~DictationApp() {
    runtime->shutdown();
    stop_main_loop = true;
    main_loop.join();
    if (auto recorder = this->recorder()) recorder->cancel_recording();
    // The coordinator thread logs its end; it must not outlive the capture.
    coordinator()->close();
    testing::wait_for([&] { return logs.contains("Transcription coordinator exited"); });
    app::end_app(*fake);
  }

  std::shared_ptr<TranscriptionCoordinator> coordinator() const { return app.try_state<TranscriptionCoordinator>(); }
  std::shared_ptr<audio::AudioRecordingManager> recorder() const {
    return app.try_state<audio::AudioRecordingManager>();
  }
  State stage() const { return coordinator()->current_stage().stage; }
  std::vector<std::string> lifecycle_details() const {
    std::vector<std::string> out;
    for (const auto& event : fake->events_named("transcription-lifecycle")) {
      out.push_back(event.payload["state"].get<std::string>() + ":" + event.payload["detail"].get<std::string>());
    }
    return out;
  }
};

// Plays `mono` (16 kHz) into the fake microphone's stream at the stream's
// own rate (linear interpolation) and channel count, in 10 ms blocks as a
// device delivers them. False when a block could not be delivered.
inline bool speak_into(os::FakeStream& stream, const std::vector<float>& mono_16k) {
  const std::uint32_t rate = stream.config().sample_rate;
  std::vector<float> mono;
  if (rate == 16000) {
    mono = mono_16k;
  } else {
    const double step = 16000.0 / rate;
    for (double t = 0; t + 1 < static_cast<double>(mono_16k.size()); t += step) {
      const auto i = static_cast<std::size_t>(t);
      const double f = t - static_cast<double>(i);
      mono.push_back(static_cast<float>(mono_16k[i] * (1 - f) + mono_16k[i + 1] * f));
    }
  }
  const auto channels = stream.config().channels;
  const std::size_t block_frames = rate / 100;
  for (std::size_t at = 0; at < mono.size(); at += block_frames) {
    std::vector<float> block;
    for (std::size_t i = at; i < std::min(at + block_frames, mono.size()); ++i) block.insert(block.end(), channels, mono[i]);
    if (!stream.play(block)) return false;
  }
  return true;
}

}  // namespace brindlow::dictation
