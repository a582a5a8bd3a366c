/*
 * Checks how feedback sounds are gated, resolved, converted and played, against a fake audio host
 * and a fake system output state instead of a sound server. SoundsFixture wires both fakes, its
 * settings and a temporary directory into an AudioFeedback; a test changes the fixture first and
 * then calls feedback(). Work from play_feedback_sound lands in the fixture's spawned list and
 * makes no sound until run_spawned runs it, while play_sound_at_path and play_test_sound have
 * played by the time they return. Results are read from the fake host's last output stream and
 * from captured log lines.
 */
#include "audio/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <fstream>
#include <mutex>

#include <unistd.h>

#include "common/wav.h"
#include "os/fake/fake_audio_host.h"
#include "os/fake/fake_system_audio.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace brindlow::audio {
namespace {

namespace fs = std::filesystem;
using settings::SoundTheme;

// Device ids in the fake host follow the order in which the fixture adds the devices, so these two
// must change along with its constructor.
constexpr std::uint32_t SPEAKERS = 0;
constexpr std::uint32_t HEADSET = 1;
// Half of full scale leaves room both ways: a volume of 0.5 gives 0.25, and a volume of 4
// overshoots and has to be clipped.
constexpr float TONE = 0.5f;
constexpr std::size_t TONE_SAMPLES = 4800;  // 0.1 s at 48 kHz, mono

// The callbacks handed out by feedback() capture this fixture, so it has to outlive every
// AudioFeedback made from it and the work they spawn.
struct SoundsFixture {
  testing::TempDir dir;
  std::shared_ptr<os::FakeAudioHost> host = std::make_shared<os::FakeAudioHost>();
  std::shared_ptr<os::FakeSystemAudio> system = std::make_shared<os::FakeSystemAudio>();
  // Taken where read_settings copies the settings. Tests write to settings without it, so they
  // must do that while no playback is running.
  std::mutex mutex;
  settings::AppSettings settings;
  std::vector<std::function<void()>> spawned;

  SoundsFixture() {
    os::FakeDevice speakers{.name = "Speakers", .input = false, .output = true};
    os::FakeDevice headset{.name = "USB Headset", .input = false, .output = true};
    // One channel, unlike Speakers, which keeps the fake's default stereo output; the same file
    // thus gives half as many samples here.
    headset.output_config = {1, 48000, os::SampleFormat::F32};
    host->add_device(speakers);
    host->add_device(headset);
    host->set_default_output(SPEAKERS);
    settings.audio_feedback = true;
    fs::create_directories(resources());
    fs::create_directories(data());
    // A constant tone lets a test check any played sample without knowing its position. Both
    // themes get files, but the data directory stays empty, so custom sounds are missing until a
    // test writes them.
    std::vector<float> tone(TONE_SAMPLES, TONE);
    for (const char* name : {"marimba_start.wav", "marimba_stop.wav", "pop_start.wav", "pop_stop.wav"})
      EXPECT_TRUE(wav::write_pcm16_file(resources() / name, tone, 48000, wav::CreateMode::Truncate).is_ok());
  }
  fs::path resources() const { return dir / "resources"; }
  fs::path data() const { return dir / "data"; }

