#pragma once
// FakeAudioHost: an in-memory AudioHost for tests. Devices are declared up
// front; each call can be told to fail; a started capture stream plays
// whatever blocks the test hands it, on the test's own thread (which then
// stands for the platform's audio thread), and can fail or be unplugged.
//
// Thread-safety: all members may be called from any thread. A FakeStream's
// play/fail/unplug calls run the stream's callbacks under the stream's lock,
// so they never overlap with the stream being destroyed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "os/audio_host.h"

namespace brindlow::os {

struct FakeDevice {
  std::string name;
  bool input = true;
  bool output = false;
  std::vector<StreamConfigRange> ranges{{1, 8000, 48000, SampleFormat::F32}};
  StreamConfig default_config{1, 48000, SampleFormat::F32};
  StreamConfig output_config{2, 48000, SampleFormat::F32};  // default_output_config of an output device
  bool name_fails = false;            // device_name answers an error
  bool ranges_fail = false;           // supported_input_configs answers an error
  bool default_config_fails = false;  // default_input_config answers an error
  bool build_fails = false;           // build_input_stream answers an error
  bool start_fails = false;           // InputStream::start answers an error
};

class FakeStream {
 public:
  FakeStream(DeviceHandle device, StreamConfig config, StreamDataCallback on_data, StreamErrorCallback on_error);

  DeviceHandle device() const { return device_; }
  const StreamConfig& config() const { return config_; }
  bool running() const;
  bool dropped() const;
  // Whether the owner last asked for live (small) blocks; a stream is built
  // live. The fake's blocks are whatever play() hands over either way.
  bool live() const;
  // How many times the owner asked to change it.
  std::size_t live_changes() const;

  // Delivers one block of interleaved samples in the stream's format, as the
  // audio thread would. False when the stream is not running (not started,
  // dropped or disconnected): nothing is delivered.
  template <class T>
  bool play(std::span<const T> block) {
    return play_raw(block.data(), block.size());
  }
  bool play(const std::vector<float>& block) { return play<float>(std::span<const float>(block)); }
  bool play_raw(const void* data, std::size_t sample_count);

  // A backend failure: the error callback gets "A backend-specific error has
  // occurred: " + description. The stream keeps running.
  void fail(const std::string& description);
  // The device goes away: the error callback gets the device-gone error and
  // the stream stops delivering data (its callbacks are kept).
  void unplug();
  // The platform drops the stream's data callback (the sample queue's
  // producer goes away) without an error.
  void disconnect();

  // Called by the owning InputStream.
  void mark_started();
  void mark_dropped();
  void mark_live(bool live);

 private:
  mutable std::mutex mutex_;
  DeviceHandle device_;
  StreamConfig config_;
  StreamDataCallback on_data_;
  StreamErrorCallback on_error_;
  bool live_ = true;
  std::size_t live_changes_ = 0;
  bool started_ = false;
  bool dropped_ = false;
  bool unplugged_ = false;
};

// A playback stream of the fake: wait_until_played pulls the sound through
// the fill callback in blocks of BLOCK_SAMPLES until it ends, as the
// platform's audio thread would, and keeps what was played.
class FakeOutput {
 public:
  static constexpr std::size_t BLOCK_SAMPLES = 1024;
  FakeOutput(DeviceHandle device, StreamConfig config, StreamFillCallback fill);

  DeviceHandle device() const { return device_; }
  const StreamConfig& config() const { return config_; }
  bool started() const;
  bool dropped() const;
  // Every sample played, as floats (F32 streams only; other formats count).
  std::vector<float> played() const;
  std::size_t samples_played() const;

  // Called by the owning OutputStream.
  void mark_started();
  void mark_dropped();
  Result<void> play_to_end();

