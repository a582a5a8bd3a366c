#include "platform/sounds.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "common/logging/log.h"

namespace brindlow::platform {

namespace {

namespace fs = std::filesystem;

const logging::Logger LOG("brindlow_app_lib::platform::audio_feedback");
const logging::Logger COMMAND_LOG("brindlow_app_lib::commands::audio");

std::string_view type_name(SoundType type) { return type == SoundType::Start ? "start" : "stop"; }

std::string_view theme_name(settings::SoundTheme theme) {
  switch (theme) {
    case settings::SoundTheme::Marimba: return "marimba";
    case settings::SoundTheme::Pop: return "pop";
    case settings::SoundTheme::Custom: return "custom";
  }
  return "marimba";
}

struct SndfileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

struct DecodedSound {
  std::vector<float> samples;  // interleaved
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 0;
};

Result<DecodedSound> decode_file(const fs::path& path) {
  // Tried first on its own so a missing or unreadable file reports the
  // system's own error rather than the decoder's.
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    return err(std::strerror(errno));
  }
  SF_INFO info{};
  // The format is probed from the content, never from the name.
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) return err(sf_strerror(nullptr));
  if (info.channels <= 0 || info.samplerate <= 0) return err("unsupported sound file layout");
  DecodedSound sound;
  sound.channels = static_cast<std::uint16_t>(info.channels);
  sound.sample_rate = static_cast<std::uint32_t>(info.samplerate);
  std::vector<float> block(4096 * static_cast<std::size_t>(info.channels));
  while (true) {
    sf_count_t frames = sf_readf_float(file.get(), block.data(), 4096);
    if (frames <= 0) break;
    sound.samples.insert(sound.samples.end(), block.begin(), block.begin() + frames * info.channels);
  }
  return sound;
}

bool follows_system_default(const std::optional<std::string>& selected) {
  // "default" is what the selection command stores as nothing; "Default" is
  // the name of the lists' leading entry, stored by older front ends.
  return !selected || selected->empty() || *selected == "default" || *selected == "Default";
}

// The stored selector is what the front end sent to the selection command:
// a device's index among the outputs or its name. An index wins over a
// device whose name is the same text, as it does for the microphones, so a
// selection by index still finds its device when two outputs share a name.
Result<std::optional<os::DeviceHandle>> choose_device(os::AudioHost& host, const std::optional<std::string>& selected) {
  if (follows_system_default(selected)) {
    LOG.debug("Using default device");
    return host.default_output_device();
  }
  auto listing = host.describe_devices(os::DeviceDirection::Output);
  if (listing.is_err()) return err(listing.error());
  const auto& devices = listing->devices;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (std::to_string(i) == *selected) return std::optional<os::DeviceHandle>(devices[i].device);
  }
  const os::DeviceDescription* first = nullptr;
  std::size_t matches = 0;
  for (const auto& device : devices) {
    if (device.name != *selected) continue;
    if (!first) first = &device;
    ++matches;
  }
  if (first) {
    // The selection command accepted the first of them; it is still the
    // best guess, but the user should pick by index.
    if (matches > 1) {
      LOG.warn("Device name '{}' is ambiguous ({} matching devices), using the first", *selected, matches);
    }
    return std::optional<os::DeviceHandle>(first->device);
  }
  LOG.warn("Device '{}' not found, using default device", *selected);
  return host.default_output_device();
}

void write_samples(void* out, const std::vector<float>& source, std::size_t offset, std::size_t count,
                   os::SampleFormat format) {
  if (format == os::SampleFormat::F32) {
    std::memcpy(out, source.data() + offset, count * sizeof(float));
    return;
  }
  auto* dst = static_cast<std::int16_t*>(out);
  for (std::size_t i = 0; i < count; ++i) dst[i] = static_cast<std::int16_t>(std::lround(source[offset + i] * 32767.0f));
}

}  // namespace

float effective_volume(float stored) { return std::isnan(stored) || stored < 0.0f ? 0.0f : stored; }

std::vector<float> prepare_samples(const std::vector<float>& samples, std::uint16_t from_channels,
                                   std::uint32_t from_rate, std::uint16_t to_channels, std::uint32_t to_rate,
                                   float volume) {
  const std::size_t frames = from_channels ? samples.size() / from_channels : 0;
  std::vector<float> mapped;
  if (from_channels == to_channels) {
    mapped.assign(samples.begin(), samples.begin() + frames * from_channels);
  } else {
    // Other layouts are mixed down and spread evenly, so nothing is lost.
    mapped.resize(frames * to_channels);
    for (std::size_t f = 0; f < frames; ++f) {
      float sum = 0.0f;
      for (std::size_t c = 0; c < from_channels; ++c) sum += samples[f * from_channels + c];
      const float mono = sum / static_cast<float>(from_channels);
      for (std::size_t c = 0; c < to_channels; ++c) mapped[f * to_channels + c] = mono;
    }
  }
  std::vector<float> out;
  if (from_rate == to_rate || frames == 0) {
    out = std::move(mapped);
  } else {
    const std::size_t out_frames =
        static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * to_rate / from_rate)) + 16;
    out.resize(out_frames * to_channels);
    std::size_t done = 0;
    soxr_error_t error = soxr_oneshot(from_rate, to_rate, to_channels, mapped.data(), frames, nullptr, out.data(),
                                      out_frames, &done, nullptr, nullptr, nullptr);
    out.resize(error ? 0 : done * to_channels);
  }
  const float gain = effective_volume(volume);
  for (float& s : out) s = std::clamp(s * gain, -1.0f, 1.0f);
  return out;
}

