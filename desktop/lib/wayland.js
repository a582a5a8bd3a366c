// Under a Wayland session the two things a dictation needs from the desktop
// (a key heard everywhere, a paste into the focused program) are not there:
// a note that says so, with what works instead. Shown by Get started and by
// the Dictation section, where a second start of the program opens.
import { h } from "./dom.js";
import { translator } from "./i18n.js";

const TEXTS = {
  en: {
    wayland: "This desktop runs a Wayland session",
    wayland_shortcut: "Brindlow’s own shortcut only hears keys pressed in X11 programs here. Bind a shortcut of the desktop’s own (in its keyboard settings) to the command {command}: each press starts or stops a dictation.",
    wayland_paste: "Brindlow cannot paste into other programs here either: when a dictation ends, its text is left on the clipboard and a message says so. Paste it with Ctrl+V (in a terminal Ctrl+Shift+V).",
  },
  fr: {
    wayland: "Ce bureau fonctionne en session Wayland",
    wayland_shortcut: "Le raccourci de Brindlow n’entend ici que les touches pressées dans les programmes X11. Associez un raccourci du bureau lui-même (dans ses réglages du clavier) à la commande {command} : chaque appui démarre ou arrête une dictée.",
    wayland_paste: "Brindlow ne peut pas non plus coller dans les autres programmes ici : à la fin d’une dictée, son texte reste dans le presse-papiers et un message le dit. Collez-le avec Ctrl+V (dans un terminal Ctrl+Maj+V).",
  },
};

// The note, or null outside a Wayland session (or when the core cannot say).
export async function wayland_note(ctx) {
  const wayland = await ctx.invoke("is_wayland_session").catch(() => false);
  if (wayland !== true) return null;
  const command = await ctx.invoke("get_toggle_transcription_command").catch(() => null);
  const t = translator(TEXTS, ctx.lang);
  const [before, after] = t("wayland_shortcut").split("{command}");
  return h("div", { class: "group notice", role: "note", dataset: { session: "wayland" } },
           h("strong", {}, t("wayland")),
           h("p", {}, before, h("code", {}, command || "brindlow --toggle-transcription"), after ?? ""),
           h("p", {}, t("wayland_paste")));
}
