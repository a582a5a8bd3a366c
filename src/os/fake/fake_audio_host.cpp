/*
 * Imitates sound devices by splitting a stream in two: a record (FakeStream or FakeOutput) that
 * the host keeps and the test inspects, and a thin wrapper that the caller of the host owns.
 * Building a stream puts the caller's callbacks in a new record, stores it in the host and returns
 * the wrapper, which only forwards to the record. Captured data flows when the test calls play on
 * a FakeStream; playback flows when the wrapper's wait_until_played pulls from the fill callback.
 * Each record has its own lock, apart from the host's lock over the device list.
 */
#include "os/fake/fake_audio_host.h"

#include <algorithm>
#include <utility>

namespace brindlow::os {

namespace {

// Shares the record with the host, so a test can still look at the stream after its owner has
// destroyed this object.
class FakeInputStream final : public InputStream {
 public:
  FakeInputStream(std::shared_ptr<FakeStream> stream, bool start_fails)
      : stream_(std::move(stream)), start_fails_(start_fails) {}
  ~FakeInputStream() override { stream_->mark_dropped(); }

  Result<void> start() override {
    // A refused start leaves the record unstarted, so play on it delivers nothing.
    if (start_fails_) return err("the fake device refused to start");
    stream_->mark_started();
    return ok();
  }
  void set_live(bool live) override { stream_->mark_live(live); }

 private:
  std::shared_ptr<FakeStream> stream_;
  bool start_fails_;
};

class FakeOutputStream final : public OutputStream {
 public:
  FakeOutputStream(std::shared_ptr<FakeOutput> output, bool start_fails)
      : output_(std::move(output)), start_fails_(start_fails) {}
  ~FakeOutputStream() override { output_->mark_dropped(); }

  Result<void> start() override {
    if (start_fails_) return err("the fake device refused to start");
    output_->mark_started();
    return ok();
  }
  // Plays everything on the calling thread before it returns; no time passes as it would on a real
  // device.
  Result<void> wait_until_played() override { return output_->play_to_end(); }

