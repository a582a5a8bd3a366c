// AudioHost over PortAudio. Device ids are PortAudio device indexes, which
// stay stable while the set of devices does not change (PortAudio scans
// once per initialisation).
//
// PortAudio lists no configuration ranges; each (format, channel count) is
// probed at 16 kHz and at the device's default rate, which is enough for
// the recorder to prefer a native 16 kHz capture when the device offers one.

#include <portaudio.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "os/audio_host.h"

namespace brindlow::os {

namespace {

// PortAudio's own calls are not safe to make from two threads at once.
std::mutex& pa_mutex() {
  // One mutex for the whole process, shared by the host and its streams because PortAudio's state
  // is global. It is not recursive, so a method that holds it must not call another that takes it.
  static std::mutex mutex;
  return mutex;
}

std::string pa_text(PaError code) {
  const char* text = Pa_GetErrorText(code);
  return text ? text : "unknown PortAudio error";
}

// Formats without a PortAudio counterpart here give nullopt, which build_input_stream turns into
// an error.
std::optional<PaSampleFormat> pa_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32: return paFloat32;
    case SampleFormat::I16: return paInt16;
    case SampleFormat::I32: return paInt32;
    case SampleFormat::I8: return paInt8;
    case SampleFormat::U8: return paUInt8;
    case SampleFormat::I24: return paInt24;
    default: return std::nullopt;
  }
}

// Owns one PortAudio stream. PortAudio gets a raw pointer to this object as user data, so the
// object must stay at its address until the stream is closed. Both callbacks run on PortAudio's
// side and take no lock.
class PortAudioStream final : public InputStream {
 public:
  PortAudioStream(StreamDataCallback on_data, StreamErrorCallback on_error, std::uint16_t channels)
      : on_data_(std::move(on_data)), on_error_(std::move(on_error)), channels_(channels) {}

  ~PortAudioStream() override {
    if (stream_) {
      // Set before the abort, because aborting also triggers on_finished, which would otherwise
      // report a lost device.
      closing_.store(true, std::memory_order_release);
      std::lock_guard lock(pa_mutex());
      Pa_AbortStream(stream_);
      Pa_CloseStream(stream_);
    }
  }

  // The caller must hold pa_mutex, unlike start, which takes it itself.
  Result<PaStream*> open(PaDeviceIndex device, const StreamConfig& config, PaSampleFormat format) {
    PaStreamParameters params{};
    params.device = device;
    params.channelCount = config.channels;
    params.sampleFormat = format;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    // Without device info, 20 ms is suggested.
    params.suggestedLatency = info ? info->defaultLowInputLatency : 0.02;
    PaError rc = Pa_OpenStream(&stream_, &params, nullptr, config.sample_rate, paFramesPerBufferUnspecified,
                               paNoFlag, &PortAudioStream::on_audio, this);
    if (rc != paNoError) {
      // A null stream_ makes the destructor skip its locking. build_input_stream destroys the
      // failed object while still holding pa_mutex, so locking there again would deadlock.
      stream_ = nullptr;
      return err(pa_text(rc));
    }
    // PortAudio accepts this callback only while the stream is stopped, so it is set between
    // opening and starting. It receives the same user pointer that was given to Pa_OpenStream.
    Pa_SetStreamFinishedCallback(stream_, &PortAudioStream::on_finished);
    return stream_;
  }

  Result<void> start() override {
    std::lock_guard lock(pa_mutex());
    PaError rc = Pa_StartStream(stream_);
    if (rc != paNoError) return err(pa_text(rc));
    return ok();
  }

 private:
  static int on_audio(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* user) {
    auto* self = static_cast<PortAudioStream*>(user);
    // PortAudio counts frames, while on_data_ takes single samples: 256 frames of 2 channels are
    // passed on as 512. A null input carries no data and is skipped, and the stream goes on.
    if (input && self->on_data_) self->on_data_(input, static_cast<std::size_t>(frames) * self->channels_);
    return paContinue;
  }

  // A stream that ends without being asked to has lost its device.
  static void on_finished(void* user) {
    auto* self = static_cast<PortAudioStream*>(user);
    if (self->closing_.load(std::memory_order_acquire)) return;
    if (self->on_error_) self->on_error_(StreamError{StreamError::Kind::DeviceNotAvailable, {}});
  }

  PaStream* stream_ = nullptr;
  StreamDataCallback on_data_;
  StreamErrorCallback on_error_;
  std::uint16_t channels_;
  std::atomic<bool> closing_{false};
};

// Stands for one successful Pa_Initialize, which its destructor balances with Pa_Terminate. It
// must therefore be created only after initialisation has succeeded, as make_portaudio_host does.
class PortAudioHost final : public AudioHost {
 public:
  PortAudioHost() = default;
  ~PortAudioHost() override {
    std::lock_guard lock(pa_mutex());
    Pa_Terminate();
  }

  std::optional<DeviceHandle> default_input_device() override {
    std::lock_guard lock(pa_mutex());
    PaDeviceIndex index = Pa_GetDefaultInputDevice();
    // PortAudio reports a missing default as a negative index, which must not reach the unsigned
    // id.
    if (index == paNoDevice || index < 0) return std::nullopt;
    return DeviceHandle{static_cast<std::uint32_t>(index), true};
  }

  std::optional<DeviceHandle> default_output_device() override {
    std::lock_guard lock(pa_mutex());
    PaDeviceIndex index = Pa_GetDefaultOutputDevice();
    if (index == paNoDevice || index < 0) return std::nullopt;
    return DeviceHandle{static_cast<std::uint32_t>(index), true};
  }

