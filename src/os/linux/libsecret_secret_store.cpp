/*
 * Reads, writes and deletes secrets in the desktop keyring through libsecret, finding each item by
 * its service and account. The public calls go through with_connection, which takes the cached
 * connection, or opens one, and runs the matching `_once` step on it. A step whose request to the
 * service fails drops the connection, and that drop is what allows a second attempt. Answers such
 * as a missing or locked item leave the connection in place. The mutex guards only the cached
 * pointer, so keyring requests on an open connection run outside it.
 */
#include "os/linux/libsecret_secret_store.h"

#include <libsecret/secret.h>

#include <vector>

namespace brindlow::os {

// Outside the anonymous namespace: the store's connection, a type of the
// class, holds one.
struct LibsecretObjectDeleter { void operator()(gpointer o) const { g_object_unref(o); } };

namespace {

// The schema name is not matched, so the two attributes alone address an item.
const SecretSchema* item_schema() {
  // Static because the library is handed a pointer to it. The entry with the null name ends the
  // attribute list.
  static const SecretSchema schema = {
      "com.brindlow.desktop.Secret",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// These deleters need no null check, since unique_ptr does not call its deleter for a null
// pointer. That is why `raw` can be wrapped after a call whether or not it failed.
struct GErrorDeleter { void operator()(GError* e) const { g_error_free(e); } };
struct HashTableDeleter { void operator()(GHashTable* t) const { g_hash_table_unref(t); } };
struct SecretValueDeleter { void operator()(SecretValue* v) const { secret_value_unref(v); } };
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using ValuePtr = std::unique_ptr<SecretValue, SecretValueDeleter>;

// Owns the list returned by a search and the references it holds.
class ItemList {
 public:
  explicit ItemList(GList* list) : list_(list) {}
  ~ItemList() { g_list_free_full(list_, g_object_unref); }
  // A copy would free the same list and drop the same references twice.
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  // The pointers are borrowed: they hold only while this ItemList lives, so callers keep the
  // search result alongside them.
  std::vector<SecretItem*> items() const {
    std::vector<SecretItem*> out;
    for (GList* l = list_; l; l = l->next) out.push_back(SECRET_ITEM(l->data));
    return out;
  }

 private:
  GList* list_;
};

// Accepts a null `error`, because a call may report failure without filling one in.
SecretStatus failure_from(GError* error, SecretStatusKind kind) {
  std::string text = error && error->message ? error->message : "unknown Secret Service error";
  return {kind, text};
}

}  // namespace

// Held through shared_ptr so that a call still running keeps its service alive when another thread
// drops the cached connection.
struct LibsecretSecretStore::Connection {
  std::unique_ptr<SecretService, LibsecretObjectDeleter> service;
};

LibsecretSecretStore::LibsecretSecretStore(std::string service) : service_(std::move(service)) {}
LibsecretSecretStore::~LibsecretSecretStore() = default;

// `reused` tells whether the connection was made by an earlier call, which decides if a retry
// makes sense. `status` is written only when null is returned. The lock stays held while opening,
// so two threads do not each open a connection.
std::shared_ptr<LibsecretSecretStore::Connection> LibsecretSecretStore::connection(SecretStatus& status, bool& reused) {
  std::lock_guard lock(mutex_);
  reused = connection_ != nullptr;
  if (connection_) return connection_;
  GError* raw = nullptr;
  // A connection of our own rather than the library's shared one: after the
  // keyring daemon restarts, the shared one keeps the dead daemon's session,
  // and only a new one reaches the new daemon.
  SecretService* service =
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  ErrorPtr error(raw);
  if (!service) {
    status = failure_from(error.get(), SecretStatusKind::Unavailable);
    return nullptr;
  }
  connection_ = std::make_shared<Connection>();
  connection_->service.reset(service);
  return connection_;
}

void LibsecretSecretStore::drop(const std::shared_ptr<Connection>& failed) {
  std::lock_guard lock(mutex_);
  // Compared first because another thread may have replaced the connection already: if A fails on
  // the old one after B has opened a new one, A's drop must leave B's in place.
  if (connection_ == failed) connection_.reset();
}

// True as soon as the cached connection is no longer `used`, whether this thread or another one
// let it go.
bool LibsecretSecretStore::dropped(const std::shared_ptr<Connection>& used) {
  std::lock_guard lock(mutex_);
  return connection_ != used;
}

namespace {

std::unique_ptr<GHashTable, HashTableDeleter> attributes(const std::string& service, const std::string& account) {
  std::unique_ptr<GHashTable, HashTableDeleter> table(g_hash_table_new(g_str_hash, g_str_equal));
  // The table borrows the strings; both outlive every call that uses it.
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(account.c_str()));
  return table;
}

// Searching never unlocks: locked items come back without their secret.
std::optional<ItemList> search(SecretService* service, GHashTable* attrs, bool load_secrets, SecretStatus& status) {
  // Without the ALL flag only one match would come back, and callers could not pass over a locked
  // item to reach an unlocked one.
  int flags = SECRET_SEARCH_ALL;
  if (load_secrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
  GError* raw = nullptr;
  GList* found = secret_service_search_sync(service, item_schema(), attrs, static_cast<SecretSearchFlags>(flags),
                                            nullptr, &raw);
  ErrorPtr error(raw);
  // The error is tested, not the list: a null list is also the normal result of a search that
  // matched nothing.
  if (error) {
    status = failure_from(error.get(), SecretStatusKind::Failure);
    return std::nullopt;
  }
  // Built in place, since an ItemList can be neither copied nor moved.
  return std::optional<ItemList>(std::in_place, found);
}

const SecretStatus LOCKED_ITEM{SecretStatusKind::Failure,
                               "The item is in a locked keyring and cannot be used without a prompt"};

}  // namespace

SecretReadOutcome LibsecretSecretStore::read_once(const std::shared_ptr<Connection>& conn, std::string_view account_view) {
  SecretStatus status;
  // A string_view need not end in a zero byte, while the attribute table takes C strings; this
  // copy supplies the ending and lives as long as the table.
  const std::string account(account_view);
  auto attrs = attributes(service_, account);
  auto found = search(conn->service.get(), attrs.get(), true, status);
  if (!found) {
    drop(conn);
    return {status, std::nullopt};
  }
  const auto items = found->items();
  if (items.empty()) return {{SecretStatusKind::NotFound, "The item could not be found"}, std::nullopt};
  for (SecretItem* item : items) {
    // Null for a locked item, whose secret the search did not load. The first match with a secret
    // wins; if none has one, the result is LOCKED_ITEM rather than NotFound.
    ValuePtr value(secret_item_get_secret(item));
    if (!value) continue;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // The explicit length keeps zero bytes inside a secret, which a plain C string would cut off.
    return {SecretStatus::success(), std::string(bytes, length)};
  }
  return {LOCKED_ITEM, std::nullopt};
}

// Overwrites the first unlocked match, and creates an item in the default keyring only when
// nothing matches at all.
SecretStatus LibsecretSecretStore::write_once(const std::shared_ptr<Connection>& conn, std::string_view account_view,
                                              std::string_view data) {
  SecretStatus status;
  const std::string account(account_view);
  auto attrs = attributes(service_, account);
  // Only the lock state matters here, so the old secrets are not fetched.
  auto found = search(conn->service.get(), attrs.get(), false, status);
  if (!found) {
    drop(conn);
    return status;
  }

  ValuePtr value(secret_value_new(data.data(), static_cast<gssize>(data.size()), "text/plain"));
  const auto items = found->items();
  for (SecretItem* item : items) {
    if (secret_item_get_locked(item)) continue;
    GError* raw = nullptr;
    const bool done = secret_item_set_secret_sync(item, value.get(), nullptr, &raw);
    ErrorPtr error(raw);
    if (!done) {
      drop(conn);
      return failure_from(error.get(), SecretStatusKind::Failure);
    }
    return SecretStatus::success();
  }
  // Matches exist but each is locked. Creating an item now would put a second one with the same
  // attributes beside them.
  if (!items.empty()) return LOCKED_ITEM;

  GError* raw = nullptr;
  std::unique_ptr<SecretCollection, LibsecretObjectDeleter> collection(secret_collection_for_alias_sync(
      conn->service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &raw));
  ErrorPtr error(raw);
  // Checked before the null test below, because null without an error means that no default
  // keyring is set, which is no fault of the connection.
  if (error) {
    drop(conn);
    return failure_from(error.get(), SecretStatusKind::Failure);
  }
  if (!collection) return {SecretStatusKind::Unavailable, "There is no default keyring"};
  if (secret_collection_get_locked(collection.get()))
    return {SecretStatusKind::Failure, "The default keyring is locked and cannot be used without a prompt"};

  // A readable name for the item: service "app" and account "token" give "app token". Lookups go
  // by the attributes, not by this.
  const std::string label = service_ + " " + account;
  raw = nullptr;
  std::unique_ptr<SecretItem, LibsecretObjectDeleter> created(secret_item_create_sync(
      collection.get(), item_schema(), attrs.get(), label.c_str(), value.get(), SECRET_ITEM_CREATE_NONE, nullptr,
      &raw));
  ErrorPtr create_error(raw);
  if (!created) {
    drop(conn);
    return failure_from(create_error.get(), SecretStatusKind::Failure);
  }
  return SecretStatus::success();
}

// Deletes each unlocked match, not just the first, as a leftover duplicate would be found by the
// next read. A failed deletion stops the loop, and items deleted before it stay deleted.
SecretStatus LibsecretSecretStore::remove_once(const std::shared_ptr<Connection>& conn, std::string_view account_view) {
  SecretStatus status;
  const std::string account(account_view);
  auto attrs = attributes(service_, account);
  auto found = search(conn->service.get(), attrs.get(), false, status);
  if (!found) {
    drop(conn);
    return status;
  }
  const auto items = found->items();
  if (items.empty()) return {SecretStatusKind::NotFound, "The item could not be found"};
  bool locked_left = false;
  for (SecretItem* item : items) {
    // Deleting a locked item would raise a prompt.
    if (secret_item_get_locked(item)) {
      locked_left = true;
      continue;
    }
    GError* raw = nullptr;
    const bool done = secret_item_delete_sync(item, nullptr, &raw);
    ErrorPtr error(raw);
    if (!done) {
      drop(conn);
      return failure_from(error.get(), SecretStatusKind::Failure);
    }
  }
  // With two unlocked matches and one locked, the two are gone and the result still reports the
  // locked one, so success means nothing found was left behind.
  return locked_left ? LOCKED_ITEM : SecretStatus::success();
}

// A call that fails over a connection made earlier is tried once more over
// a new one: the first call after the keyring daemon restarted then reaches
// the new daemon instead of failing.
template <class Outcome, class Once>
Outcome LibsecretSecretStore::with_connection(Once once, Outcome (*unreachable)(const SecretStatus&)) {
  // Runs at most twice. A failure on a reused connection drops it, so the loop goes round and
  // connection() supplies another; the second outcome is returned whatever it is. A failure on a
  // connection opened just now is returned at once.
  for (int attempt = 0;; ++attempt) {
    SecretStatus status;
    bool reused = false;
    auto conn = connection(status, reused);
    // Failing to connect is not retried; `unreachable` wraps the status in the caller's own
    // outcome type.
    if (!conn) return unreachable(status);
    Outcome outcome = once(conn);
    if (attempt > 0 || !reused || !dropped(conn)) return outcome;
  }
}

SecretReadOutcome LibsecretSecretStore::read(std::string_view account) {
  return with_connection<SecretReadOutcome>(
      [&](const std::shared_ptr<Connection>& conn) { return read_once(conn, account); },
      +[](const SecretStatus& status) { return SecretReadOutcome{status, std::nullopt}; });
}

SecretStatus LibsecretSecretStore::write(std::string_view account, std::string_view data) {
  // Checked before connecting, so an empty name is refused even when no keyring can be reached.
  if (service_.empty()) return {SecretStatusKind::InvalidAttribute, "Attribute service is invalid: must not be empty"};
  if (account.empty()) return {SecretStatusKind::InvalidAttribute, "Attribute account is invalid: must not be empty"};
  return with_connection<SecretStatus>(
      [&](const std::shared_ptr<Connection>& conn) { return write_once(conn, account, data); },
      +[](const SecretStatus& status) { return status; });
}

SecretStatus LibsecretSecretStore::remove(std::string_view account) {
  return with_connection<SecretStatus>(
      [&](const std::shared_ptr<Connection>& conn) { return remove_once(conn, account); },
      +[](const SecretStatus& status) { return status; });
}

// Opens nothing yet: the first read, write or remove connects, so a missing keyring daemon shows
// up there as Unavailable.
std::shared_ptr<SecretStore> make_system_secret_store(std::string service) {
  return std::make_shared<LibsecretSecretStore>(std::move(service));
}

}  // namespace brindlow::os
