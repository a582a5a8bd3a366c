#pragma once
// The capture and playback streams of the libpulse AudioHost
// (pulse_streams.cpp), which the host builds and connects to a device under
// one hold of the loop's lock; nothing outside the host includes this.
//
// Capture runs at the source's own rate and channel count: the recorder
// converts to 16 kHz with its own high-quality converter, and the server
// resamples nothing. Data comes in fragments of CAPTURE_FRAGMENT_MS, inside
// the 10 to 30 ms the recorder's 30 ms frames want, while a recording or a
// level meter runs, and of IDLE_CAPTURE_FRAGMENT_MS otherwise; each wake-up
// hands the recorder everything readable in one block. What that costs the whole application
// beside parecord on the same source is measured by audio_capture_bench
// (BM_idle_application_cpu_beside_parecord), not assumed.
//
// A playback stream is not pinned: when its device goes away the server
// moves it to the default output, so a sound still ends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "os/linux/pulse_connection.h"

namespace brindlow::os::pulse {

// The server's sample format for a stream configuration; error: a format the
// server does not take, or an invalid channel count or rate.
Result<pa_sample_spec> sample_format_for(const StreamConfig& config);

class PulseInputStream final : public InputStream {
 public:
  PulseInputStream(std::shared_ptr<PulseConnection> connection, StreamDataCallback on_data,
                   StreamErrorCallback on_error, std::size_t frame_bytes, std::size_t channels);
  ~PulseInputStream() override;

  // Lock held.
  Result<void> connect_locked(pa_context* context, const std::string& source, const pa_sample_spec& sample_format);

  Result<void> start() override;
  void set_live(bool live) override;

 private:
  static std::uint32_t fragment_bytes(std::uint32_t ms, const pa_sample_spec& sample_format);

  // Everything readable goes to the recorder as one block: the server hands
  // a fragment over in several pieces, and each piece would wake the
  // recorder's worker once.
  static void on_read(pa_stream* stream, std::size_t, void* user);
  static void on_state(pa_stream* stream, void* user);

  std::shared_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  StreamDataCallback on_data_;
  StreamErrorCallback on_error_;
  std::size_t frame_bytes_;
  std::size_t channels_;
  bool ready_ = false;     // the stream ran once; failures before are build errors
  bool reported_ = false;  // the error callback had its one call
  pa_sample_spec sample_format_{};
  bool live_ = true;                    // lock held
  std::vector<std::uint8_t> gathered_;  // loop thread only
};

class PulseOutputStream final : public OutputStream {
 public:
  PulseOutputStream(std::shared_ptr<PulseConnection> connection, StreamFillCallback fill,
                    StreamErrorCallback on_error, const pa_sample_spec& sample_format);
  ~PulseOutputStream() override;

  // Lock held.
  Result<void> connect_locked(pa_context* context, const std::string& sink, const pa_sample_spec& sample_format);

  Result<void> start() override;
  Result<void> wait_until_played() override;

 private:
  static void on_write(pa_stream* stream, std::size_t bytes, void* user);
  static void on_drained(pa_stream* stream, int success, void* user);
  static void on_state(pa_stream* stream, void* user);
  void fail(std::string why);

  std::shared_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
  pa_operation* drain_ = nullptr;
  StreamFillCallback fill_;
  StreamErrorCallback on_error_;
  std::size_t frame_bytes_;
  std::size_t sample_bytes_;
  std::size_t channels_;
  bool ready_ = false;
  bool started_ = false;
  bool ended_ = false;   // fill answered short; no more calls
  bool played_ = false;  // the server played the last sample
  bool reported_ = false;
  std::string failure_;  // why the sound cannot end well
};

}  // namespace brindlow::os::pulse