 private:
  std::shared_ptr<FakeOutput> output_;
  bool start_fails_;
};

}  // namespace

FakeOutput::FakeOutput(DeviceHandle device, StreamConfig config, StreamFillCallback fill)
    : device_(device), config_(config), fill_(std::move(fill)) {}

bool FakeOutput::started() const {
  std::lock_guard lock(mutex_);
  return started_;
}

bool FakeOutput::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

std::vector<float> FakeOutput::played() const {
  std::lock_guard lock(mutex_);
  return played_;
}

std::size_t FakeOutput::samples_played() const {
  std::lock_guard lock(mutex_);
  return samples_played_;
}

void FakeOutput::mark_started() {
  std::lock_guard lock(mutex_);
  started_ = true;
}

void FakeOutput::mark_dropped() {
  // Declared before the lock, so it is destroyed after the lock is released: whatever the callback
  // captured dies outside the mutex.
  StreamFillCallback gone;
  std::lock_guard lock(mutex_);
  dropped_ = true;
  gone = std::move(fill_);
  fill_ = nullptr;
}

// Holds the lock for the whole sound, so mark_dropped on another thread waits for the end, and the
// fill callback must not call this object's locking members. Once the sound has ended or the
// callback is gone, a further call succeeds without playing more.
Result<void> FakeOutput::play_to_end() {
  std::lock_guard lock(mutex_);
  if (!started_) return err("the stream was not started");
  // Any format: eight bytes per sample is room enough.
  std::vector<std::uint64_t> block(BLOCK_SAMPLES);
  while (!ended_ && fill_) {
    // The clamp keeps a callback that reports more than it was asked for from making the code
    // below read past the block.
    const std::size_t wrote = std::min(fill_(block.data(), BLOCK_SAMPLES), BLOCK_SAMPLES);
    if (config_.format == SampleFormat::F32) {
      const auto* samples = reinterpret_cast<const float*>(block.data());
      played_.insert(played_.end(), samples, samples + wrote);
    }
    samples_played_ += wrote;
    // A short block is the only end mark. A sound of 2500 samples arrives as 1024, 1024 and 452;
    // one of exactly 2048 needs a third call that returns 0.
    if (wrote < BLOCK_SAMPLES) ended_ = true;
  }
  return ok();
}

FakeStream::FakeStream(DeviceHandle device, StreamConfig config, StreamDataCallback on_data,
                       StreamErrorCallback on_error)
    : device_(device), config_(config), on_data_(std::move(on_data)), on_error_(std::move(on_error)) {}

bool FakeStream::running() const {
  std::lock_guard lock(mutex_);
  // The callback is part of the test because disconnect takes it away without setting any flag.
  return started_ && !dropped_ && !unplugged_ && on_data_;
}

bool FakeStream::dropped() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

// The callback runs under the lock, so it must not call this stream's locking members or destroy
// its owner, which would lock the same mutex again on the same thread.
bool FakeStream::play_raw(const void* data, std::size_t sample_count) {
  std::lock_guard lock(mutex_);
  if (!started_ || dropped_ || unplugged_ || !on_data_) return false;
  on_data_(data, sample_count);
  return true;
}

// Needs neither a started nor a still plugged stream, so a test can report an error before start
// or after unplug. After the owner is gone it does nothing.
void FakeStream::fail(const std::string& description) {
  std::lock_guard lock(mutex_);
  if (dropped_ || !on_error_) return;
  on_error_(StreamError{StreamError::Kind::BackendSpecific, description});
}

void FakeStream::unplug() {
  std::lock_guard lock(mutex_);
  if (dropped_) return;
  // There is no way back: nothing clears this flag, so a device that returns needs a newly built
  // stream.
  unplugged_ = true;
  if (on_error_) on_error_(StreamError{StreamError::Kind::DeviceNotAvailable, {}});
}

// Only the data callback goes; the error callback stays, so fail and unplug still report
// afterwards. The callback is destroyed after the inner block has released the lock.
void FakeStream::disconnect() {
  StreamDataCallback gone;
  {
    std::lock_guard lock(mutex_);
    gone = std::move(on_data_);
    // A moved-from std::function may still hold a target, so it is emptied explicitly for the
    // checks in running and play_raw.
    on_data_ = nullptr;
  }
}

void FakeStream::mark_started() {
  std::lock_guard lock(mutex_);
  started_ = true;
}

void FakeStream::mark_live(bool live) {
  std::lock_guard lock(mutex_);
  live_ = live;
  // Counts requests, not differences: asking for live on a stream that is already live adds one
  // too.
  ++live_changes_;
}

bool FakeStream::live() const {
  std::lock_guard lock(mutex_);
  return live_;
}

std::size_t FakeStream::live_changes() const {
  std::lock_guard lock(mutex_);
  return live_changes_;
}

// Waits for a callback in progress, since those run under the same lock; once this returns,
// neither callback is called again.
void FakeStream::mark_dropped() {
  StreamDataCallback data;
  StreamErrorCallback error;
  {
    std::lock_guard lock(mutex_);
    dropped_ = true;
    data = std::move(on_data_);
    error = std::move(on_error_);
    on_data_ = nullptr;
    on_error_ = nullptr;
  }
  // The callbacks die outside the lock: their captures may close queues
  // whose other end wakes threads that look at this stream.
}

FakeAudioHost::FakeAudioHost(std::vector<FakeDevice> devices) : devices_(std::move(devices)) {}

namespace {

// The subscription lasts as long as this object: destroying it runs the removal passed in by
// watch_input_devices.
class FakeDeviceWatch final : public DeviceWatch {
 public:
  FakeDeviceWatch(std::function<void()> remove) : remove_(std::move(remove)) {}
  ~FakeDeviceWatch() override { remove_(); }

