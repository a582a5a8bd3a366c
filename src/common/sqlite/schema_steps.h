#pragma once
// Brings a database to the latest schema by an ordered list of steps.
//
// The file header's user-version number counts the steps applied. Steps
// above that number run in order, each as one batch, inside one deferred
// transaction that also sets the user version to the number of steps; any
// failure rolls back the whole run, so the file keeps the version it had.
// A version above the number of steps means a newer build made the file: it
// is refused and nothing changes.

#include <span>
#include <string_view>

#include "common/result.h"
#include "common/sqlite/connection.h"

namespace brindlow::sqlite {

Result<void> run_schema_steps(Connection& connection, std::span<const std::string_view> steps);

}  // namespace brindlow::sqlite
