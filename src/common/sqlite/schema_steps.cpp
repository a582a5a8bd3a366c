/*
 * Brings a database up to an ordered list of SQL batches, with the file's user version holding how
 * many are already applied. The remaining ones run in one transaction together with the new
 * version number, so a failure leaves both as they were.
 */
#include "common/sqlite/schema_steps.h"

#include <fmt/format.h>

namespace brindlow::sqlite {

Result<void> run_schema_steps(Connection& connection, std::span<const std::string_view> steps) {
  auto version = connection.user_version();
  if (version.is_err()) return std::move(version).take_error();
  const auto count = static_cast<std::int64_t>(steps.size());
  const std::int64_t current = *version;
  if (current == count) return ok();
  if (current > count)
    return err(fmt::format("Database schema version {} is newer than this build supports ({})", current, count));
  // A negative version cannot come from this runner; treat it as "nothing applied".
  const std::int64_t first = current < 0 ? 0 : current;
  auto transaction = Transaction::begin(connection);
  if (transaction.is_err()) return std::move(transaction).take_error();
  // With version 2 and five steps, i runs from 2 to 4, and a failure at i = 2 is reported as step
  // 3.
  for (std::int64_t i = first; i < count; ++i) {
    auto step = connection.execute_batch(steps[static_cast<std::size_t>(i)]);
    if (step.is_err()) return err(fmt::format("Schema step {} failed: {}", i + 1, step.error()));
  }
  BRINDLOW_TRY(connection.set_user_version(static_cast<std::int32_t>(count)));
  return transaction->commit();
}

}  // namespace brindlow::sqlite
