#pragma once
// AudioHost: the machine's audio devices as the recorder and the device
// choice see them: enumeration, default devices, names, the capture
// configurations a device offers, capture streams, and the output side the
// feedback sounds play on.
//
// The Linux implementation talks to the sound server through libpulse
// (PulseAudio, or any server that speaks its protocol); tests use
// FakeAudioHost (os/fake/fake_audio_host.h).
//
// Thread-safety: every member of AudioHost may be called from any thread.
// A stream's callbacks run on the host's own threads (the audio thread for
// data, whichever thread notices a failure for errors); they must not block
// and must not call back into the host or destroy their own stream.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace brindlow::os {

enum class SampleFormat { I8, I16, I24, I32, I64, U8, U16, U32, U64, F32, F64 };

// "I8", "I16", ... "F64", the names messages print.
inline std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::I8: return "I8";
    case SampleFormat::I16: return "I16";
    case SampleFormat::I24: return "I24";
    case SampleFormat::I32: return "I32";
    case SampleFormat::I64: return "I64";
    case SampleFormat::U8: return "U8";
    case SampleFormat::U16: return "U16";
    case SampleFormat::U32: return "U32";
    case SampleFormat::U64: return "U64";
    case SampleFormat::F32: return "F32";
    case SampleFormat::F64: return "F64";
  }
  return "F32";
}

// A device as the host knows it: its id (stable while the device stays
// plugged in) and whether it was taken as the system default rather than
// picked from a list.
struct DeviceHandle {
  std::uint32_t id = 0;
  bool is_default = false;
  bool operator==(const DeviceHandle&) const = default;
};

// One capture configuration range a device offers: any rate in
// [min_rate, max_rate] (Hz) with this channel count and sample format.
struct StreamConfigRange {
  std::uint16_t channels = 1;
  std::uint32_t min_rate = 0;
  std::uint32_t max_rate = 0;
  SampleFormat format = SampleFormat::F32;
};

struct StreamConfig {
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 0;
  SampleFormat format = SampleFormat::F32;
};

// Why a running stream failed.
struct StreamError {
  enum class Kind { DeviceNotAvailable, BackendSpecific };
  Kind kind = Kind::BackendSpecific;
  std::string description;  // the platform's own words (BackendSpecific)

  // "The requested device is no longer available. For example, it has been
  // unplugged." or "A backend-specific error has occurred: " + description.
  std::string text() const {
    if (kind == Kind::DeviceNotAvailable)
      return "The requested device is no longer available. For example, it has been unplugged.";
    return "A backend-specific error has occurred: " + description;
  }
};

// Interleaved samples of the stream's format: `data` points at
// `sample_count` values (frames x channels). Valid only during the call.
using StreamDataCallback = std::function<void(const void* data, std::size_t sample_count)>;
using StreamErrorCallback = std::function<void(const StreamError& error)>;

// A built capture stream. Destroying it stops the capture; once the
// destructor has returned no callback of the stream runs any more, and the
// callbacks themselves are destroyed.
class InputStream {
 public:
  virtual ~InputStream() = default;
  // Error: the platform's text.
  virtual Result<void> start() = 0;
  // Asks for data in blocks of about `live` (true) or `idle` (false) size:
  // an open stream nobody records or watches needs no 20 ms blocks, and each
  // block wakes the process. A stream that cannot change keeps its blocks.
  virtual void set_live(bool live) { (void)live; }
};

// Fills `data` with at most `sample_count` interleaved samples of the
// stream's format and answers how many it wrote (whole frames). Fewer than
// asked ends the sound: what was written still plays, then the stream is
// done and the callback is not called again.
using StreamFillCallback = std::function<std::size_t(void* data, std::size_t sample_count)>;

// A built playback stream. Destroying it stops the sound at once; once the
// destructor has returned no callback of the stream runs any more.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Error: the platform's text.
  virtual Result<void> start() = 0;
  // Blocks until the sound has ended and the device has played all of it.
  // Error: the platform's text when the stream failed first (the sound
  // server went away, for one) or was never started.
  virtual Result<void> wait_until_played() = 0;
};

