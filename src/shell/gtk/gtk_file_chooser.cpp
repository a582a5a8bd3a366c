// The desktop's file chooser (GTK's native dialog: the portal's where there
// is one, GTK's own dialog otherwise), shown on the main thread and waited
// for on the caller's.
#include <gtk/gtk.h>

#include <future>
#include <memory>

#include "shell/gtk/gtk_shell.h"

namespace brindlow::shell::gtk {

namespace {

using Answer = std::promise<Result<std::optional<std::string>>>;

void chooser_answered(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<std::shared_ptr<Answer>> answer(static_cast<std::shared_ptr<Answer>*>(data));
  std::optional<std::string> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = file;
      g_free(file);
    }
  }
  (*answer)->set_value(std::move(chosen));
  g_object_unref(dialog);
}

}  // namespace

Result<std::optional<std::string>> GtkShell::choose_file(const FileChoice& choice) {
  // The dialog lives in the main loop; waiting for it there would stop it.
  if (is_main_thread()) return err("the file chooser is waited for off the main thread");
  auto answer = std::make_shared<Answer>();
  auto chosen = answer->get_future();
  auto posted = run_on_main_thread([choice, answer] {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(choice.title.c_str(), nullptr,
                                                               GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    if (!choice.patterns.empty()) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, choice.filter_name.c_str());
      for (const auto& pattern : choice.patterns) gtk_file_filter_add_pattern(filter, pattern.c_str());
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);
      GtkFileFilter* all = gtk_file_filter_new();
      gtk_file_filter_set_name(all, "*");
      gtk_file_filter_add_pattern(all, "*");
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), all);
    }
    g_signal_connect(dialog, "response", G_CALLBACK(chooser_answered), new std::shared_ptr<Answer>(answer));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  if (posted.is_err()) return err("the file chooser could not be opened: " + posted.error());
  return chosen.get();
}

}  // namespace brindlow::shell::gtk