  Result<std::vector<DeviceHandle>> devices() override {
    std::lock_guard lock(pa_mutex());
    PaDeviceIndex count = Pa_GetDeviceCount();
    // A negative count is a PortAudio error code, so it can be turned into text directly.
    if (count < 0) return err(pa_text(count));
    std::vector<DeviceHandle> out;
    for (PaDeviceIndex i = 0; i < count; ++i) out.push_back(DeviceHandle{static_cast<std::uint32_t>(i), false});
    return out;
  }

  bool supports_input(DeviceHandle device) override {
    std::lock_guard lock(pa_mutex());
    const PaDeviceInfo* info = info_of(device);
    return info && info->maxInputChannels > 0;
  }

  bool supports_output(DeviceHandle device) override {
    std::lock_guard lock(pa_mutex());
    const PaDeviceInfo* info = info_of(device);
    return info && info->maxOutputChannels > 0;
  }

  Result<std::string> device_name(DeviceHandle device) override {
    std::lock_guard lock(pa_mutex());
    const PaDeviceInfo* info = info_of(device);
    if (!info) return err("device not available");
    if (!info->name) return err("device name not available");
    return std::string(info->name);
  }

  // Each combination that passes its probe becomes a range whose lowest and highest rates are
  // equal. A stereo device with a default of 48000 Hz gets 2 formats x 2 channel counts x 2 rates
  // = 8 probes. If none passes, the result is an empty list, not an error.
  Result<std::vector<StreamConfigRange>> supported_input_configs(DeviceHandle device) override {
    std::lock_guard lock(pa_mutex());
    const PaDeviceInfo* info = info_of(device);
    if (!info || info->maxInputChannels <= 0) return err("device does not support input");
    std::vector<std::uint16_t> channel_counts{1};
    if (info->maxInputChannels >= 2) channel_counts.push_back(2);
    std::vector<std::uint32_t> rates{16000};
    const auto native = static_cast<std::uint32_t>(info->defaultSampleRate);
    // A device whose default is already 16000 Hz would otherwise be probed and listed twice.
    if (native > 0 && native != 16000) rates.push_back(native);
    std::vector<StreamConfigRange> out;
    for (SampleFormat format : {SampleFormat::F32, SampleFormat::I16}) {
      for (std::uint16_t channels : channel_counts) {
        for (std::uint32_t rate : rates) {
          PaStreamParameters params{};
          params.device = static_cast<PaDeviceIndex>(device.id);
          params.channelCount = channels;
          // The dereference relies on pa_format covering both formats in this loop; a format added
          // to the list must be mapped there too.
          params.sampleFormat = *pa_format(format);
          params.suggestedLatency = info->defaultLowInputLatency;
          if (Pa_IsFormatSupported(&params, nullptr, rate) == paFormatIsSupported)
            out.push_back(StreamConfigRange{channels, rate, rate, format});
        }
      }
    }
    return out;
  }

  Result<StreamConfig> default_input_config(DeviceHandle device) override {
    std::lock_guard lock(pa_mutex());
    const PaDeviceInfo* info = info_of(device);
    if (!info || info->maxInputChannels <= 0) return err("device does not support input");
    StreamConfig config;
    // Capped at two channels: a device with 8 inputs gives 2, a mono one gives 1. This
    // configuration is not probed.
    config.channels = static_cast<std::uint16_t>(std::min(info->maxInputChannels, 2));
    config.sample_rate = static_cast<std::uint32_t>(info->defaultSampleRate);
    config.format = SampleFormat::F32;
    return config;
  }

  Result<std::unique_ptr<InputStream>> build_input_stream(DeviceHandle device, const StreamConfig& config,
                                                          StreamDataCallback on_data,
                                                          StreamErrorCallback on_error) override {
    // Held until the return, covering the device check, the opening and, on failure, the
    // destruction of the stream.
    std::lock_guard lock(pa_mutex());
    if (!info_of(device)) return err("device not available");
    auto format = pa_format(config.format);
    if (!format) return err(std::string("sample format not supported: ") + std::string(sample_format_name(config.format)));
    auto stream = std::make_unique<PortAudioStream>(std::move(on_data), std::move(on_error), config.channels);
    auto opened = stream->open(static_cast<PaDeviceIndex>(device.id), config, *format);
    if (opened.is_err()) return std::move(opened).take_error();
    return std::unique_ptr<InputStream>(std::move(stream));
  }

 private:
  // The caller must hold pa_mutex. An error from the device count is negative and is raised to 0,
  // so every id is then refused; with 3 devices, ids 0 to 2 pass.
  static const PaDeviceInfo* info_of(DeviceHandle device) {
    if (device.id >= static_cast<std::uint32_t>(std::max<PaDeviceIndex>(Pa_GetDeviceCount(), 0))) return nullptr;
    return Pa_GetDeviceInfo(static_cast<PaDeviceIndex>(device.id));
  }
};

}  // namespace

Result<std::shared_ptr<AudioHost>> make_portaudio_host() {
  std::unique_lock lock(pa_mutex());
  PaError rc = Pa_Initialize();
  lock.unlock();
  // After a failed Pa_Initialize there must be no Pa_Terminate, so no host is created on this
  // path.
  if (rc != paNoError) return err(pa_text(rc));
  return std::shared_ptr<AudioHost>(std::make_shared<PortAudioHost>());
}

}  // namespace brindlow::os