  AudioFeedback feedback() {
    FeedbackDeps deps;
    deps.host = host;
    deps.system_audio = system;
    // Returns the settings as they are at the moment of the call, so a change made after
    // feedback() is still seen by a later read.
    deps.read_settings = [this] {
      std::lock_guard lock(mutex);
      return settings;
    };
    deps.resource_dir = resources();
    deps.data_dir = data();
    // Queues the work instead of starting a thread, so a test can count the jobs and choose when
    // they run.
    deps.spawn = [this](std::function<void()> work) { spawned.push_back(std::move(work)); };
    return AudioFeedback(std::move(deps));
  }
  // Runs the jobs in the order they were spawned, on the calling thread. A job must not spawn
  // another one: growing the vector would invalidate the iterators of this loop.
  void run_spawned() {
    for (auto& work : spawned) work();
    spawned.clear();
  }
  // Empty both when no output stream was opened and when one was opened but got no samples.
  std::vector<float> played() const {
    auto out = host->last_output();
    return out ? out->played() : std::vector<float>{};
  }
};

TEST(FeedbackSounds, SwitchOffQueriesNothingAndPlaysNothing) {
  SoundsFixture f;
  f.settings.audio_feedback = false;
  f.feedback().play_feedback_sound(SoundType::Start);
  // The switch has to be looked at before the system volume, so that disabled feedback costs no
  // query.
  EXPECT_EQ(f.system->query_count(), 0u);
  EXPECT_TRUE(f.spawned.empty());
}

// Only a known silent output stops the sound. When the state cannot be read, the failure is logged
// and the sound plays anyway.
TEST(FeedbackSounds, OutputStateDecidesWhetherTheSoundPlays) {
  struct Case {
    const char* name;
    std::function<void(os::FakeSystemAudio&)> set;
    bool plays;
    std::string log;
  } cases[] = {
      {"audible", [](os::FakeSystemAudio&) {}, true, ""},
      {"muted", [](os::FakeSystemAudio& s) { s.set_muted(true); }, false,
       "System volume is muted, skipping audio feedback"},
      {"volume 0", [](os::FakeSystemAudio& s) { s.set_volume_percent(0); }, false,
       "System volume is muted, skipping audio feedback"},
      {"query fails", [](os::FakeSystemAudio& s) { s.set_query_error("No such file or directory"); }, true,
       "Failed to check system volume: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture logs;
    SoundsFixture f;
    c.set(*f.system);
    // The AudioFeedback is a temporary and is gone before run_spawned, so the spawned work has to
    // own whatever it uses.
    f.feedback().play_feedback_sound(SoundType::Stop);
    EXPECT_EQ(f.spawned.size(), c.plays ? 1u : 0u);
    f.run_spawned();
    // The mono tone goes to both channels of Speakers: 2 * 4800 = 9600 samples.
    EXPECT_EQ(f.played().size(), c.plays ? 2 * TONE_SAMPLES : 0u);
    if (!c.log.empty()) {
      EXPECT_TRUE(logs.contains(c.log));
    }
  }
}

TEST(FeedbackSounds, ResolvesFilesByTheme) {
  SoundsFixture f;
  auto feedback = f.feedback();
  EXPECT_EQ(feedback.resolve_sound_path(SoundTheme::Marimba, SoundType::Start), f.resources() / "marimba_start.wav");
  EXPECT_EQ(feedback.resolve_sound_path(SoundTheme::Pop, SoundType::Stop), f.resources() / "pop_stop.wav");
  // No such file exists here: resolving only builds the path, and custom_sound_exists is what
  // looks at the disk.
  EXPECT_EQ(feedback.resolve_sound_path(SoundTheme::Custom, SoundType::Stop), f.data() / "custom_stop.wav");

  // With neither directory set there is nothing to build a path from, so both kinds of theme
  // resolve to nullopt.
  FeedbackDeps none;
  AudioFeedback unresolvable(none);
  EXPECT_EQ(unresolvable.resolve_sound_path(SoundTheme::Pop, SoundType::Start), std::nullopt);
  EXPECT_EQ(unresolvable.resolve_sound_path(SoundTheme::Custom, SoundType::Start), std::nullopt);
  EXPECT_FALSE(unresolvable.custom_sound_exists("start"));
}

// Names match by exact case, so "usb headset" misses the headset. A missing device is no error:
// the sound goes to the default output and the log tells why.
TEST(FeedbackSounds, PlaysOnTheSelectedOutputDevice) {
  struct Case {
    std::optional<std::string> selected;
    std::uint32_t device;
    std::string log;
  } cases[] = {
      {std::nullopt, SPEAKERS, "Using default device"},
      {"Default", SPEAKERS, "Using default device"},
      {"USB Headset", HEADSET, ""},
      {"usb headset", SPEAKERS, "Device 'usb headset' not found, using default device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected.value_or("none"));
    testing::LogCapture logs;
    SoundsFixture f;
    f.settings.selected_output_device = c.selected;
    ASSERT_TRUE(f.feedback().play_sound_at_path(f.resources() / "pop_start.wav").is_ok());
    ASSERT_NE(f.host->last_output(), nullptr);
    EXPECT_EQ(f.host->last_output()->device().id, c.device);
    if (!c.log.empty()) {
      EXPECT_TRUE(logs.contains(c.log));
    }
  }
}

// The stored selector is what the selection command accepted: an index
// among the outputs or a name. Outputs here, by position: 0 "Speakers",
// 1 and 2 "Twin", 3 a device named "0", 4 one whose name cannot be read;
// the input-only "Mic" has no position.
TEST(FeedbackSounds, TheStoredSelectorFindsItsOutputByIndexFirstThenByName) {
  // Ids count all devices, positions only outputs. "Mic" takes id 1 but no position, so from there
  // on they differ by one: selector "2" means id 3. Selector "5" finds nothing, although a device
  // with id 5 exists, because the outputs end at position 4.
  constexpr std::uint32_t SPEAKERS_ID = 0, TWIN_A = 2, TWIN_B = 3, NAMED_ZERO = 4, NAMELESS = 5;
  struct Case {
    std::optional<std::string> selected;
    std::uint32_t device;
    std::string log;
  } cases[] = {
      {"2", TWIN_B, ""},
      {"1", TWIN_A, ""},
      {"0", SPEAKERS_ID, ""},  // the index, not the device named "0"
      {"3", NAMED_ZERO, ""},
      {"4", NAMELESS, ""},
      {"Twin", TWIN_A, "Device name 'Twin' is ambiguous (2 matching devices), using the first"},
      {"Speakers", SPEAKERS_ID, ""},
      {"default", TWIN_B, "Using default device"},
      {"", TWIN_B, "Using default device"},
      {"5", TWIN_B, "Device '5' not found, using default device"},
      {"Mic", TWIN_B, "Device 'Mic' not found, using default device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected.value_or("none"));
    testing::LogCapture logs;
    SoundsFixture f;
    f.host->set_devices({
        os::FakeDevice{.name = "Speakers", .input = false, .output = true},
        os::FakeDevice{.name = "Mic"},
        os::FakeDevice{.name = "Twin", .input = false, .output = true},
        os::FakeDevice{.name = "Twin", .input = false, .output = true},
        os::FakeDevice{.name = "0", .input = false, .output = true},
        os::FakeDevice{.name = "Broken", .input = false, .output = true, .name_fails = true},
    });
    // The second twin is the default, so a fallback cannot be mistaken for the first match of
    // "Twin" or for the device with id 0.
    f.host->set_default_output(TWIN_B);
    f.settings.selected_output_device = c.selected;
    auto played = f.feedback().play_sound_at_path(f.resources() / "pop_start.wav");
    ASSERT_TRUE(played.is_ok()) << played.error();
    ASSERT_NE(f.host->last_output(), nullptr);
    EXPECT_EQ(f.host->last_output()->device().id, c.device);
    if (!c.log.empty()) {
      EXPECT_TRUE(logs.contains(c.log)) << c.log;
    }
    // Selector "2" names the device that is also the default, so the id alone cannot show that the
    // lookup succeeded; the log has to.
    if (c.log.empty()) {
      EXPECT_FALSE(logs.contains("not found")) << "no fallback to the default";
    }
  }
}

// A volume of 4 turns 0.5 into 2.0, which is clipped to 1.0. NaN and negative volumes count as 0.
TEST(FeedbackSounds, VolumeScalesAndSamplesAreClipped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float volume;
    float expected;
  } cases[] = {{1.0f, TONE}, {0.5f, TONE * 0.5f}, {0.0f, 0.0f}, {4.0f, 1.0f}, {nan, 0.0f}, {-1.0f, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volume);
    SoundsFixture f;
    f.settings.audio_feedback_volume = c.volume;
    ASSERT_TRUE(f.feedback().play_sound_at_path(f.resources() / "pop_start.wav").is_ok());
    auto played = f.played();
    // Volume 0 still plays the whole length, as zeros; the stream is not skipped.
    ASSERT_EQ(played.size(), 2 * TONE_SAMPLES);
    // 16-bit files hold the tone to within one step.
    for (float s : played) ASSERT_NEAR(s, c.expected, 1.0f / 16384) << "volume " << c.volume;
  }
}

// sox makes the files a mono writer cannot (two channels that differ) and
// long ones without holding them in this process's memory.
std::string sox_program() { return access("/usr/bin/sox", X_OK) == 0 ? "/usr/bin/sox" : ""; }

// Single quotes keep the shell from splitting or expanding an argument, so an argument must not
// contain one itself. Callers check sox_program first, since without it the command line would
// name no program.
bool run_sox(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& arg : args) line += " '" + arg + "'";
  return std::system((sox_program() + line + " 2>/dev/null").c_str()) == 0;
}

TEST(FeedbackSounds, ConvertsRateAndChannelsToTheStream) {
  if (sox_program().empty()) GTEST_SKIP() << "sox is needed to make the sound files (scripts/bootstrap installs it)";
  SoundsFixture f;
  const auto left = f.dir / "left.wav", right = f.dir / "right.wav", stereo = f.data() / "stereo.wav";
  ASSERT_TRUE(wav::write_pcm16_file(left, std::vector<float>(4800, 0.2f), 48000, wav::CreateMode::Truncate).is_ok());
  ASSERT_TRUE(wav::write_pcm16_file(right, std::vector<float>(4800, 0.4f), 48000, wav::CreateMode::Truncate).is_ok());
  // -M puts each mono input in a channel of its own. Mixed down to one channel, 0.2 and 0.4
  // average to 0.3.
  ASSERT_TRUE(run_sox({"-M", left.string(), right.string(), stereo.string()}));
  // Durations give the expected counts: 2400 samples at 24 kHz are 0.1 s, so 4800 frames at 48 kHz
  // and 9600 stereo samples; 10560 at 48 kHz are 0.22 s, so 9702 frames at 44.1 kHz.
  const auto slow = f.data() / "slow.wav", plain = f.data() / "plain.wav";
  ASSERT_TRUE(wav::write_pcm16_file(slow, std::vector<float>(2400, 0.25f), 24000, wav::CreateMode::Truncate).is_ok());
  ASSERT_TRUE(wav::write_pcm16_file(plain, std::vector<float>(10560, 0.25f), 48000, wav::CreateMode::Truncate).is_ok());
  os::FakeDevice cd{.name = "CD Out", .input = false, .output = true};
  cd.output_config = {2, 44100, os::SampleFormat::F32};
  f.host->add_device(cd);
  struct Case {
    const char* what;
    fs::path file;
    const char* output;
    double samples;  // expected count, within 64
    float middle;    // the value in the middle of the sound
  } cases[] = {
      {"two channels mixed down to one", stereo, "USB Headset", 4800, 0.3f},
      {"24 kHz mono up to 48 kHz stereo", slow, "Speakers", 9600, 0.25f},
      {"48 kHz mono down to 44.1 kHz stereo", plain, "CD Out", 2 * 9702.0, 0.25f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    f.settings.selected_output_device = c.output;
    ASSERT_TRUE(f.feedback().play_sound_at_path(c.file).is_ok());
    const auto played = f.played();
    EXPECT_NEAR(static_cast<double>(played.size()), c.samples, 64.0);
    ASSERT_FALSE(played.empty());
    // Checked in the middle, away from the ends, where a resampler may distort even a constant
    // signal.
    EXPECT_NEAR(played[played.size() / 2], c.middle, 0.01f);
  }
}

// A long custom sound plays from the file a block at a time: decoding it
// whole cost several times its size in resident memory.
TEST(FeedbackSounds, ALongSoundPlaysWithoutHoldingItInMemory) {
  if (sox_program().empty()) GTEST_SKIP() << "sox is needed to make the sound file (scripts/bootstrap installs it)";
  SoundsFixture f;
  // Two minutes at 48 kHz: an 11.5 MB file, over 100 MB once decoded,
  // spread to two channels and converted whole.
  const auto file = f.data() / "custom_start.wav";
  // -n means no input file: synth generates the 120 s sine, and the gain of -6 dB brings it to
  // about half of full scale.
  ASSERT_TRUE(run_sox({"-n", "-r", "48000", "-c", "1", "-b", "16", file.string(), "synth", "120", "sine", "440",
                       "gain", "-6"}));
  os::FakeDevice out{.name = "Line Out", .input = false, .output = true};
  out.output_config = {2, 44100, os::SampleFormat::I16};  // counted, not kept, by the fake
  f.host->add_device(out);
  f.settings.selected_output_device = "Line Out";
  // VmHWM is the highest resident size the process has reached, in kB, and does not fall when
  // memory is freed, so a short spike during playback still shows. stol skips the blanks after the
  // label and stops before the unit; -1 means the line was not found.
  auto peak_resident_kb = [] {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1L;
  };
  const long before = peak_resident_kb();
  ASSERT_GT(before, 0);
  ASSERT_TRUE(f.feedback().play_sound_at_path(file).is_ok());
  // 120 s of stereo at 44.1 kHz are 10,584,000 samples, accepted to within 0.1 s. As floats they
  // would take about 42 MB, well over the 16 MB allowed below.
  EXPECT_NEAR(static_cast<double>(f.host->last_output()->samples_played()), 2.0 * 120 * 44100, 2.0 * 44100 / 10);
  EXPECT_LT(peak_resident_kb() - before, 16 * 1024) << "kB of peak resident memory added by one playback";
}

TEST(FeedbackSounds, MissingCustomSoundLogsTheErrorAndPlaysNoBuiltInOne) {
  testing::LogCapture logs;
  SoundsFixture f;
  f.settings.sound_theme = SoundTheme::Custom;
  ASSERT_TRUE(wav::write_pcm16_file(f.data() / "custom_start.wav", std::vector<float>(480, 0.1f), 48000,
                                    wav::CreateMode::Truncate)
                  .is_ok());
  auto feedback = f.feedback();
  EXPECT_TRUE(feedback.custom_sound_exists("start"));
  EXPECT_FALSE(feedback.custom_sound_exists("stop"));
  EXPECT_EQ(feedback.check_custom_sounds(), (CustomSounds{true, false}));
  // Only the start sound was written, so this one has no file. The built-in marimba_stop.wav does
  // exist, which is what makes the empty output below show that nothing was substituted.
  feedback.play_feedback_sound(SoundType::Stop);
  f.run_spawned();
  EXPECT_TRUE(f.played().empty());
  EXPECT_TRUE(logs.contains("Failed to play sound '" + (f.data() / "custom_stop.wav").string() +
                            "': No such file or directory"));
}

TEST(FeedbackSounds, FailuresEndThePlaybackWithTheirError) {
  struct Case {
    const char* name;
    std::function<void(SoundsFixture&)> set;
    std::string error_fragment;
  } cases[] = {
      {"not a sound file", [](SoundsFixture& f) { std::ofstream(f.resources() / "pop_start.wav") << "plain text"; },
       "ormat"},
      {"no default device", [](SoundsFixture& f) { f.host->set_default_output(std::nullopt); }, "no output device"},
      {"listing fails",
       [](SoundsFixture& f) {
         // Finding a device by name needs the listing. Unlike a name that is not found, a listing
         // that fails ends the playback instead of falling back to the default.
         f.settings.selected_output_device = "USB Headset";
         f.host->set_enumeration_error("server gone");
       },
       "server gone"},
      {"stream fails", [](SoundsFixture& f) { f.host->edit_device(SPEAKERS, [](os::FakeDevice& d) { d.build_fails = true; }); },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SoundsFixture f;
    // Runs after the fixture has written its sounds, so a case can overwrite pop_start.wav or
    // change the devices already added.
    c.set(f);
    auto played = f.feedback().play_sound_at_path(f.resources() / "pop_start.wav");
    ASSERT_TRUE(played.is_err());
    EXPECT_NE(played.error().find(c.error_fragment), std::string::npos) << played.error();
  }
}

TEST(FeedbackSounds, TestSoundIgnoresSwitchAndOutputStateAndNeedsExactNames) {
  struct Case {
    std::string argument;
    bool plays;
  } cases[] = {{"start", true}, {"stop", true}, {"Start", false}, {"", false}, {"STOP", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    testing::LogCapture logs;
    SoundsFixture f;
    // Either of these two settings would silence play_feedback_sound; the test sound has to play
    // despite both.
    f.settings.audio_feedback = false;
    f.system->set_muted(true);
    f.feedback().play_test_sound(c.argument);
    // Read without run_spawned: the test sound plays within the call instead of going through
    // spawn.
    EXPECT_EQ(f.played().size(), c.plays ? 2 * TONE_SAMPLES : 0u);
    EXPECT_EQ(f.system->query_count(), 0u);
    if (!c.plays) {
      EXPECT_TRUE(logs.contains("Unknown sound type: " + c.argument));
    }
  }
}

}  // namespace
}  // namespace brindlow::audio