 private:
  std::function<void()> remove_;
};

}  // namespace

std::unique_ptr<DeviceWatch> FakeAudioHost::watch_input_devices(std::function<void()> on_change) {
  std::lock_guard lock(watchers_->mutex);
  const std::uint64_t id = watchers_->next_id++;
  watchers_->callbacks.emplace(id, std::move(on_change));
  // The closure shares ownership of the subscriber table rather than pointing at the host, so a
  // watch may outlive the host and still remove itself.
  return std::make_unique<FakeDeviceWatch>([watchers = watchers_, id] {
    std::lock_guard remove_lock(watchers->mutex);
    watchers->callbacks.erase(id);
  });
}

// Ids only grow and the map is ordered, so subscribers are called in the order they registered. A
// callback must not add or destroy a watch on this host, as both take the lock held here.
void FakeAudioHost::notify_input_devices_changed() {
  std::lock_guard lock(watchers_->mutex);
  for (auto& [id, callback] : watchers_->callbacks) {
    if (callback) callback();
  }
}

std::uint32_t FakeAudioHost::add_device(FakeDevice device) {
  std::lock_guard lock(mutex_);
  devices_.push_back(std::move(device));
  return static_cast<std::uint32_t>(devices_.size() - 1);
}

// Handles given out earlier are mere positions, so they now mean whatever device stands at that
// place in the new list. The default ids stay as they were and are checked against the new length
// when asked for.
void FakeAudioHost::set_devices(std::vector<FakeDevice> devices) {
  std::lock_guard lock(mutex_);
  devices_ = std::move(devices);
}

void FakeAudioHost::set_default_input(std::optional<std::uint32_t> id) {
  std::lock_guard lock(mutex_);
  default_input_ = id;
}

void FakeAudioHost::set_default_output(std::optional<std::uint32_t> id) {
  std::lock_guard lock(mutex_);
  default_output_ = id;
}

void FakeAudioHost::set_enumeration_error(std::optional<std::string> error) {
  std::lock_guard lock(mutex_);
  enumeration_error_ = std::move(error);
}

// The host never removes a record, so this also returns a stream whose owner has already dropped
// it.
std::shared_ptr<FakeStream> FakeAudioHost::last_stream() const {
  std::lock_guard lock(mutex_);
  if (streams_.empty()) return nullptr;
  return streams_.back();
}

std::shared_ptr<FakeOutput> FakeAudioHost::last_output() const {
  std::lock_guard lock(mutex_);
  if (outputs_.empty()) return nullptr;
  return outputs_.back();
}

std::size_t FakeAudioHost::streams_built() const {
  std::lock_guard lock(mutex_);
  return streams_.size();
}

std::size_t FakeAudioHost::listings_made() const { return listings_.load(); }

Result<DeviceListing> FakeAudioHost::describe_devices(DeviceDirection direction) {
  // Counted before the wait, so a test can hold the listings, watch the count rise and know that a
  // call has arrived.
  ++listings_;
  {
    std::unique_lock lock(listing_hold_mutex_);
    listing_released_.wait(lock, [&] { return !listings_held_; });
  }
  // No lock is held here, so the base listing is free to call the overrides below that take
  // mutex_.
  return AudioHost::describe_devices(direction);
}

// Stops only calls that have yet to pass the wait; a listing already beyond it carries on.
void FakeAudioHost::hold_listings() {
  std::lock_guard lock(listing_hold_mutex_);
  listings_held_ = true;
}

void FakeAudioHost::release_listings() {
  {
    std::lock_guard lock(listing_hold_mutex_);
    listings_held_ = false;
  }
  listing_released_.notify_all();
}

// The caller must hold mutex_ and use the pointer only while it does, because add_device and
// set_devices can move or replace the elements. An id past the end gives null.
const FakeDevice* FakeAudioHost::find_locked(DeviceHandle device) const {
  if (device.id >= devices_.size()) return nullptr;
  return &devices_[device.id];
}

std::optional<DeviceHandle> FakeAudioHost::default_input_device() {
  std::lock_guard lock(mutex_);
  // An id may be set before its device exists: with two devices declared, a default of 2 answers
  // nothing until a third is added.
  if (!default_input_ || *default_input_ >= devices_.size()) return std::nullopt;
  return DeviceHandle{*default_input_, true};
}

std::optional<DeviceHandle> FakeAudioHost::default_output_device() {
  std::lock_guard lock(mutex_);
  if (!default_output_ || *default_output_ >= devices_.size()) return std::nullopt;
  return DeviceHandle{*default_output_, true};
}

Result<std::vector<DeviceHandle>> FakeAudioHost::devices() {
  std::lock_guard lock(mutex_);
  if (enumeration_error_) return err(*enumeration_error_);
  std::vector<DeviceHandle> out;
  for (std::uint32_t i = 0; i < devices_.size(); ++i) out.push_back(DeviceHandle{i, false});
  return out;
}

bool FakeAudioHost::supports_input(DeviceHandle device) {
  std::lock_guard lock(mutex_);
  const auto* d = find_locked(device);
  return d && d->input;
}

bool FakeAudioHost::supports_output(DeviceHandle device) {
  std::lock_guard lock(mutex_);
  const auto* d = find_locked(device);
  return d && d->output;
}

Result<std::string> FakeAudioHost::device_name(DeviceHandle device) {
  std::lock_guard lock(mutex_);
  const auto* d = find_locked(device);
  if (!d) return err("no such device");
  if (d->name_fails) return err("the device name cannot be read");
  return d->name;
}

Result<std::vector<StreamConfigRange>> FakeAudioHost::supported_input_configs(DeviceHandle device) {
  std::lock_guard lock(mutex_);
  const auto* d = find_locked(device);
  if (!d) return err("no such device");
  if (d->ranges_fail) return err("the configurations cannot be read");
  return d->ranges;
}

Result<StreamConfig> FakeAudioHost::default_input_config(DeviceHandle device) {
  std::lock_guard lock(mutex_);
  const auto* d = find_locked(device);
  if (!d) return err("no such device");
  if (d->default_config_fails) return err("the default configuration cannot be read");
  return d->default_config;
}

// A build that fails leaves no record, so streams_built and last_stream do not change.
Result<std::unique_ptr<InputStream>> FakeAudioHost::build_input_stream(DeviceHandle device, const StreamConfig& config,
                                                                       StreamDataCallback on_data,
                                                                       StreamErrorCallback on_error) {
  std::shared_ptr<FakeStream> stream;
  bool start_fails = false;
  {
    std::lock_guard lock(mutex_);
    const auto* d = find_locked(device);
    if (!d) return err("no such device");
    if (d->build_fails) return err("the fake device cannot build a stream");
    // Copied at build time: changing the device's start_fails later affects only streams built
    // after that.
    start_fails = d->start_fails;
    stream = std::make_shared<FakeStream>(device, config, std::move(on_data), std::move(on_error));
    streams_.push_back(stream);
  }
  return std::unique_ptr<InputStream>(std::make_unique<FakeInputStream>(std::move(stream), start_fails));
}

Result<StreamConfig> FakeAudioHost::default_output_config(DeviceHandle device) {
  std::lock_guard lock(mutex_);
  const auto* d = find_locked(device);
  if (!d) return err("no such device");
  if (!d->output) return err("device does not support output");
  return d->output_config;
}

// Scans in id order, so of two outputs with the same name the lower id wins. No match is a success
// holding an empty optional, not an error.
Result<std::optional<DeviceHandle>> FakeAudioHost::find_output_device(std::string_view name) {
  std::lock_guard lock(mutex_);
  if (enumeration_error_) return err(*enumeration_error_);
  for (std::uint32_t i = 0; i < devices_.size(); ++i) {
    const FakeDevice& d = devices_[i];
    if (!d.output) continue;
    // An unreadable name ends the search only when it is reached: with outputs A, an unreadable
    // one and C, asking for A succeeds and asking for C fails. Devices without output are skipped
    // before this check.
    if (d.name_fails) return err("the device name cannot be read");
    if (d.name == name) return std::optional<DeviceHandle>(DeviceHandle{i, false});
  }
  return std::optional<DeviceHandle>();
}

// The error callback is not kept, so a playback stream of the fake never reports an error through
// it; failures come back as results from here, from start or from wait_until_played.
Result<std::unique_ptr<OutputStream>> FakeAudioHost::build_output_stream(DeviceHandle device,
                                                                         const StreamConfig& config,
                                                                         StreamFillCallback fill,
                                                                         StreamErrorCallback) {
  std::shared_ptr<FakeOutput> output;
  bool start_fails = false;
  {
    std::lock_guard lock(mutex_);
    const auto* d = find_locked(device);
    if (!d) return err("no such device");
    if (!d->output) return err("device does not support output");
    if (d->build_fails) return err("the fake device cannot build a stream");
    start_fails = d->start_fails;
    output = std::make_shared<FakeOutput>(device, config, std::move(fill));
    outputs_.push_back(output);
  }
  return std::unique_ptr<OutputStream>(std::make_unique<FakeOutputStream>(std::move(output), start_fails));
}

}  // namespace brindlow::os
