/*
 * Ties a model switch to an object's lifetime: construction notes the current model, load
 * switches, and destruction loads the earlier one again.
 */
#include "commands/request_model.h"

#include "common/unicode.h"

namespace brindlow::commands {

RequestModel::RequestModel(speech::TranscriptionManager& manager, std::string model_id)
    : manager_(manager), model_id_(std::move(model_id)), previous_(manager.get_current_model()) {}

RequestModel::~RequestModel() {
  // Skipped when nothing was loaded before or the model is the same; a failure is dropped, as a
  // destructor cannot return it.
  if (previous_ && *previous_ != model_id_) (void)manager_.load_model(*previous_);
}

Result<void> RequestModel::load() { return manager_.load_model(model_id_); }

Result<std::string> model_for_request(const speech::TranscriptionManager& manager) {
  if (auto current = manager.get_current_model()) return *current;
  std::string selected(unicode::trim_white_space(manager.deps().read_settings().selected_model));
  if (selected.empty()) return err(NO_MODEL_INSTALLED_MESSAGE);
  return selected;
}

}  // namespace brindlow::commands
