// AudioHost over libpulse's threaded main loop: the device queries, the
// device watch, and the building of streams (pulse_streams.h) on the
// connection they share (pulse_connection.h).
//
// Every query is a round trip to the server made at the time of the call,
// so the device list follows hot-plugging without a restart. A listing is
// one round trip, however many devices there are: the requests it needs go
// out together over the one connection and are awaited together. The server
// numbers sources and sinks in two separate index spaces (source 0 and
// sink 0 both exist); a device id is the server's index shifted left by
// one with the low bit set for sinks. Indexes are never reused while the
// server runs, so an id stays valid exactly while its device is present.
//
// Capture and playback: pulse_streams.h. Lock: pulse_connection.h.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "os/audio_host.h"
#include "os/linux/pulse_connection.h"
#include "os/linux/pulse_streams.h"

namespace brindlow::os::pulse {

namespace {

enum class Direction { Input, Output };

constexpr std::uint32_t MAX_INDEX = 0x7fffffffu;  // ids need the top bit free

std::uint32_t device_id(Direction direction, std::uint32_t index) {
  return (index << 1) | (direction == Direction::Output ? 1u : 0u);
}
Direction direction_of(DeviceHandle device) { return (device.id & 1u) ? Direction::Output : Direction::Input; }
std::uint32_t index_of(DeviceHandle device) { return device.id >> 1; }

// What the host needs to know of one source or sink.
struct DeviceRecord {
  std::uint32_t index = PA_INVALID_INDEX;
  std::string name;         // the server's own name, used to connect
  std::string description;  // what the desktop's sound settings show
  pa_sample_spec sample_format{};
};

template <class Info>
DeviceRecord record_of(const Info& info) {
  DeviceRecord r;
  r.index = info.index;
  r.name = info.name ? info.name : "";
  r.description = info.description && *info.description ? info.description : r.name;
  r.sample_format = info.sample_spec;
  return r;
}

class PulseDeviceWatch final : public DeviceWatch {
 public:
  PulseDeviceWatch(std::shared_ptr<PulseConnection> connection, std::uint64_t id)
      : connection_(std::move(connection)), id_(id) {}
  ~PulseDeviceWatch() override {
    std::optional<PulseConnection::Lock> lock;
    if (!connection_->in_loop_thread()) lock.emplace(connection_->loop());
    connection_->remove_watcher_locked(id_);
  }

 private:
  std::shared_ptr<PulseConnection> connection_;
  std::uint64_t id_;
};

// Collects the records of one list or lookup query.
struct Collected {
  std::vector<DeviceRecord> records;
  bool failed = false;  // the server answered "no such entity"
};

template <class Info>
void collect(pa_context*, const Info* info, int eol, void* user) {
  auto* out = static_cast<Collected*>(user);
  if (eol < 0) out->failed = true;
  if (eol == 0 && info) out->records.push_back(record_of(*info));
}

struct ServerDefaults {
  std::string source;
  std::string sink;
};

void collect_server(pa_context*, const pa_server_info* info, void* user) {
  auto* out = static_cast<ServerDefaults*>(user);
  if (!info) return;
  out->source = info->default_source_name ? info->default_source_name : "";
  out->sink = info->default_sink_name ? info->default_sink_name : "";
}

class PulseHost final : public AudioHost {
 public:
  explicit PulseHost(std::shared_ptr<PulseConnection> connection) : connection_(std::move(connection)) {}

  std::optional<DeviceHandle> default_input_device() override { return default_device(Direction::Input); }

  std::unique_ptr<DeviceWatch> watch_input_devices(std::function<void()> on_change) override {
    if (connection_->in_loop_thread()) return nullptr;
    PulseConnection::Lock lock(connection_->loop());
    // Never connects by itself: the first call that reaches the server (the
    // stream's opening, a device listing) subscribes, and so does every
    // connection made after the server came back.
    const std::uint64_t id = connection_->add_watcher_locked(std::move(on_change));
    return std::make_unique<PulseDeviceWatch>(connection_, id);
  }
  std::optional<DeviceHandle> default_output_device() override { return default_device(Direction::Output); }

  Result<std::vector<DeviceHandle>> devices() override {
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::move(context).take_error();
    // Both lists are asked for before either answer is awaited.
    Collected sources;
    Collected sinks;
    pa_operation* source_op = start_list_locked(*context, Direction::Input, sources);
    pa_operation* sink_op = start_list_locked(*context, Direction::Output, sinks);
    const bool sources_answered = connection_->wait_locked(source_op);
    const bool sinks_answered = connection_->wait_locked(sink_op);
    if (!sources_answered || !sinks_answered || sources.failed || sinks.failed) return err(context_error(*context));
    std::vector<DeviceHandle> out;
    for (auto [direction, found] : {std::pair{Direction::Input, &sources}, std::pair{Direction::Output, &sinks}}) {
      std::vector<std::uint32_t> ids;
      for (const auto& r : found->records)
        if (r.index <= MAX_INDEX) ids.push_back(device_id(direction, r.index));
      std::sort(ids.begin(), ids.end());
      for (std::uint32_t id : ids) out.push_back(DeviceHandle{id, false});
    }
    return out;
  }

