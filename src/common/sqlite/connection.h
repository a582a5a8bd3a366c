#pragma once
// A thin owner of SQLite connections and prepared statements.
//
// Stores open one connection per operation and drop it when the operation
// ends, so a Connection is cheap to create and is never shared between
// threads: use one per thread (SQLite's own file locking orders writers, and
// the busy timeout makes a writer wait for another one's lock).
//
// Every error is the library's own message text (sqlite3_errmsg) unchanged,
// because callers pass it on to the front end as it is; the two messages of
// this wrapper are the column-type mismatch and NO_ROWS_MESSAGE.
//
// Column reads are strict: an integer read accepts only an INTEGER value, a
// text read only TEXT, and NULL only where the read is optional. A mismatch
// fails the read with "Invalid column type <Type> at index: <i>, name: <n>".

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace brindlow::sqlite {

// The error of a query that needs a row and found none.
inline constexpr const char* NO_ROWS_MESSAGE = "Query returned no rows";

struct OpenOptions {
  // How long a statement waits for another connection's lock before failing
  // with the library's busy error.
  int busy_timeout_ms = 5000;
  // Off in the library's default build; stores with ON DELETE CASCADE need it.
  bool foreign_keys = false;
  // Opens an existing file for reading only: a missing file fails instead of
  // being created, and any write fails with the library's read-only error.
  bool read_only = false;
};

class Statement;

class Connection {
 public:
  // Opens `path` read-write, creating the file when missing (or read-only, see
  // OpenOptions::read_only). No pragma is run
  // and the schema is not touched. A path holding a NUL byte is refused.
  static Result<Connection> open(const std::filesystem::path& path, const OpenOptions& options = {});

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) noexcept = default;
  ~Connection() = default;

  // Runs every statement of `sql` in order; stops at the first failure.
  Result<void> execute_batch(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);

  // Prepares, binds the arguments as ?1, ?2, ... and steps to the end;
  // returns the number of rows changed.
  template <class... Args>
  Result<std::int64_t> execute(std::string_view sql, const Args&... args);

  // The file header's user-version number (PRAGMA user_version).
  Result<std::int32_t> user_version();
  Result<void> set_user_version(std::int32_t version);

  std::int64_t last_insert_rowid() const;
  // Rows changed by the most recent INSERT, UPDATE or DELETE.
  std::int64_t changes() const;
  bool foreign_keys_enabled() const;

  sqlite3* handle() const { return db_.get(); }

 private:
  struct Close { void operator()(sqlite3* db) const; };
  explicit Connection(sqlite3* db) : db_(db) {}
  std::unique_ptr<sqlite3, Close> db_;
};

class Statement {
 public:
  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement&&) noexcept = default;
  ~Statement() = default;

  // Parameter indexes start at 1, as in "?1".
  Result<void> bind(int index, std::int64_t value);
  Result<void> bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Result<void> bind(int index, std::uint8_t value) { return bind(index, static_cast<std::int64_t>(value)); }
  Result<void> bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Result<void> bind(int index, double value);
  Result<void> bind(int index, std::string_view value);
  Result<void> bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Result<void> bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  Result<void> bind(int index, std::nullptr_t);
  template <class T>
  Result<void> bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, nullptr);
    return bind(index, *value);
  }

  template <class... Args>
  Result<void> bind_all(const Args&... args) {
    [[maybe_unused]] int index = 0;
    Result<void> result;
    ((result.is_ok() ? (void)(result = bind(++index, args)) : (void)0), ...);
    return result;
  }

  // Advances to the next row: true when a row is ready, false at the end.
  Result<bool> step();
  // Steps to the end, for statements that return no rows.
  Result<void> run();
  // Makes the statement ready to run again; bindings stay.
  void reset();

  int column_count() const;
  std::string column_name(int index) const;
  bool column_is_null(int index) const;

  Result<std::int64_t> get_int64(int index) const;
  Result<std::int32_t> get_int32(int index) const;
  // An INTEGER compared with 0.
  Result<bool> get_bool(int index) const;
  Result<std::string> get_text(int index) const;
  Result<std::optional<std::int64_t>> get_optional_int64(int index) const;
  Result<std::optional<std::string>> get_optional_text(int index) const;

 private:
  friend class Connection;
  struct Finalize { void operator()(sqlite3_stmt* stmt) const; };
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Error type_error(int index) const;
  Error last_error() const;

  sqlite3* db_;
  std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

// A deferred transaction that rolls back unless committed.
class Transaction {
 public:
  static Result<Transaction> begin(Connection& connection);
  Transaction(Transaction&& other) noexcept : connection_(other.connection_) { other.connection_ = nullptr; }
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  Result<void> commit();

 private:
  explicit Transaction(Connection* connection) : connection_(connection) {}
  Connection* connection_;
};

template <class... Args>
Result<std::int64_t> Connection::execute(std::string_view sql, const Args&... args) {
  auto statement = prepare(sql);
  if (statement.is_err()) return std::move(statement).take_error();
  BRINDLOW_TRY(statement->bind_all(args...));
  BRINDLOW_TRY(statement->run());
  return changes();
}

}  // namespace brindlow::sqlite
