// Where no status-bar icon is shown, a hidden window could not be found
// again, so closing the window quits the program. The person is told once:
// the note stays until they say they have read it, which the settings keep.
// It goes while an icon is shown, and comes back if none is before it was
// read.
import { h } from "./dom.js";
import { translator } from "./i18n.js";

const TEXTS = {
  en: {
    close_quits: "Closing this window quits Brindlow: this desktop shows no status-bar icon to bring the window back. Start Brindlow again to return to it.",
    close_quits_seen: "Got it",
  },
  fr: {
    close_quits: "Fermer cette fenêtre quitte Brindlow : ce bureau n’affiche aucune icône dans la barre d’état pour la rouvrir. Relancez Brindlow pour y revenir.",
    close_quits_seen: "Compris",
  },
};

export const CLOSE_QUITS_EVENT = "main-window-close-quits-changed";

// `list` is the page's message area; `settings` the page's record holder;
// `language()` the page's language now; `report(text, command)` shows a
// failed command.
export function follow_close_quits({ bridge, list, settings, language, report }) {
  let close_quits = false;
  let note = null;
  let writing = false;

  const seen = () => (settings.current || {}).close_quits_note_seen === true;

  async function mark_seen() {
    if (writing) return;
    writing = true;
    try {
      await bridge.invoke("change_close_quits_note_seen_setting", { enabled: true });
    } catch (error) {
      // Not stored: the note stays, so it is not lost for the next start.
      report(error, "change_close_quits_note_seen_setting");
      return;
    } finally {
      writing = false;
    }
    await settings.refresh();
    show();
  }

  function show() {
    const wanted = close_quits && !seen();
    if (!wanted) {
      if (note) note.remove();
      note = null;
      return;
    }
    const t = translator(TEXTS, language());
    const text = t("close_quits");
    if (note && note.dataset.language === language()) return;
    const fresh = h("li", { class: "note", role: "note", dataset: { note: "close-quits", language: language() } },
                    h("span", {}, text),
                    h("button", { type: "button", onclick: mark_seen }, t("close_quits_seen")));
    if (note) note.replaceWith(fresh);
    else list.prepend(fresh);
    note = fresh;
  }

  bridge.listen(CLOSE_QUITS_EVENT, (event) => {
    if (typeof event.payload !== "boolean") return;
    close_quits = event.payload;
    show();
  });
  settings.follow(() => show());

  return {
    // The core's answer at start; a core that cannot say shows no note.
    async start() {
      try {
        close_quits = (await bridge.invoke("get_main_window_close_quits")) === true;
      } catch {
        close_quits = false;
      }
      show();
    },
    // The page's language changed.
    refresh: show,
  };
}