  // The whole list and the server's defaults go out as two requests
  // before either answer is awaited, so the caller waits for one exchange
  // with the server whatever the number of devices.
  Result<DeviceListing> describe_devices(DeviceDirection wanted) override {
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    const Direction direction = wanted == DeviceDirection::Input ? Direction::Input : Direction::Output;
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::move(context).take_error();
    ServerDefaults defaults;
    pa_operation* server_op = pa_context_get_server_info(*context, &collect_server, &defaults);
    Collected found;
    pa_operation* list_op = start_list_locked(*context, direction, found);
    const bool server_answered = connection_->wait_locked(server_op);
    if (!connection_->wait_locked(list_op) || found.failed) return err(context_error(*context));
    std::sort(found.records.begin(), found.records.end(),
              [](const DeviceRecord& a, const DeviceRecord& b) { return a.index < b.index; });
    const std::string& default_name = direction == Direction::Input ? defaults.source : defaults.sink;
    DeviceListing listing;
    listing.devices.reserve(found.records.size());
    for (auto& r : found.records) {
      if (r.index > MAX_INDEX) continue;
      if (server_answered && !default_name.empty() && r.name == default_name) listing.default_name = r.description;
      listing.devices.push_back(
          DeviceDescription{DeviceHandle{device_id(direction, r.index), false}, std::move(r.description)});
    }
    return listing;
  }

  bool supports_input(DeviceHandle device) override {
    return direction_of(device) == Direction::Input && lookup(device).is_ok();
  }
  bool supports_output(DeviceHandle device) override {
    return direction_of(device) == Direction::Output && lookup(device).is_ok();
  }

  Result<std::string> device_name(DeviceHandle device) override {
    auto record = lookup(device);
    if (record.is_err()) return std::move(record).take_error();
    return record->description;
  }

  Result<std::vector<StreamConfigRange>> supported_input_configs(DeviceHandle device) override {
    auto record = lookup_direction(device, Direction::Input);
    if (record.is_err()) return std::move(record).take_error();
    const std::uint32_t rate = record->sample_format.rate;
    std::vector<std::uint16_t> channel_counts{record->sample_format.channels};
    if (record->sample_format.channels > 1) channel_counts.push_back(1);
    std::vector<StreamConfigRange> out;
    for (std::uint16_t channels : channel_counts) {
      for (SampleFormat format : {SampleFormat::F32, SampleFormat::I16})
        out.push_back(StreamConfigRange{channels, rate, rate, format});
    }
    return out;
  }

  Result<StreamConfig> default_input_config(DeviceHandle device) override {
    auto record = lookup_direction(device, Direction::Input);
    if (record.is_err()) return std::move(record).take_error();
    return StreamConfig{record->sample_format.channels, record->sample_format.rate, SampleFormat::F32};
  }

  Result<StreamConfig> default_output_config(DeviceHandle device) override {
    auto record = lookup_direction(device, Direction::Output);
    if (record.is_err()) return std::move(record).take_error();
    return StreamConfig{record->sample_format.channels, record->sample_format.rate, SampleFormat::F32};
  }

