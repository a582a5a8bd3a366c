// The desktop clipboard over GTK's CLIPBOARD selection (and, for a paste
// with Shift+Insert, the PRIMARY selection as well). GTK is not thread
// safe, so every operation runs on the thread that runs the default main
// context (the shell's main thread): directly when called there, else posted
// and waited for. A bounded wait keeps a caller from hanging when the main
// loop has ended or is stuck. Reads are asked of the selection's owner
// without blocking the main thread, and waited for with a bound of their own:
// another program that holds the selection and never answers costs a read
// its bound, and the main thread nothing.
//
// Text and HTML are offered through callbacks rather than handed over, so
// the clipboard learns when a reader has fetched what it wrote: a paste
// waits for that before its submit key and its restore.
#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "os/clipboard.h"

namespace brindlow::os {

namespace {

constexpr auto MAIN_THREAD_WAIT = std::chrono::seconds(5);

// Which write a reader has fetched last. Written on the main thread (by
// the provider callback), waited on anywhere.
struct ReadTracker {
  std::mutex mutex;
  std::condition_variable read;
  std::uint64_t last_write = 0;
  std::uint64_t last_read = 0;

  std::uint64_t begin_write() {
    std::lock_guard lock(mutex);
    return ++last_write;
  }
  void mark_read(std::uint64_t write) {
    {
      std::lock_guard lock(mutex);
      if (write > last_read) last_read = write;
    }
    read.notify_all();
  }
  bool is_read() {
    std::lock_guard lock(mutex);
    return last_read >= last_write;
  }
};

struct Payload {
  std::string html;  // empty: plain text only
  std::string text;
  std::shared_ptr<ReadTracker> tracker;
  std::uint64_t write = 0;
};

enum TargetInfo : guint { TARGET_HTML = 1, TARGET_TEXT = 2 };

void provide(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner) {
  auto* payload = static_cast<Payload*>(owner);
  if (info == TARGET_HTML) {
    gtk_selection_data_set(data, gdk_atom_intern_static_string("text/html"), 8,
                           reinterpret_cast<const guchar*>(payload->html.data()),
                           static_cast<gint>(payload->html.size()));
  } else {
    gtk_selection_data_set_text(data, payload->text.data(), static_cast<gint>(payload->text.size()));
  }
  payload->tracker->mark_read(payload->write);
}

void release(GtkClipboard*, gpointer owner) { delete static_cast<Payload*>(owner); }

template <class T>
struct Pending {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Result<T>> result;
  std::function<Result<T>()> work;
};

template <class T>
gboolean run_pending(gpointer data) {
  auto* holder = static_cast<std::shared_ptr<Pending<T>>*>(data);
  auto& pending = **holder;
  Result<T> result = pending.work();
  {
    std::lock_guard lock(pending.mutex);
    pending.result.emplace(std::move(result));
  }
  pending.done.notify_all();
  return G_SOURCE_REMOVE;
}

template <class T>
void free_pending(gpointer data) {
  delete static_cast<std::shared_ptr<Pending<T>>*>(data);
}

template <class T>
Result<T> on_main(std::function<Result<T>()> work) {
  GMainContext* context = g_main_context_default();
  if (g_main_context_is_owner(context)) return work();
  auto pending = std::make_shared<Pending<T>>();
  pending->work = std::move(work);
  // Ahead of queued page work and redraws: a paste waits for this, and the
  // work is a few calls into GTK.
  g_main_context_invoke_full(context, G_PRIORITY_HIGH, run_pending<T>, new std::shared_ptr<Pending<T>>(pending),
                             free_pending<T>);
  std::unique_lock lock(pending->mutex);
  if (!pending->done.wait_for(lock, MAIN_THREAD_WAIT, [&] { return pending->result.has_value(); })) {
    return err("the clipboard did not answer: the main loop is not running");
  }
  return std::move(*pending->result);
}

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// A read is asked of the selection's owner and answered by a GTK callback on
// the main thread, which is never held while the owner takes its time. GTK
// gives up on a silent owner only after many seconds, so the caller stops
// waiting sooner and the answer, when it comes, lands in state it shares.
template <class T>
struct Answer {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<Result<T>> result;