 private:
  mutable std::mutex mutex_;
  DeviceHandle device_;
  StreamConfig config_;
  StreamFillCallback fill_;
  bool started_ = false;
  bool dropped_ = false;
  bool ended_ = false;
  std::vector<float> played_;
  std::size_t samples_played_ = 0;
};

class FakeAudioHost final : public AudioHost {
 public:
  FakeAudioHost() = default;
  explicit FakeAudioHost(std::vector<FakeDevice> devices);

  // Device ids are positions in the declared list, starting at 0.
  std::uint32_t add_device(FakeDevice device);
  void set_devices(std::vector<FakeDevice> devices);
  void set_default_input(std::optional<std::uint32_t> id);
  void set_default_output(std::optional<std::uint32_t> id);
  void set_enumeration_error(std::optional<std::string> error);
  // Runs `change` on the declared device under the host's lock.
  template <class F>
  void edit_device(std::uint32_t id, F&& change) {
    std::lock_guard lock(mutex_);
    change(devices_.at(id));
  }

  // Tells every live watch_input_devices subscriber, on the caller's thread
  // (which stands for the sound server's notification), that the input
  // devices changed. The test changes the devices first.
  void notify_input_devices_changed();
  std::unique_ptr<DeviceWatch> watch_input_devices(std::function<void()> on_change) override;

  // The most recent stream built on any device, or nothing.
  std::shared_ptr<FakeStream> last_stream() const;
  // Streams built so far (also those since dropped).
  std::size_t streams_built() const;
  // Calls of describe_devices so far, either direction, failed ones too.
  std::size_t listings_made() const;
  // While held, describe_devices waits, as on a sound server slow to answer.
  void hold_listings();
  void release_listings();
  // The most recent playback stream built on any device, or nothing.
  std::shared_ptr<FakeOutput> last_output() const;

  std::optional<DeviceHandle> default_input_device() override;
  std::optional<DeviceHandle> default_output_device() override;
  // The base listing, counted.
  Result<DeviceListing> describe_devices(DeviceDirection direction) override;
  Result<std::vector<DeviceHandle>> devices() override;
  bool supports_input(DeviceHandle device) override;
  bool supports_output(DeviceHandle device) override;
  Result<std::string> device_name(DeviceHandle device) override;
  Result<std::vector<StreamConfigRange>> supported_input_configs(DeviceHandle device) override;
  Result<StreamConfig> default_input_config(DeviceHandle device) override;
  Result<std::unique_ptr<InputStream>> build_input_stream(DeviceHandle device, const StreamConfig& config,
                                                          StreamDataCallback on_data,
                                                          StreamErrorCallback on_error) override;
  Result<StreamConfig> default_output_config(DeviceHandle device) override;
  // Honours the enumeration error and each device's name_fails.
  Result<std::optional<DeviceHandle>> find_output_device(std::string_view name) override;
  // Fails like build_input_stream (build_fails, start_fails), on output devices.
  Result<std::unique_ptr<OutputStream>> build_output_stream(DeviceHandle device, const StreamConfig& config,
                                                            StreamFillCallback fill,
                                                            StreamErrorCallback on_error) override;

 private:
  const FakeDevice* find_locked(DeviceHandle device) const;

  mutable std::mutex mutex_;
  std::vector<FakeDevice> devices_;
  std::optional<std::uint32_t> default_input_;
  std::optional<std::uint32_t> default_output_;
  std::optional<std::string> enumeration_error_;
  std::vector<std::shared_ptr<FakeStream>> streams_;
  std::vector<std::shared_ptr<FakeOutput>> outputs_;
  std::atomic<std::size_t> listings_{0};
  std::mutex listing_hold_mutex_;
  std::condition_variable listing_released_;
  bool listings_held_ = false;
  // The subscribers; their lock is held while one is called, so a watch
  // being destroyed waits for its call to end.
  struct Watchers {
    std::mutex mutex;
    std::map<std::uint64_t, std::function<void()>> callbacks;
    std::uint64_t next_id = 0;
  };
  std::shared_ptr<Watchers> watchers_ = std::make_shared<Watchers>();
};

}  // namespace brindlow::os
