#include "audio/sounds.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "common/log.h"
#include "common/os_error.h"

namespace brindlow::audio {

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

struct SoxrDeleter {
  void operator()(soxr_t resampler) const { soxr_delete(resampler); }
};

// Fails like a decode of the whole file would, before any stream exists.
Result<void> probe_readable(const fs::path& path) {
  // Tried first on its own so a missing or unreadable file reports the
  // system's own error rather than the decoder's.
  if (std::FILE* probe = std::fopen(path.c_str(), "rb")) {
    std::fclose(probe);
    return ok();
  }
  return err(os_error_message(errno));
}

// A sound file decoded, mapped to the output's channels and rate and
// scaled a block at a time while it plays: a long custom sound costs a few
// blocks of memory, never the whole file in floats (several copies of it).
class StreamedSound {
 public:
  static constexpr std::size_t BLOCK_FRAMES = 4096;

  static Result<std::unique_ptr<StreamedSound>> open(const fs::path& path, std::uint16_t to_channels,
                                                     std::uint32_t to_rate, float volume) {
    BRINDLOW_TRY(probe_readable(path));
    auto sound = std::unique_ptr<StreamedSound>(new StreamedSound());
    SF_INFO info{};
    // The format is probed from the content, never from the name.
    sound->file_.reset(sf_open(path.c_str(), SFM_READ, &info));
    if (!sound->file_) return err(sf_strerror(nullptr));
    if (info.channels <= 0 || info.samplerate <= 0) return err("unsupported sound file layout");
    sound->from_channels_ = static_cast<std::size_t>(info.channels);
    sound->to_channels_ = std::max<std::size_t>(to_channels, 1);
    sound->gain_ = effective_volume(volume);
    const auto from_rate = static_cast<std::uint32_t>(info.samplerate);
    if (from_rate != to_rate) {
      soxr_error_t error = nullptr;
      sound->resampler_.reset(soxr_create(from_rate, to_rate, static_cast<unsigned>(sound->to_channels_), &error,
                                          nullptr, nullptr, nullptr));
      if (!sound->resampler_ || error) return err(std::string("cannot convert the sound's rate: ") + (error ? error : ""));
      sound->ratio_ = static_cast<double>(to_rate) / from_rate;
    }
    return sound;
  }

  // Fills `out` with up to `count` samples, whole frames; fewer only at the
  // end of the sound.
  std::size_t read(float* out, std::size_t count) {
    count = count / to_channels_ * to_channels_;
    std::size_t done = 0;
    while (done < count) {
      if (pending_at_ == pending_.size() && !refill()) break;
      const std::size_t n = std::min(count - done, pending_.size() - pending_at_);
      std::memcpy(out + done, pending_.data() + pending_at_, n * sizeof(float));
      pending_at_ += n;
      done += n;
    }
    return done;
  }

 private:
  StreamedSound() = default;

  // The next converted block into pending_; false once nothing is left.
  bool refill() {
    pending_.clear();
    pending_at_ = 0;
    while (pending_.empty()) {
      if (finished_) return false;
      std::size_t frames = 0;
      if (!file_done_) {
        block_.resize(BLOCK_FRAMES * from_channels_);
        const sf_count_t got = sf_readf_float(file_.get(), block_.data(), static_cast<sf_count_t>(BLOCK_FRAMES));
        frames = got > 0 ? static_cast<std::size_t>(got) : 0;
        if (frames == 0) file_done_ = true;
      }
      map_channels(frames);
      if (!resampler_) {
        pending_.swap(mapped_);
        if (file_done_) finished_ = true;
      } else {
        resample(frames);
      }
    }
    for (float& sample : pending_) sample = std::clamp(sample * gain_, -1.0f, 1.0f);
    return true;
  }

  void map_channels(std::size_t frames) {
    mapped_.resize(frames * to_channels_);
    if (from_channels_ == to_channels_) {
      std::copy(block_.begin(), block_.begin() + static_cast<std::ptrdiff_t>(frames * from_channels_), mapped_.begin());
      return;
    }
    // Other layouts are mixed down and spread evenly, so nothing is lost.
    for (std::size_t f = 0; f < frames; ++f) {
      float sum = 0.0f;
      for (std::size_t c = 0; c < from_channels_; ++c) sum += block_[f * from_channels_ + c];
      const float mono = sum / static_cast<float>(from_channels_);
      for (std::size_t c = 0; c < to_channels_; ++c) mapped_[f * to_channels_ + c] = mono;
    }
  }

  // Converts `frames` mapped frames; with none left in the file, drains what
  // the converter still holds.
  void resample(std::size_t frames) {
    const std::size_t capacity = static_cast<std::size_t>(std::ceil(static_cast<double>(BLOCK_FRAMES) * ratio_)) + 64;
    pending_.resize(capacity * to_channels_);
    std::size_t produced = 0;
    if (frames > 0) {
      std::size_t consumed = 0;
      soxr_error_t error = soxr_process(resampler_.get(), mapped_.data(), frames, &consumed, pending_.data(), capacity,
                                        &produced);
      if (error) finished_ = true;
    } else {
      soxr_error_t error = soxr_process(resampler_.get(), nullptr, 0, nullptr, pending_.data(), capacity, &produced);
      if (error || produced == 0) finished_ = true;
    }
    pending_.resize(produced * to_channels_);
  }

  std::unique_ptr<SNDFILE, SndfileCloser> file_;
  std::unique_ptr<soxr, SoxrDeleter> resampler_;
  std::size_t from_channels_ = 1;
  std::size_t to_channels_ = 1;
  double ratio_ = 1.0;
  float gain_ = 1.0f;
  std::vector<float> block_;
  std::vector<float> mapped_;
  std::vector<float> pending_;
  std::size_t pending_at_ = 0;
  bool file_done_ = false;
  bool finished_ = false;
};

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

// The next `count` samples of `sound` into the stream's buffer; answers how
// many were written.
std::size_t fill_from(StreamedSound& sound, std::vector<float>& scratch, void* out, std::size_t count,
                      os::SampleFormat format) {
  if (format == os::SampleFormat::F32) return sound.read(static_cast<float*>(out), count);
  scratch.resize(count);
  const std::size_t got = sound.read(scratch.data(), count);
  auto* dst = static_cast<std::int16_t*>(out);
  for (std::size_t i = 0; i < got; ++i) dst[i] = static_cast<std::int16_t>(std::lround(scratch[i] * 32767.0f));
  return got;
}

}  // namespace

float effective_volume(float stored) { return std::isnan(stored) || stored < 0.0f ? 0.0f : stored; }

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
    std::unique_ptr<StreamedSound> sound;
    std::vector<float> scratch;
  };
  auto playback = std::make_shared<Playback>();
  const os::SampleFormat format = config->format;
  const std::size_t channels = std::max<std::size_t>(config->channels, 1);
  // Opened before the stream is built: the host may ask for data as soon as
  // the stream exists, and a short first fill ends the sound.
  auto sound = StreamedSound::open(path, static_cast<std::uint16_t>(channels), config->sample_rate, volume);
  if (sound.is_err()) return err(sound.error());
  playback->sound = std::move(sound).value();
  auto stream = deps_.host->build_output_stream(
      **device, *config,
      [playback, format](void* data, std::size_t sample_count) -> std::size_t {
        std::lock_guard lock(playback->mutex);
        return fill_from(*playback->sound, playback->scratch, data, sample_count, format);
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

}  // namespace brindlow::audio