  void set(Result<T> value) {
    {
      std::lock_guard lock(mutex);
      if (!result) result.emplace(std::move(value));
    }
    done.notify_all();
  }
  bool ready() {
    std::lock_guard lock(mutex);
    return result.has_value();
  }
};

template <class T>
using AnswerHolder = std::shared_ptr<Answer<T>>;

// GTK's callbacks get a heap copy of the holder and free it.
template <class T>
gpointer hand_to_gtk(const AnswerHolder<T>& answer) {
  return new AnswerHolder<T>(answer);
}
template <class T>
std::unique_ptr<AnswerHolder<T>> back_from_gtk(gpointer data) {
  return std::unique_ptr<AnswerHolder<T>>(static_cast<AnswerHolder<T>*>(data));
}

// Starts the request on the main thread and waits at most `limit` for its
// answer; on the main thread itself by running its loop meanwhile.
template <class T>
Result<T> ask_owner(std::function<void(const AnswerHolder<T>&)> start, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  auto answer = std::make_shared<Answer<T>>();
  GMainContext* context = g_main_context_default();
  if (g_main_context_is_owner(context)) {
    start(answer);
    while (!answer->ready() && std::chrono::steady_clock::now() < until) {
      if (!g_main_context_iteration(context, FALSE)) g_usleep(1000);
    }
  } else {
    auto started = on_main<void>([start, answer]() -> Result<void> {
      start(answer);
      return ok();
    });
    if (started.is_err()) return err(started.error());
    std::unique_lock lock(answer->mutex);
    answer->done.wait_until(lock, until, [&] { return answer->result.has_value(); });
  }
  std::lock_guard lock(answer->mutex);
  if (!answer->result) {
    return err("the clipboard's owner did not answer within " + std::to_string(limit.count()) + " ms");
  }
  return std::move(*answer->result);
}

Result<ClipboardImage> image_of(GdkPixbuf* pixbuf) {
  GdkPixbuf* rgba = gdk_pixbuf_get_has_alpha(pixbuf) ? GDK_PIXBUF(g_object_ref(pixbuf))
                                                     : gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
  if (!rgba) return err("the clipboard image cannot be converted to RGBA");
  ClipboardImage image;
  image.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
  image.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  image.rgba.resize(std::size_t{image.width} * image.height * 4);
  for (std::uint32_t row = 0; row < image.height; ++row) {
    std::copy_n(pixels + std::size_t(row) * stride, std::size_t{image.width} * 4,
                image.rgba.data() + std::size_t(row) * image.width * 4);
  }
  g_object_unref(rgba);
  return image;
}

void text_received(GtkClipboard*, const gchar* text, gpointer data) {
  auto answer = back_from_gtk<std::string>(data);
  if (!text) {
    (*answer)->set(err("the clipboard holds no text"));
    return;
  }
  (*answer)->set(std::string(text));
}

void image_received(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  auto answer = back_from_gtk<ClipboardImage>(data);
  if (!pixbuf) {
    (*answer)->set(err("the clipboard holds no image"));
    return;
  }
  (*answer)->set(image_of(pixbuf));
}

void content_text_received(GtkClipboard*, const gchar* text, gpointer data) {
  auto answer = back_from_gtk<ClipboardContent>(data);
  ClipboardContent content;
  if (text) {
    content.kind = ClipboardContent::Kind::Text;
    content.text = text;
  }
  (*answer)->set(std::move(content));
}

void content_image_received(GtkClipboard*, GdkPixbuf* pixbuf, gpointer data) {
  auto answer = back_from_gtk<ClipboardContent>(data);
  ClipboardContent content;
  if (pixbuf) {
    if (auto image = image_of(pixbuf); image.is_ok()) {
      content.kind = ClipboardContent::Kind::Image;
      content.image = std::move(image).value();
    }
  }
  (*answer)->set(std::move(content));
}

// The owner is asked once what it offers; only the kind it offers is then
// fetched, so a content read is at most two exchanges with one owner.
void targets_received(GtkClipboard* board, GdkAtom* atoms, gint count, gpointer data) {
  auto answer = back_from_gtk<ClipboardContent>(data);
  if (atoms && count > 0 && gtk_targets_include_text(atoms, count)) {
    gtk_clipboard_request_text(board, content_text_received, answer.release());
    return;
  }
  if (atoms && count > 0 && gtk_targets_include_image(atoms, count, FALSE)) {
    gtk_clipboard_request_image(board, content_image_received, answer.release());
    return;
  }
  (*answer)->set(ClipboardContent{});
}

// Counts the clipboard's owner changes the display reports; made and
// connected on the main thread.
struct OwnerChanges {
  std::atomic<std::uint64_t> count{0};
  std::atomic<bool> watched{false};  // the display reports them
};

void owner_changed(GtkClipboard*, GdkEvent*, gpointer data) {
  (*static_cast<std::shared_ptr<OwnerChanges>*>(data))->count.fetch_add(1, std::memory_order_acq_rel);
}

class GtkSystemClipboard final : public Clipboard {
 public:
  // The display's selection owner changes, which X reports through its
  // XFixes extension. The first call starts watching them and answers
  // nullopt: nothing read before it can be vouched for.
  std::optional<std::uint64_t> content_generation() override {
    if (changes_->watched.load(std::memory_order_acquire)) return changes_->count.load(std::memory_order_acquire);
    auto started = on_main<void>([changes = changes_]() -> Result<void> {
      if (changes->watched.load()) return ok();
      GdkDisplay* display = gdk_display_get_default();
      if (!display || !gdk_display_supports_selection_notification(display)) return err("no owner changes");
      // The count lives as long as the process: the handler is never
      // disconnected, and the clipboard object is GTK's own for good.
      g_signal_connect(clipboard(), "owner-change", G_CALLBACK(owner_changed), new std::shared_ptr<OwnerChanges>(changes));
      changes->watched.store(true, std::memory_order_release);
      return ok();
    });
    (void)started;
    return std::nullopt;
  }

