#include "settings/settings_access.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "settings/persistence.h"

namespace brindlow::services {

settings::AppSettings update_through(const SettingsAccess& access,
                                     const std::function<void(settings::AppSettings&)>& change) {
  if (access.update) return access.update(change);
  settings::AppSettings record = access.read();
  change(record);
  access.write(record);
  return record;
}

namespace {

// The pauses are learnt at every stop, and storing them costs a rewrite of
// the settings file and two keyring round trips for the digest: the stop
// hands them to a writer thread of this adapter and goes on to the paste.
// Only the latest window is written; one that arrives while a write is
// under way replaces any still waiting. Destruction waits for what is
// waiting, so what the user's speech taught survives a normal exit.
class AudioSettingsAdapter final : public audio::AudioSettingsAccess {
 public:
  explicit AudioSettingsAdapter(SettingsAccess access) : access_(std::move(access)) {}
  ~AudioSettingsAdapter() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
  }
  AudioSettingsAdapter(const AudioSettingsAdapter&) = delete;
  AudioSettingsAdapter& operator=(const AudioSettingsAdapter&) = delete;

  audio::AudioSettings read() override { return audio_settings_of(access_.read()); }
  void write_speaking_rate_pauses(const std::vector<std::uint64_t>& pauses) override {
    std::lock_guard lock(mutex_);
    // An unchanged window (a stop that heard no new pause) costs nothing.
    if (pauses == last_posted_) return;
    last_posted_ = pauses;
    waiting_ = pauses;
    if (!writer_.joinable()) writer_ = std::thread([this] { write_waiting(); });
    wake_.notify_one();
  }

 private:
  void write_waiting() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return waiting_ || stopping_; });
      if (!waiting_) return;  // stopping with nothing left to write
      std::vector<std::uint64_t> pauses = std::move(*waiting_);
      waiting_.reset();
      lock.unlock();
      update_through(access_, [&](settings::AppSettings& record) { record.speaking_rate_pauses = pauses; });
      lock.lock();
    }
  }

  SettingsAccess access_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<std::vector<std::uint64_t>> waiting_;  // guarded by mutex_
  std::vector<std::uint64_t> last_posted_;             // guarded by mutex_
  bool stopping_ = false;                              // guarded by mutex_
  std::thread writer_;
};

speech::ModelSettings model_settings_of(const settings::AppSettings& record) {
  speech::ModelSettings out;
  out.selected_model = record.selected_model;
  if (record.adaptive_machine_profile) {
    const auto& profile = *record.adaptive_machine_profile;
    out.machine_profile = speech::MachineProfileModelIds{profile.recommended_model_id, profile.secondary_model_id,
                                                           profile.active_runtime_model_id};
  }
  return out;
}

void store_model_settings(const speech::ModelSettings& model, settings::AppSettings& record) {
  record.selected_model = model.selected_model;
  // A profile the record does not hold is not invented from the model ids.
  if (model.machine_profile && record.adaptive_machine_profile) {
    auto& profile = *record.adaptive_machine_profile;
    profile.recommended_model_id = model.machine_profile->recommended_model_id;
    profile.secondary_model_id = model.machine_profile->secondary_model_id;
    profile.active_runtime_model_id = model.machine_profile->active_runtime_model_id;
  }
}

class ModelSettingsAdapter final : public speech::ModelSettingsStore {
 public:
  explicit ModelSettingsAdapter(SettingsAccess access) : access_(std::move(access)) {}
  speech::ModelSettings read() const override { return model_settings_of(access_.read()); }
  void write(const speech::ModelSettings& model) override {
    update_through(access_, [&](settings::AppSettings& record) { store_model_settings(model, record); });
  }
  // The change sees the record's fields as they are inside the store's
  // transaction, so a profile refresh or a selection stored since the
  // caller last read is changed, not replaced.
  void update(const std::function<void(speech::ModelSettings&)>& change) override {
    update_through(access_, [&](settings::AppSettings& record) {
      speech::ModelSettings model = model_settings_of(record);
      change(model);
      store_model_settings(model, record);
    });
  }

 private:
  SettingsAccess access_;
};

}  // namespace

SettingsAccess in_memory_settings_access(settings::AppSettings initial) {
  struct Cell {
    std::mutex mutex;
    settings::AppSettings record;
  };
  auto cell = std::make_shared<Cell>();
  cell->record = std::move(initial);
  SettingsAccess access;
  access.read = [cell] {
    std::lock_guard lock(cell->mutex);
    return cell->record;
  };
  access.load_fast = access.read;
  access.write = [cell](const settings::AppSettings& record) {
    std::lock_guard lock(cell->mutex);
    cell->record = record;
  };
  access.update = [cell](const std::function<void(settings::AppSettings&)>& change) {
    std::lock_guard lock(cell->mutex);
    change(cell->record);
    return cell->record;
  };
  return access;
}

SettingsAccess store_settings_access(std::shared_ptr<settings::SettingsStore> store) {
  SettingsAccess access;
  access.load_fast = [store] {
    store->leave_profile_to_background_refresh();
    return store->get_settings_fast();
  };
  access.read = [store] { return store->get_settings(); };
  access.write = [store](const settings::AppSettings& record) { store->write_settings(record); };
  access.update = [store](const std::function<void(settings::AppSettings&)>& change) {
    return store->update_settings(change);
  };
  return access;
}

audio::AudioSettings audio_settings_of(const settings::AppSettings& record) {
  audio::AudioSettings out;
  out.selected_microphone = record.selected_microphone;
  out.selected_microphone_index = record.selected_microphone_index;
  out.clamshell_microphone = record.clamshell_microphone;
  out.clamshell_microphone_index = record.clamshell_microphone_index;
  out.always_on_microphone = record.always_on_microphone;
  out.whisper_mode = record.whisper_mode;
  out.speaking_rate_pauses = record.speaking_rate_pauses;
  return out;
}

stores::HistorySettings history_settings_of(const settings::AppSettings& record) {
  stores::HistorySettings out;
  out.save_audio_recordings = record.save_audio_recordings;
  out.recording_retention_period = record.recording_retention_period;
  return out;
}

std::shared_ptr<audio::AudioSettingsAccess> make_audio_settings_access(SettingsAccess access) {
  return std::make_shared<AudioSettingsAdapter>(std::move(access));
}

std::shared_ptr<speech::ModelSettingsStore> make_model_settings_store(SettingsAccess access) {
  return std::make_shared<ModelSettingsAdapter>(std::move(access));
}

}  // namespace brindlow::services
