// The desktop's file chooser (GTK's native dialog: the portal's where there
// is one, GTK's own dialog otherwise), shown on the main thread and waited
// for on the caller's. A quit closes the dialogs still open and answers
// them as cancelled: their callers wait on threads the quit joins, and the
// answer would otherwise come only from the loop the quit ends.
#include <gtk/gtk.h>

#include <future>
#include <memory>
#include <utility>

#include "shell/gtk/gtk_shell.h"
#include "shell/gtk/gtk_shell_impl.h"

namespace brindlow::shell::gtk {

struct OpenChoice {
  std::promise<Result<std::optional<std::string>>> answer;
  bool answered = false;                   // under the shell's choices_mutex
  GtkFileChooserNative* dialog = nullptr;  // main thread
};

namespace {

// The first answer counts; later ones (the person answered while the quit
// closed the dialog) are dropped.
void give_answer(GtkShell::Impl& impl, const std::shared_ptr<OpenChoice>& choice,
                 Result<std::optional<std::string>> value) {
  {
    std::lock_guard lock(impl.choices_mutex);
    if (choice->answered) return;
    choice->answered = true;
    impl.open_choices.erase(choice);
  }
  choice->answer.set_value(std::move(value));
}

struct ResponseTarget {
  std::weak_ptr<GtkShell::Impl> impl;
  std::shared_ptr<OpenChoice> choice;
};

void chooser_answered(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* target = static_cast<ResponseTarget*>(data);
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = file;
      g_free(file);
    }
  }
  std::shared_ptr<OpenChoice> choice = target->choice;
  choice->dialog = nullptr;
  if (auto impl = target->impl.lock()) give_answer(*impl, choice, std::move(chosen));
  // Frees `target` too (the handler's data is released with the dialog).
  g_object_unref(dialog);
}

void open_dialog(const std::shared_ptr<GtkShell::Impl>& impl, const std::shared_ptr<OpenChoice>& choice,
                 const Shell::FileChoice& wanted) {
  {
    std::lock_guard lock(impl->choices_mutex);
    if (choice->answered) return;  // closed by a quit before it opened
  }
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(wanted.title.c_str(), nullptr,
                                                             GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  if (!wanted.patterns.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.filter_name.c_str());
    for (const auto& pattern : wanted.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "*");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), all);
  }
  g_signal_connect_data(dialog, "response", G_CALLBACK(chooser_answered), new ResponseTarget{impl, choice},
                        [](gpointer data, GClosure*) { delete static_cast<ResponseTarget*>(data); }, GConnectFlags(0));
  choice->dialog = dialog;
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

void GtkShell::Impl::close_open_choices() {
  std::set<std::shared_ptr<OpenChoice>> open;
  {
    std::lock_guard lock(choices_mutex);
    choices_closed = true;
    open = open_choices;
  }
  for (const auto& choice : open) {
    // Off the main thread (its loop has ended) a dialog is left to the
    // process's end: only its caller's answer matters then.
    GtkFileChooserNative* dialog = on_main_thread() ? std::exchange(choice->dialog, nullptr) : nullptr;
    if (dialog) {
      g_signal_handlers_disconnect_matched(dialog, G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                           reinterpret_cast<gpointer>(chooser_answered), nullptr);
      gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
      g_object_unref(dialog);
    }
    give_answer(*this, choice, std::optional<std::string>());
  }
}

Result<std::optional<std::string>> GtkShell::choose_file(const FileChoice& choice) {
  // The dialog lives in the main loop; waiting for it there would stop it.
  if (is_main_thread()) return err("the file chooser is waited for off the main thread");
  auto open = std::make_shared<OpenChoice>();
  auto chosen = open->answer.get_future();
  {
    std::lock_guard lock(impl_->choices_mutex);
    // A quit under way: the person is not asked any more.
    if (impl_->choices_closed) return std::optional<std::string>();
    impl_->open_choices.insert(open);
  }
  std::weak_ptr<Impl> weak = impl_;
  auto posted = impl_->post([weak, open, choice] {
    if (auto impl = weak.lock()) open_dialog(impl, open, choice);
  });
  if (posted.is_err()) give_answer(*impl_, open, err("the file chooser could not be opened: " + posted.error()));
  return chosen.get();
}

void GtkShell::close_dialogs() {
  std::weak_ptr<Impl> weak = impl_;
  if (impl_->post([weak] {
        if (auto impl = weak.lock()) impl->close_open_choices();
      }).is_err()) {
    // No loop to close them on: their answers are given here.
    impl_->close_open_choices();
  }
}

}  // namespace brindlow::shell::gtk
