/*
 * Wraps SQLite handles in owning objects and turns its return codes into results carrying the
 * library's message. A connection is opened and configured first, then either runs a whole batch
 * of SQL or prepares one statement, which is bound, stepped and read column by column. Statements
 * keep the raw connection pointer to fetch error text from it, and a transaction keeps a pointer
 * to the Connection object, so that object must stay in place until the transaction ends.
 */
#include "common/sqlite/connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <limits>

#include <fmt/format.h>

namespace brindlow::sqlite {

namespace {

// SQLite reuses its message buffer on later calls, so the text is copied into the Error at once. A
// null handle means not even the connection object could be allocated.
Error error_of(sqlite3* db) { return err(db ? sqlite3_errmsg(db) : "out of memory"); }

const char* type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    case SQLITE_BLOB: return "Blob";
    default: return "Null";
  }
}

}  // namespace

// With statements still unfinalized, sqlite3_close_v2 puts off freeing the connection until the
// last of them is finalized.
void Connection::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void Statement::Finalize::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

Result<Connection> Connection::open(const std::filesystem::path& path, const OpenOptions& options) {
  const std::string name = path.string();
  // c_str() would end at the NUL and name another file: "a", a NUL and "b" would open "a". Here
  // that path is refused with position 1.
  if (name.find('\0') != std::string::npos) return err("nul byte found in provided data at position: " + std::to_string(name.find('\0')));
  if (!options.read_only) {
    // The stores hold what the user said: a new database is made 0600 (its
    // journal files take the same mode from it) rather than SQLite's 0644.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A failure is not reported here: an existing file fails too, by O_EXCL, and a path that
    // cannot be opened gets its error from sqlite3_open_v2 below.
    if (fd >= 0) ::close(fd);
  }
  sqlite3* raw = nullptr;
  // No SQLITE_OPEN_URI: a stored path must never be read as "file:" options.
  const int mode = options.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(name.c_str(), &raw, mode | SQLITE_OPEN_NOMUTEX, nullptr);
  // Takes ownership before rc is checked, because SQLite normally hands back a handle even when
  // opening fails, and it must be closed.
  Connection connection(raw);
  if (rc != SQLITE_OK) {
    Error e = error_of(raw);
    // Extended codes are off until below, so rc is the plain code this compares with.
    if (rc == SQLITE_CANTOPEN) e.message += ": " + name;
    return e;
  }
  sqlite3_extended_result_codes(raw, 1);
  if (sqlite3_busy_timeout(raw, options.busy_timeout_ms) != SQLITE_OK) return error_of(raw);
  if (options.foreign_keys) {
    int enabled = 0;
    if (sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_FKEY, 1, &enabled) != SQLITE_OK) return error_of(raw);
    if (enabled != 1) return err("foreign key enforcement could not be switched on");
  }
  return connection;
}

Result<void> Connection::execute_batch(std::string_view sql) {
  std::string text(sql);
  const char* rest = text.c_str();
  while (*rest) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    // Each statement is compiled only after the one before it has run, so an INSERT can use a
    // table created earlier in the same text.
    if (sqlite3_prepare_v2(db_.get(), rest, -1, &raw, &tail) != SQLITE_OK) return error_of(db_.get());
    std::unique_ptr<sqlite3_stmt, Statement::Finalize> stmt(raw);
    rest = tail;
    if (!raw) continue;  // white space or a comment
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) return error_of(db_.get());
  }
  return ok();
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return err("SQL text too long");
  if (sqlite3_prepare_v2(db_.get(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return error_of(db_.get());
  }
  // Blank text or a lone comment compiles without error to a null statement, which could not be
  // stepped.
  if (!raw) return err("the SQL text holds no statement");
  return Statement(db_.get(), raw);
}

Result<std::int32_t> Connection::user_version() {
  auto statement = prepare("PRAGMA user_version");
  if (statement.is_err()) return std::move(statement).take_error();
  auto has_row = statement->step();
  if (has_row.is_err()) return std::move(has_row).take_error();
  if (!*has_row) return err(NO_ROWS_MESSAGE);
  return statement->get_int32(0);
}

Result<void> Connection::set_user_version(std::int32_t version) {
  // A pragma takes no bound parameter; the value is a formatted integer.
  return execute_batch(fmt::format("PRAGMA user_version = {}", version));
}

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_.get()); }
std::int64_t Connection::changes() const { return sqlite3_changes64(db_.get()); }

bool Connection::foreign_keys_enabled() const {
  int enabled = 0;
  sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_ENABLE_FKEY, -1, &enabled);
  return enabled == 1;
}

Error Statement::last_error() const { return error_of(db_); }

// Names the type stored in the current row: reading a text in column 2 as an integer gives
// "Invalid column type Text at index: 2" and the column's name.
Error Statement::type_error(int index) const {
  return err(fmt::format("Invalid column type {} at index: {}, name: {}",
                         type_name(sqlite3_column_type(stmt_.get(), index)), index, column_name(index)));
}