enum class DeviceDirection { Input, Output };

// One device of a listing.
struct DeviceDescription {
  DeviceHandle device;               // is_default false
  std::optional<std::string> name;   // nothing when the host cannot read it
};

// Every device of one direction as one answer: what the device lists and
// the selector resolutions need.
struct DeviceListing {
  std::vector<DeviceDescription> devices;  // in device order
  // The name of the system default device of this direction; nothing when
  // there is none or its name cannot be read.
  std::optional<std::string> default_name;
};

// A subscription to device changes; destroying it ends the calls (once the
// destructor has returned, the callback does not run any more).
class DeviceWatch {
 public:
  virtual ~DeviceWatch() = default;
};

class AudioHost {
 public:
  virtual ~AudioHost() = default;

  // Calls `on_change` whenever an input device appears, goes away or the
  // default input changes, until the answer is destroyed. It runs on the
  // host's own thread and must only take note (no calls into the host).
  // Null when the host cannot tell (the base answer).
  virtual std::unique_ptr<DeviceWatch> watch_input_devices(std::function<void()> on_change) {
    (void)on_change;
    return nullptr;
  }

  // The devices of one direction, in the order of devices(), with their
  // names and the default's name. A host that can read all of it in one
  // exchange with the audio system overrides this; the base answer is
  // made of the calls below. Error: the enumeration's text (devices()).
  virtual Result<DeviceListing> describe_devices(DeviceDirection direction);

  // The system's default devices (is_default set), or nothing when there is
  // none or it cannot be read.
  virtual std::optional<DeviceHandle> default_input_device() = 0;
  virtual std::optional<DeviceHandle> default_output_device() = 0;

  // Every device in a stable order (the same between two calls while the
  // set of devices does not change), read afresh at each call so devices
  // plugged in or out since are seen. Error: the platform's text.
  virtual Result<std::vector<DeviceHandle>> devices() = 0;
  virtual bool supports_input(DeviceHandle device) = 0;
  virtual bool supports_output(DeviceHandle device) = 0;

  // Error: the platform's text (the device vanished, for one).
  virtual Result<std::string> device_name(DeviceHandle device) = 0;

  // Errors: the platform's text.
  virtual Result<std::vector<StreamConfigRange>> supported_input_configs(DeviceHandle device) = 0;
  virtual Result<StreamConfig> default_input_config(DeviceHandle device) = 0;

  // Builds a capture stream with the device's default buffer size; it does
  // not run until start(). A stream stays on its device: when the device
  // goes away the error callback gets DeviceNotAvailable once and no more
  // data arrives. Error: the platform's text.
  virtual Result<std::unique_ptr<InputStream>> build_input_stream(DeviceHandle device, const StreamConfig& config,
                                                                  StreamDataCallback on_data,
                                                                  StreamErrorCallback on_error) = 0;

  // The output side. The configuration a sound played on the device is
  // best given in (its own rate and channel count). Error: the platform's
  // text (not an output device, or it vanished).
  virtual Result<StreamConfig> default_output_config(DeviceHandle device) = 0;
  // The first output device, in device order, whose name equals `name` byte
  // for byte; nothing when none does. Error: the platform's text.
  virtual Result<std::optional<DeviceHandle>> find_output_device(std::string_view name) = 0;
  // Builds a playback stream on the device; it does not run until start().
  // `fill` runs on the host's audio thread, `on_error` at most once.
  // Error: the platform's text.
  virtual Result<std::unique_ptr<OutputStream>> build_output_stream(DeviceHandle device, const StreamConfig& config,
                                                                    StreamFillCallback fill,
                                                                    StreamErrorCallback on_error) = 0;
};

// The host over the sound server's client library. It connects on first
// use and again after the server went away, so a server that starts or
// restarts later is picked up; calls made while none is reachable answer
// the connection error. Error: the client library's text when its event
// loop cannot start.
Result<std::shared_ptr<AudioHost>> make_pulse_host();

}  // namespace brindlow::os