  Result<std::string> read_text() override {
    return ask_owner<std::string>(
        [](const AnswerHolder<std::string>& answer) {
          gtk_clipboard_request_text(clipboard(), text_received, hand_to_gtk(answer));
        },
        MAIN_THREAD_WAIT);
  }

  Result<ClipboardImage> read_image() override {
    return ask_owner<ClipboardImage>(
        [](const AnswerHolder<ClipboardImage>& answer) {
          gtk_clipboard_request_image(clipboard(), image_received, hand_to_gtk(answer));
        },
        MAIN_THREAD_WAIT);
  }

  Result<ClipboardContent> read_content(std::chrono::milliseconds limit) override {
    return ask_owner<ClipboardContent>(
        [](const AnswerHolder<ClipboardContent>& answer) {
          gtk_clipboard_request_targets(clipboard(), targets_received, hand_to_gtk(answer));
        },
        limit);
  }

  Result<void> write_text(std::string_view text) override {
    return offer(Payload{std::string(), std::string(text), tracker_, 0});
  }

  Result<void> write_html(std::string_view html, std::string_view alt_text) override {
    return offer(Payload{std::string(html), std::string(alt_text), tracker_, 0});
  }

  Result<void> write_text_and_primary(std::string_view text) override {
    return offer(Payload{std::string(), std::string(text), tracker_, 0}, true);
  }

  bool wait_until_read(std::chrono::milliseconds limit) override {
    const auto until = std::chrono::steady_clock::now() + limit;
    GMainContext* context = g_main_context_default();
    if (g_main_context_is_owner(context)) {
      // On the main thread the reader's request can only be answered by
      // running the loop here, as GTK's own waiting reads do.
      while (!tracker_->is_read() && std::chrono::steady_clock::now() < until) {
        if (!g_main_context_iteration(context, FALSE)) g_usleep(1000);
      }
      return tracker_->is_read();
    }
    std::unique_lock lock(tracker_->mutex);
    return tracker_->read.wait_until(lock, until, [&] { return tracker_->last_read >= tracker_->last_write; });
  }

  Result<void> write_image(const ClipboardImage& image) override {
    if (image.rgba.size() != std::size_t{image.width} * image.height * 4 || image.width == 0 || image.height == 0) {
      return err("the image has " + std::to_string(image.rgba.size()) + " bytes, not " +
                 std::to_string(std::size_t{image.width} * image.height * 4));
    }
    return on_main<void>([image]() -> Result<void> {
      GBytes* bytes = g_bytes_new(image.rgba.data(), image.rgba.size());
      GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                                    static_cast<int>(image.height), static_cast<int>(image.width * 4));
      g_bytes_unref(bytes);
      if (!pixbuf) return err("the image cannot be handed to the clipboard");
      gtk_clipboard_set_image(clipboard(), pixbuf);
      g_object_unref(pixbuf);
      return ok();
    });
  }

 private:
  // With `also_primary` the primary selection offers the same write, so a
  // reader of either is the one the paste waits for.
  Result<void> offer(Payload payload, bool also_primary = false) {
    return on_main<void>([payload = std::move(payload), also_primary]() mutable -> Result<void> {
      GtkTargetList* list = gtk_target_list_new(nullptr, 0);
      if (!payload.html.empty()) gtk_target_list_add(list, gdk_atom_intern_static_string("text/html"), 0, TARGET_HTML);
      gtk_target_list_add_text_targets(list, TARGET_TEXT);
      gint n_targets = 0;
      GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n_targets);
      gtk_target_list_unref(list);
      payload.write = payload.tracker->begin_write();
      // GTK releases each copy through release(), also when its set fails or
      // a later write replaces it.
      gboolean primary_set = TRUE;
      if (also_primary) {
        primary_set = gtk_clipboard_set_with_data(gtk_clipboard_get(GDK_SELECTION_PRIMARY), targets,
                                                  static_cast<guint>(n_targets), provide, release, new Payload(payload));
      }
      auto* owned = new Payload(std::move(payload));
      gboolean set = gtk_clipboard_set_with_data(clipboard(), targets, static_cast<guint>(n_targets), provide, release,
                                                 owned);
      gtk_target_table_free(targets, n_targets);
      if (!set) return err("the clipboard refused the content");
      if (!primary_set) return err("the primary selection refused the content");
      gtk_clipboard_set_can_store(clipboard(), nullptr, 0);
      return ok();
    });
  }

  std::shared_ptr<ReadTracker> tracker_ = std::make_shared<ReadTracker>();
  std::shared_ptr<OwnerChanges> changes_ = std::make_shared<OwnerChanges>();
};

}  // namespace

std::shared_ptr<Clipboard> make_system_clipboard() { return std::make_shared<GtkSystemClipboard>(); }

}  // namespace brindlow::os