Result<void> Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_.get(), index, value) != SQLITE_OK) return last_error();
  return ok();
}

Result<void> Statement::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_.get(), index, value) != SQLITE_OK) return last_error();
  return ok();
}

Result<void> Statement::bind(int index, std::string_view value) {
  // SQLite keeps a NUL inside text, but its functions (search, LIKE, length)
  // stop at the first one, so the rest of a note would be stored yet never
  // found. A NUL carries nothing a person wrote: it is left out.
  std::string without_nul;
  if (value.find('\0') != std::string_view::npos) {
    without_nul.reserve(value.size());
    for (const char c : value) {
      if (c != '\0') without_nul.push_back(c);
    }
    // The view now points into without_nul, so that string is declared outside the block;
    // SQLITE_TRANSIENT then makes SQLite copy the bytes before it goes.
    value = without_nul;
  }
  if (sqlite3_bind_text64(stmt_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
    return last_error();
  return ok();
}

Result<void> Statement::bind(int index, std::nullptr_t) {
  if (sqlite3_bind_null(stmt_.get(), index) != SQLITE_OK) return last_error();
  return ok();
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return last_error();
}

Result<void> Statement::run() {
  for (;;) {
    auto row = step();
    if (row.is_err()) return std::move(row).take_error();
    if (!*row) return ok();
  }
}

void Statement::reset() { sqlite3_reset(stmt_.get()); }

int Statement::column_count() const { return sqlite3_column_count(stmt_.get()); }

std::string Statement::column_name(int index) const {
  const char* name = sqlite3_column_name(stmt_.get(), index);
  return name ? name : "";
}

bool Statement::column_is_null(int index) const { return sqlite3_column_type(stmt_.get(), index) == SQLITE_NULL; }

Result<std::int64_t> Statement::get_int64(int index) const {
  if (index < 0 || index >= column_count()) return err(fmt::format("Invalid column index: {}", index));
  // SQLite would otherwise convert quietly, reading the text "abc" as 0.
  if (sqlite3_column_type(stmt_.get(), index) != SQLITE_INTEGER) return type_error(index);
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_.get(), index));
}

Result<std::int32_t> Statement::get_int32(int index) const {
  auto value = get_int64(index);
  if (value.is_err()) return std::move(value).take_error();
  // 3000000000 is refused here; a bare cast would turn it into -1294967296.
  if (*value < std::numeric_limits<std::int32_t>::min() || *value > std::numeric_limits<std::int32_t>::max())
    return err(fmt::format("Integer {} out of range at index {}", *value, index));
  return static_cast<std::int32_t>(*value);
}

Result<bool> Statement::get_bool(int index) const {
  auto value = get_int64(index);
  if (value.is_err()) return std::move(value).take_error();
  return *value != 0;
}

Result<std::string> Statement::get_text(int index) const {
  if (index < 0 || index >= column_count()) return err(fmt::format("Invalid column index: {}", index));
  if (sqlite3_column_type(stmt_.get(), index) != SQLITE_TEXT) return type_error(index);
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), index));
  // Asked for after the text, so the size is that of the UTF-8 form just returned.
  const int size = sqlite3_column_bytes(stmt_.get(), index);
  return std::string(text ? text : "", static_cast<std::size_t>(size));
}

Result<std::optional<std::int64_t>> Statement::get_optional_int64(int index) const {
  // SQLite may report NULL for a column that does not exist, so the range is checked first and a
  // bad index falls through to get_int64's error.
  if (index >= 0 && index < column_count() && column_is_null(index)) return std::optional<std::int64_t>{};
  auto value = get_int64(index);
  if (value.is_err()) return std::move(value).take_error();
  return std::optional<std::int64_t>(*value);
}

Result<std::optional<std::string>> Statement::get_optional_text(int index) const {
  if (index >= 0 && index < column_count() && column_is_null(index)) return std::optional<std::string>{};
  auto value = get_text(index);
  if (value.is_err()) return std::move(value).take_error();
  return std::optional<std::string>(std::move(*value));
}

Result<Transaction> Transaction::begin(Connection& connection) {
  // Deferred means locks are taken at the first read or write, so a busy error can come from a
  // later statement rather than from here.
  BRINDLOW_TRY(connection.execute_batch("BEGIN DEFERRED"));
  return Transaction(&connection);
}

Transaction::~Transaction() {
  // connection_ is null after a successful commit or a move, so only an unfinished transaction is
  // rolled back. The result is dropped, as a destructor has no way to return it.
  if (connection_) (void)connection_->execute_batch("ROLLBACK");
}

Result<void> Transaction::commit() {
  if (!connection_) return err("transaction already finished");
  auto result = connection_->execute_batch("COMMIT");
  // A failed COMMIT leaves the transaction open; the destructor rolls it back.
  if (result.is_ok()) connection_ = nullptr;
  return result;
}

}  // namespace brindlow::sqlite