AudioFeedback::AudioFeedback(FeedbackDeps deps) : deps_(std::move(deps)) {
  if (!deps_.spawn) deps_.spawn = [](std::function<void()> work) { std::thread(std::move(work)).detach(); };
}

void AudioFeedback::play_feedback_sound(SoundType type) const {
  const settings::AppSettings current = deps_.read_settings();
  if (!current.audio_feedback) return;
  if (deps_.system_audio) {
    auto state = deps_.system_audio->query_output();
    if (state.is_err()) {
      LOG.warn("Failed to check system volume: {}", state.error());
    } else if (state->kind == os::OutputState::Kind::Silent) {
      LOG.debug("System volume is muted, skipping audio feedback");
      return;
    } else if (state->kind == os::OutputState::Kind::Unexpected) {
      LOG.warn("Unexpected osascript output for volume settings: {}", state->output);
    }
  }
  auto path = resolve_sound_path(current.sound_theme, type);
  if (!path) return;
  // The thread owns a copy of the facilities and the path, nothing else.
  deps_.spawn([feedback = AudioFeedback(deps_), path = *path] {
    auto played = feedback.play_sound_at_path(path);
    if (played.is_err()) LOG.error("Failed to play sound '{}': {}", path.string(), played.error());
  });
}

std::optional<fs::path> AudioFeedback::resolve_sound_path(settings::SoundTheme theme, SoundType type) const {
  if (theme == settings::SoundTheme::Custom) {
    if (deps_.data_dir.empty()) return std::nullopt;
    return deps_.data_dir / ("custom_" + std::string(type_name(type)) + ".wav");
  }
  if (deps_.resource_dir.empty()) return std::nullopt;
  // The resource folder is itself the "resources/" of the bundled names.
  return deps_.resource_dir / (std::string(theme_name(theme)) + "_" + std::string(type_name(type)) + ".wav");
}

Result<void> AudioFeedback::play_sound_at_path(const fs::path& path) const {
  const settings::AppSettings current = deps_.read_settings();
  const float volume = current.audio_feedback_volume;
  if (!deps_.host) return err("no audio host");
  auto device = choose_device(*deps_.host, current.selected_output_device);
  if (device.is_err()) return err(device.error());
  if (!*device) return err("no output device available");
  auto config = deps_.host->default_output_config(**device);
  if (config.is_err()) return err(config.error());
  if (config->format != os::SampleFormat::F32 && config->format != os::SampleFormat::I16)
    return err("unsupported output sample format " + std::string(os::sample_format_name(config->format)));

  struct Playback {
    std::mutex mutex;
    std::vector<float> samples;
    std::size_t position = 0;
  };
  auto playback = std::make_shared<Playback>();
  const os::SampleFormat format = config->format;
  const std::size_t channels = std::max<std::size_t>(config->channels, 1);
  // Decoded before the stream is built: the host may ask for data as soon
  // as the stream exists, and a short first fill ends the sound.
  auto decoded = decode_file(path);
  if (decoded.is_err()) return err(decoded.error());
  playback->samples = prepare_samples(decoded->samples, decoded->channels, decoded->sample_rate,
                                      static_cast<std::uint16_t>(channels), config->sample_rate, volume);
  auto stream = deps_.host->build_output_stream(
      **device, *config,
      [playback, format, channels](void* data, std::size_t sample_count) -> std::size_t {
        std::lock_guard lock(playback->mutex);
        std::size_t left = playback->samples.size() - playback->position;
        std::size_t count = std::min(left, sample_count) / channels * channels;
        write_samples(data, playback->samples, playback->position, count, format);
        playback->position += count;
        return count;
      },
      [](const os::StreamError&) {});
  if (stream.is_err()) return err(stream.error());

  auto started = (*stream)->start();
  if (started.is_err()) return err(started.error());
  auto played = (*stream)->wait_until_played();
  if (played.is_err()) return err(played.error());
  return {};
}

bool AudioFeedback::custom_sound_exists(std::string_view name) const {
  if (deps_.data_dir.empty()) return false;
  std::error_code ec;
  return fs::exists(deps_.data_dir / ("custom_" + std::string(name) + ".wav"), ec);
}

CustomSounds AudioFeedback::check_custom_sounds() const {
  return {custom_sound_exists("start"), custom_sound_exists("stop")};
}

void AudioFeedback::play_test_sound(std::string_view sound_type) const {
  SoundType type;
  if (sound_type == "start") {
    type = SoundType::Start;
  } else if (sound_type == "stop") {
    type = SoundType::Stop;
  } else {
    COMMAND_LOG.warn("Unknown sound type: {}", sound_type);
    return;
  }
  auto path = resolve_sound_path(deps_.read_settings().sound_theme, type);
  if (!path) return;
  auto played = play_sound_at_path(*path);
  if (played.is_err()) LOG.error("Failed to play sound '{}': {}", path->string(), played.error());
}

}  // namespace brindlow::platform