  Result<std::optional<DeviceHandle>> find_output_device(std::string_view name) override {
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::move(context).take_error();
    auto records = list_locked(*context, Direction::Output);
    if (records.is_err()) return std::move(records).take_error();
    std::sort(records->begin(), records->end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    for (const auto& r : *records) {
      if (r.index <= MAX_INDEX && r.description == name)
        return std::optional<DeviceHandle>(DeviceHandle{device_id(Direction::Output, r.index), false});
    }
    return std::optional<DeviceHandle>();
  }

  Result<std::unique_ptr<InputStream>> build_input_stream(DeviceHandle device, const StreamConfig& config,
                                                          StreamDataCallback on_data,
                                                          StreamErrorCallback on_error) override {
    auto sample_format = sample_format_for(config);
    if (sample_format.is_err()) return std::move(sample_format).take_error();
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    auto stream = std::make_unique<PulseInputStream>(connection_, std::move(on_data), std::move(on_error),
                                                     pa_frame_size(&*sample_format), config.channels);
    BRINDLOW_TRY(connect(*stream, device, Direction::Input, *sample_format));
    return std::unique_ptr<InputStream>(std::move(stream));
  }

  Result<std::unique_ptr<OutputStream>> build_output_stream(DeviceHandle device, const StreamConfig& config,
                                                            StreamFillCallback fill,
                                                            StreamErrorCallback on_error) override {
    auto sample_format = sample_format_for(config);
    if (sample_format.is_err()) return std::move(sample_format).take_error();
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    auto stream = std::make_unique<PulseOutputStream>(connection_, std::move(fill), std::move(on_error), *sample_format);
    BRINDLOW_TRY(connect(*stream, device, Direction::Output, *sample_format));
    return std::unique_ptr<OutputStream>(std::move(stream));
  }

 private:
  std::optional<DeviceHandle> default_device(Direction direction) {
    if (connection_->in_loop_thread()) return std::nullopt;
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::nullopt;
    ServerDefaults defaults;
    if (!connection_->wait_locked(pa_context_get_server_info(*context, &collect_server, &defaults)))
      return std::nullopt;
    const std::string& name = direction == Direction::Input ? defaults.source : defaults.sink;
    if (name.empty()) return std::nullopt;
    Collected found;
    pa_operation* op = direction == Direction::Input
                           ? pa_context_get_source_info_by_name(*context, name.c_str(), &collect<pa_source_info>, &found)
                           : pa_context_get_sink_info_by_name(*context, name.c_str(), &collect<pa_sink_info>, &found);
    if (!connection_->wait_locked(op) || found.records.empty() || found.records[0].index > MAX_INDEX)
      return std::nullopt;
    return DeviceHandle{device_id(direction, found.records[0].index), true};
  }

  // Sends the list request; the answer lands in `found`, which must live
  // until the operation has been waited for. Lock held.
  static pa_operation* start_list_locked(pa_context* context, Direction direction, Collected& found) {
    return direction == Direction::Input
               ? pa_context_get_source_info_list(context, &collect<pa_source_info>, &found)
               : pa_context_get_sink_info_list(context, &collect<pa_sink_info>, &found);
  }

  Result<std::vector<DeviceRecord>> list_locked(pa_context* context, Direction direction) {
    Collected found;
    if (!connection_->wait_locked(start_list_locked(context, direction, found)) || found.failed)
      return err(context_error(context));
    return std::move(found.records);
  }

  Result<DeviceRecord> lookup_locked(pa_context* context, DeviceHandle device) {
    Collected found;
    const std::uint32_t index = index_of(device);
    pa_operation* op = direction_of(device) == Direction::Input
                           ? pa_context_get_source_info_by_index(context, index, &collect<pa_source_info>, &found)
                           : pa_context_get_sink_info_by_index(context, index, &collect<pa_sink_info>, &found);
    const bool answered = connection_->wait_locked(op);
    if (answered && !found.records.empty()) return std::move(found.records[0]);
    if (found.failed) return err("device not available");
    return err(context_error(context));
  }

  // Connects a new stream to the device under one hold of the lock. The
  // caller destroys a stream that failed after this returned, so the
  // stream's destructor takes the lock afresh.
  template <class Stream>
  Result<void> connect(Stream& stream, DeviceHandle device, Direction direction, const pa_sample_spec& sample_format) {
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::move(context).take_error();
    if (direction_of(device) != direction)
      return err(direction == Direction::Input ? "device does not support input" : "device does not support output");
    auto record = lookup_locked(*context, device);
    if (record.is_err()) return std::move(record).take_error();
    return stream.connect_locked(*context, record->name, sample_format);
  }

  Result<DeviceRecord> lookup(DeviceHandle device) {
    if (connection_->in_loop_thread()) return err(IN_CALLBACK_ERROR);
    PulseConnection::Lock lock(connection_->loop());
    auto context = connection_->context_locked();
    if (context.is_err()) return std::move(context).take_error();
    return lookup_locked(*context, device);
  }

  Result<DeviceRecord> lookup_direction(DeviceHandle device, Direction direction) {
    if (direction_of(device) != direction)
      return err(direction == Direction::Input ? "device does not support input" : "device does not support output");
    return lookup(device);
  }

  std::shared_ptr<PulseConnection> connection_;
};

}  // namespace

}  // namespace brindlow::os::pulse

namespace brindlow::os {

Result<std::shared_ptr<AudioHost>> make_pulse_host() {
  auto connection = pulse::PulseConnection::create();
  if (connection.is_err()) return std::move(connection).take_error();
  return std::shared_ptr<AudioHost>(std::make_shared<pulse::PulseHost>(std::move(connection).value()));
}

}  // namespace brindlow::os
