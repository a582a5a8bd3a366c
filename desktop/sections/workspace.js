// The user's own vocabulary and what the system learned from them: the
// replacement dictionary, voice snippets, custom words, the learning figures
// and the voice profile, per-application context and the weekly report.
import { h, group, toggle, unavailable, button, clear, labelled, confirm_button, fill } from "../lib/dom.js";

export const id = "workspace";

export const texts = {
  en: {
    title: "Workspace",
    loading: "Loading…",
    unavailable: "Not available: {message}",
    confirm: "Confirm",
    cancel: "Cancel",
    edit: "Edit",
    save: "Save",
    remove: "Delete",
    add: "Add",
    refresh: "Refresh",
    dictionary: "Replacement dictionary",
    dictionary_hint: "When the dictation hears the first text, it writes the second instead.",
    heard: "Heard",
    written: "Written as",
    actions: "Actions",
    new_heard: "New entry: heard",
    new_written: "New entry: written as",
    edit_written: "Written as, for “{from}”",
    dictionary_empty: "The dictionary is empty.",
    dictionary_count: "{count} entries",
    dictionary_count_one: "1 entry",
    clear_dictionary: "Delete every entry",
    clear_dictionary_question: "Delete the whole dictionary?",
    export: "Export",
    exported: "Exported dictionary",
    exported_hint: "Copy this text, or save it to a file, to import it later or elsewhere.",
    copy: "Copy",
    copied: "Copied to the clipboard.",
    copy_failed: "The clipboard refused the text: select it and copy it yourself.",
    import_file: "Dictionary file to import",
    choose_file: "Choose a file…",
    no_file: "No file chosen",
    import_text: "Dictionary to import (JSON)",
    import_text_hint: "A list like [{\"from\": \"…\", \"to\": \"…\"}]; choose a file above or paste the text.",
    import_replace: "Replace the current dictionary",
    import: "Import",
    import_replace_question: "Replace the whole dictionary with this list?",
    imported: "Imported: the dictionary now holds {count} entries ({added} added; entries already there or not valid are skipped).",
    import_empty: "Choose a file or paste a list to import.",
    file_unreadable: "The file could not be read: {message}",
    snippets: "Voice snippets",
    snippets_hint: "Say the trigger phrase and the expansion is written in its place.",
    trigger: "Trigger",
    expansion: "Expansion",
    new_trigger: "New snippet: trigger",
    new_expansion: "New snippet: expansion",
    edit_trigger: "Trigger of “{trigger}”",
    edit_expansion: "Expansion of “{trigger}”",
    snippets_empty: "No snippet yet.",
    from_workspace: "From your workspace; it is changed there.",
    words: "Custom words",
    words_hint: "Names and terms the speech engine should expect.",
    word: "Word",
    new_word: "New word",
    words_empty: "No custom word yet.",
    word_known: "“{word}” is already in the list.",
    words_synced: "{count} automatically from the dictionary",
    workspace_words: "Words your workspace supplies: {words}",
    sync_words: "Add the dictionary’s names",
    sync_words_done: "{count} words added from the dictionary.",
    learning: "Learning",
    adaptive_vocabulary: "Learn words from my corrections",
    adaptive_voice_profile: "Adapt to my voice",
    adaptive_voice_profile_hint: "Adjusts pauses and chunking to the way you speak.",
    adaptive_vocabulary_unavailable: "Not available in this version: corrections are not learned from yet. Add words under Custom words.",
    adaptive_voice_profile_unavailable: "Not available in this version: the recogniser does not adapt to a voice yet.",
    corrections_recorded: "Corrections recorded",
    distinct_corrections: "Different corrections",
    dictionary_entries: "Dictionary entries",
    auto_learned_pairs: "Learned automatically",
    top_corrections: "Most frequent corrections",
    count: "Times",
    corrected_from: "Was written",
    corrected_to: "Corrected to",
    no_corrections: "No correction recorded yet.",
    voice_profile: "Voice profile",
    voice_profile_none: "No voice profile yet: it grows with your dictations.",
    voice_profile_off: "Adapting to your voice is off.",
    sessions: "Dictations measured",
    words_per_minute: "Words per minute",
    pause_ms: "Average pause (ms)",
    preferred_terms: "Frequent terms",
    profile_updated: "Last updated",
    clear_learning: "Forget what was learned",
    clear_learning_question: "Forget the learned words and turn learning from corrections off?",
    cleared_learning: "What was learned is forgotten.",
    app_context: "App context",
    app_context_enabled: "Adapt the writing to the application in front",
    app_context_hint: "This build does not detect the application you dictate into, so every dictation keeps the default style and neither this switch nor the overrides below change anything yet.",
    process: "Program",
    category: "Category",
    overrides_empty: "No override: every program gets the category detected for it.",
    new_process: "Program (process name)",
    process_empty: "Name the program first.",
    new_category: "Category for it",
    category_of: "Category for {process}",
    recent_apps: "Programs seen recently",
    window_title: "Window",
    detected: "Detected as",
    recent_empty: "None: this build does not detect programs, so none is listed here however much you dictate.",
    cat_code: "Code", cat_email: "Email", cat_chat: "Chat", cat_document: "Document", cat_notes: "Notes",
    cat_browser: "Browser", cat_unknown: "Neutral",
    weekly: "Weekly report",
    sessions_week: "Dictations this week",
    sessions_last_week: "Last week",
    words_week: "Words this week",
    words_last_week: "Words last week",
    avg_words: "Words per dictation",
    peak_hours: "Busiest hours",
    corrections_total: "Corrections",
    profile_terms: "Custom words",
    per_day: "Dictations per day",
    days: "Mon,Tue,Wed,Thu,Fri,Sat,Sun",
    insights: "Highlights",
    weekdays: "Monday,Tuesday,Wednesday,Thursday,Friday,Saturday,Sunday",
    insight_growth: "+{n}% sessions compared with last week.",
    insight_decline: "{n}% fewer sessions than last week.",
    insight_first_week: "Your first week with Brindlow — welcome!",
    insight_words: "{n} words dictated this week: time saved every day.",
    insight_peak_day: "You dictate most on {day} between {start}:00 and {end}:00.",
    insight_peak: "Your busiest hours: {start}:00 – {end}:00.",
    insight_short: "Short dictations this week: {n} words on average.",
    insight_average: "On average {n} words per dictation this week.",
    insight_long: "Your dictations are long: you really use it.",
    insight_profile: "{n} terms in your profile: the model knows your words well.",
    insight_corrections_few: "{n} correction(s) saved this week.",
    insight_corrections: "{n} corrections saved. Keep going: it helps the learning.",
    no_peak: "—",
  },
  fr: {
    title: "Espace de travail",
    loading: "Chargement…",
    unavailable: "Indisponible : {message}",
    confirm: "Confirmer",
    cancel: "Annuler",
    edit: "Modifier",
    save: "Enregistrer",
    remove: "Supprimer",
    add: "Ajouter",
    refresh: "Actualiser",
    dictionary: "Dictionnaire de remplacement",
    dictionary_hint: "Quand la dictée entend le premier texte, elle écrit le second à sa place.",
    heard: "Entendu",
    written: "Écrit",
    actions: "Actions",
    new_heard: "Nouvelle entrée : entendu",
    new_written: "Nouvelle entrée : écrit",
    edit_written: "Écrit, pour « {from} »",
    dictionary_empty: "Le dictionnaire est vide.",
    dictionary_count: "{count} entrées",
    dictionary_count_one: "1 entrée",
    clear_dictionary: "Supprimer toutes les entrées",
    clear_dictionary_question: "Supprimer tout le dictionnaire ?",
    export: "Exporter",
    exported: "Dictionnaire exporté",
    exported_hint: "Copiez ce texte ou enregistrez-le dans un fichier pour l’importer plus tard ou ailleurs.",
    copy: "Copier",
    copied: "Copié dans le presse-papiers.",
    copy_failed: "Le presse-papiers a refusé le texte : sélectionnez-le et copiez-le vous-même.",
    import_file: "Fichier de dictionnaire à importer",
    choose_file: "Choisir un fichier…",
    no_file: "Aucun fichier choisi",
    import_text: "Dictionnaire à importer (JSON)",
    import_text_hint: "Une liste comme [{\"from\": \"…\", \"to\": \"…\"}] ; choisissez un fichier ci-dessus ou collez le texte.",
    import_replace: "Remplacer le dictionnaire actuel",
    import: "Importer",
    import_replace_question: "Remplacer tout le dictionnaire par cette liste ?",
    imported: "Import terminé : le dictionnaire compte {count} entrées ({added} ajoutées ; les entrées déjà présentes ou non valides sont ignorées).",
    import_empty: "Choisissez un fichier ou collez une liste à importer.",
    file_unreadable: "Le fichier n’a pas pu être lu : {message}",
    snippets: "Raccourcis vocaux",
    snippets_hint: "Dites la phrase déclencheuse : le texte développé est écrit à sa place.",
    trigger: "Déclencheur",
    expansion: "Texte développé",
    new_trigger: "Nouveau raccourci : déclencheur",
    new_expansion: "Nouveau raccourci : texte développé",
    edit_trigger: "Déclencheur de « {trigger} »",
    edit_expansion: "Texte développé de « {trigger} »",
    snippets_empty: "Aucun raccourci pour l’instant.",
    from_workspace: "Fourni par votre espace de travail ; il se modifie là-bas.",
    words: "Mots personnalisés",
    words_hint: "Noms et termes que la reconnaissance vocale doit attendre.",
    word: "Mot",
    new_word: "Nouveau mot",
    words_empty: "Aucun mot personnalisé pour l’instant.",
    word_known: "« {word} » est déjà dans la liste.",
    words_synced: "{count} repris automatiquement du dictionnaire",
    workspace_words: "Mots fournis par votre espace de travail : {words}",
    sync_words: "Ajouter les noms du dictionnaire",
    sync_words_done: "{count} mots ajoutés depuis le dictionnaire.",
    learning: "Apprentissage",
    adaptive_vocabulary: "Apprendre des mots à partir de mes corrections",
    adaptive_voice_profile: "M’adapter à ma voix",
    adaptive_voice_profile_hint: "Ajuste les pauses et le découpage à votre façon de parler.",
    adaptive_vocabulary_unavailable: "Indisponible dans cette version : les corrections ne servent pas encore à apprendre. Ajoutez des mots dans Mots personnalisés.",
    adaptive_voice_profile_unavailable: "Indisponible dans cette version : la reconnaissance ne s’adapte pas encore à une voix.",
    corrections_recorded: "Corrections enregistrées",
    distinct_corrections: "Corrections différentes",
    dictionary_entries: "Entrées du dictionnaire",
    auto_learned_pairs: "Apprises automatiquement",
    top_corrections: "Corrections les plus fréquentes",
    count: "Fois",
    corrected_from: "Écrit",
    corrected_to: "Corrigé en",
    no_corrections: "Aucune correction enregistrée pour l’instant.",
    voice_profile: "Profil vocal",
    voice_profile_none: "Pas encore de profil vocal : il se construit au fil de vos dictées.",
    voice_profile_off: "L’adaptation à votre voix est désactivée.",
    sessions: "Dictées mesurées",
    words_per_minute: "Mots par minute",
    pause_ms: "Pause moyenne (ms)",
    preferred_terms: "Termes fréquents",
    profile_updated: "Dernière mise à jour",
    clear_learning: "Oublier ce qui a été appris",
    clear_learning_question: "Oublier les mots appris et désactiver l’apprentissage par les corrections ?",
    cleared_learning: "Ce qui avait été appris est oublié.",
    app_context: "Contexte de l’application",
    app_context_enabled: "Adapter l’écriture à l’application au premier plan",
    app_context_hint: "Cette version ne détecte pas l’application où vous dictez : chaque dictée garde le style par défaut, et ni ce réglage ni les choix ci-dessous ne changent rien pour l’instant.",
    process: "Programme",
    category: "Catégorie",
    overrides_empty: "Aucune règle : chaque programme reçoit la catégorie détectée pour lui.",
    new_process: "Programme (nom du processus)",
    process_empty: "Indiquez d’abord le programme.",
    new_category: "Catégorie à lui donner",
    category_of: "Catégorie de {process}",
    recent_apps: "Programmes vus récemment",
    window_title: "Fenêtre",
    detected: "Détecté comme",
    recent_empty: "Aucun : cette version ne détecte pas les programmes, aucun n’apparaît ici, quoi que vous dictiez.",
    cat_code: "Code", cat_email: "E-mail", cat_chat: "Discussion", cat_document: "Document", cat_notes: "Notes",
    cat_browser: "Navigateur", cat_unknown: "Neutre",
    weekly: "Bilan de la semaine",
    sessions_week: "Dictées cette semaine",
    sessions_last_week: "La semaine dernière",
    words_week: "Mots cette semaine",
    words_last_week: "Mots la semaine dernière",
    avg_words: "Mots par dictée",
    peak_hours: "Heures les plus actives",
    corrections_total: "Corrections",
    profile_terms: "Mots personnalisés",
    per_day: "Dictées par jour",
    days: "lun.,mar.,mer.,jeu.,ven.,sam.,dim.",
    insights: "Faits marquants",
    weekdays: "lundi,mardi,mercredi,jeudi,vendredi,samedi,dimanche",
    insight_growth: "+{n} % de sessions par rapport à la semaine dernière.",
    insight_decline: "{n} % de sessions de moins que la semaine dernière.",
    insight_first_week: "Première semaine avec Brindlow — bienvenue !",
    insight_words: "{n} mots dictés cette semaine : du temps gagné chaque jour.",
    insight_peak_day: "Vous dictez le plus le {day} entre {start} h et {end} h.",
    insight_peak: "Vos heures les plus chargées : {start} h – {end} h.",
    insight_short: "Dictées courtes cette semaine : {n} mots en moyenne.",
    insight_average: "En moyenne {n} mots par dictée cette semaine.",
    insight_long: "Vos dictées sont longues : vous l’utilisez vraiment.",
    insight_profile: "{n} termes dans votre profil : le modèle connaît bien vos mots.",
    insight_corrections_few: "{n} correction(s) enregistrée(s) cette semaine.",
    insight_corrections: "{n} corrections enregistrées. Continuez : cela aide l’apprentissage.",
    no_peak: "—",
  },
};

const CATEGORIES = ["code", "email", "chat", "document", "notes", "browser", "unknown"];
const WORKSPACE_PREFIX = "workspace:";

export function mount(root, ctx) {
  const { t } = ctx;
  const loading = { loading: t("loading"), failed: t("unavailable") };
  const input = (attrs = {}) => h("input", { type: "text", ...attrs });

  // --- dictionary -------------------------------------------------------
  const dictionary_box = h("div", {});
  // Lists are drawn again after each change; `then` puts the keyboard focus
  // back somewhere sensible, as the control that had it is gone.
  const load_dictionary = (then) => fill(dictionary_box, () => ctx.invoke("get_dictionary"), render_dictionary, loading).then(then);
  let dictionary_size = 0;
  const entry_edits = new Map();

  function render_dictionary(entries) {
    dictionary_size = entries.length;
    entry_edits.clear();
    if (!entries.length) {
      dictionary_box.append(h("p", { class: "muted" }, t("dictionary_empty")));
      return;
    }
    const body = h("tbody", {});
    for (const entry of entries) body.append(dictionary_row(entry));
    dictionary_box.append(
      h("p", { class: "muted" }, t(entries.length === 1 ? "dictionary_count_one" : "dictionary_count", { count: entries.length })),
      h("table", {}, h("thead", {}, h("tr", {}, h("th", {}, t("heard")), h("th", {}, t("written")), h("th", {}, t("actions")))), body),
      h("div", { class: "actions" }, confirm_button(t("clear_dictionary"), { question: t("clear_dictionary_question"), ...ctx_texts() }, async () => {
        await ctx.invoke("clear_dictionary");
        await load_dictionary(() => new_from.focus());
      })));
  }

  function dictionary_row(entry) {
    const written = h("td", {}, entry.to);
    const actions = h("td", { class: "actions" });
    const show = () => {
      clear(written).append(entry.to);
      const edit_button = button(t("edit"), edit, { "aria-label": `${t("edit")} ${entry.from}` });
      entry_edits.set(entry.from, edit_button);
      clear(actions).append(edit_button, button(t("remove"), async () => {
        await ctx.invoke("remove_dictionary_entry", { from: entry.from });
        await load_dictionary(() => new_from.focus());
      }, { "aria-label": `${t("remove")} ${entry.from}` }));
    };
    const edit = () => {
      const field = input({ value: entry.to, "aria-label": t("edit_written", { from: entry.from }) });
      const save = async () => {
        await ctx.invoke("update_dictionary_entry", { from: entry.from, to: field.value });
        await load_dictionary(() => (entry_edits.get(entry.from) || new_from).focus());
      };
      field.addEventListener("keydown", (event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          save_button.click();
        }
        if (event.key === "Escape") {
          show();
          entry_edits.get(entry.from).focus();
        }
      });
      const save_button = button(t("save"), save);
      clear(written).append(field);
      clear(actions).append(save_button, button(t("cancel"), () => {
        show();
        entry_edits.get(entry.from).focus();
      }));
      field.focus();
      field.setSelectionRange(field.value.length, field.value.length);
    };
    show();
    return h("tr", {}, h("td", {}, entry.from), written, actions);
  }

  const new_from = input();
  const new_to = input();
  const add_entry = button(t("add"), async () => {
    await ctx.invoke("add_dictionary_entry", { from: new_from.value, to: new_to.value });
    new_from.value = "";
    new_to.value = "";
    await load_dictionary();
    new_from.focus();
  });
  for (const field of [new_from, new_to]) field.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    add_entry.click();
  });

  const export_box = h("div", {});
  const export_button = button(t("export"), async () => {
    const text = await ctx.invoke("export_dictionary");
    const area = h("textarea", { readonly: true, rows: 6 });
    area.value = text;
    clear(export_box).append(labelled(t("exported"), area, t("exported_hint")), h("div", { class: "actions" }, button(t("copy"), async () => {
      area.select();
      try {
        await navigator.clipboard.writeText(text);
        ctx.notify(t("copied"));
      } catch {
        ctx.report(t("copy_failed"));
      }
    })));
  });

  // The browser's own file control speaks the system's language, not the
  // page's: it stays hidden behind a button of ours.
  const import_file = h("input", { type: "file", accept: ".json,application/json", hidden: true, tabindex: "-1" });
  const chosen_file = h("span", { class: "muted" }, t("no_file"));
  const choose_file = button(t("choose_file"), () => import_file.click());
  const import_text = h("textarea", { rows: 4 });
  const import_replace = h("input", { type: "checkbox" });
  import_file.addEventListener("change", async () => {
    const file = import_file.files && import_file.files[0];
    if (!file) return;
    chosen_file.textContent = file.name;
    try {
      import_text.value = await file.text();
    } catch (error) {
      ctx.report(t("file_unreadable", { message: error.message || String(error) }));
    }
  });
  const run_import = async () => {
    const before = dictionary_size;
    const replace = import_replace.checked;
    await ctx.invoke("import_dictionary", { json: import_text.value, replace });
    const entries = await ctx.invoke("get_dictionary");
    clear(dictionary_box);
    render_dictionary(entries);
    ctx.notify(t("imported", { count: entries.length, added: replace ? entries.length : Math.max(0, entries.length - before) }));
    import_text.value = "";
    import_file.value = "";
    chosen_file.textContent = t("no_file");
  };
  const import_actions = h("div", { class: "actions" });
  const show_import_action = () => {
    const wanted = () => {
      if (import_text.value.trim()) return true;
      ctx.report(t("import_empty"));
      return false;
    };
    clear(import_actions).append(import_replace.checked
      ? confirm_button(t("import"), { question: t("import_replace_question"), ...ctx_texts() }, async () => { if (wanted()) await run_import(); })
      : button(t("import"), async () => { if (wanted()) await run_import(); }));
  };
  import_replace.addEventListener("change", show_import_action);
  show_import_action();

  root.append(group(t("dictionary"),
    h("p", { class: "hint" }, t("dictionary_hint")),
    labelled(t("new_heard"), new_from), labelled(t("new_written"), new_to), h("div", { class: "actions" }, add_entry),
    dictionary_box,
    h("div", { class: "actions" }, export_button), export_box,
    h("div", { class: "row" }, h("span", {}, t("import_file")), h("div", { class: "actions" }, choose_file, chosen_file, import_file)),
    labelled(t("import_text"), import_text, t("import_text_hint")),
    labelled(t("import_replace"), import_replace), import_actions));

  function ctx_texts() {
    return { confirm: t("confirm"), cancel: t("cancel") };
  }

  // --- voice snippets ---------------------------------------------------
  const snippets_box = h("div", {});
  const load_snippets = (then) => fill(snippets_box, () => ctx.invoke("get_voice_snippets"), render_snippets, loading).then(then);
  const snippet_edits = new Map();

  function render_snippets(snippets) {
    snippet_edits.clear();
    if (!snippets.length) {
      snippets_box.append(h("p", { class: "muted" }, t("snippets_empty")));
      return;
    }
    const body = h("tbody", {});
    for (const snippet of snippets) body.append(snippet_row(snippet));
    snippets_box.append(h("table", {}, h("thead", {}, h("tr", {}, h("th", {}, t("trigger")), h("th", {}, t("expansion")), h("th", {}, t("actions")))), body));
  }

  function snippet_row(snippet) {
    const trigger = h("td", {});
    const expansion = h("td", {});
    const actions = h("td", { class: "actions" });
    const show = () => {
      clear(trigger).append(snippet.trigger);
      clear(expansion).append(snippet.expansion);
      if (snippet.id.startsWith(WORKSPACE_PREFIX)) {
        clear(actions).append(h("span", { class: "muted" }, t("from_workspace")));
        return;
      }
      const edit_button = button(t("edit"), edit, { "aria-label": `${t("edit")} ${snippet.trigger}` });
      snippet_edits.set(snippet.id, edit_button);
      clear(actions).append(edit_button, button(t("remove"), async () => {
        await ctx.invoke("remove_voice_snippet", { id: snippet.id });
        await load_snippets(() => new_trigger.focus());
      }, { "aria-label": `${t("remove")} ${snippet.trigger}` }));
    };
    const edit = () => {
      const trigger_field = input({ value: snippet.trigger, "aria-label": t("edit_trigger", { trigger: snippet.trigger }) });
      const expansion_field = h("textarea", { rows: 2, "aria-label": t("edit_expansion", { trigger: snippet.trigger }) });
      expansion_field.value = snippet.expansion;
      clear(trigger).append(trigger_field);
      clear(expansion).append(expansion_field);
      clear(actions).append(button(t("save"), async () => {
        await ctx.invoke("update_voice_snippet", { id: snippet.id, trigger: trigger_field.value, expansion: expansion_field.value });
        await load_snippets(() => (snippet_edits.get(snippet.id) || new_trigger).focus());
      }), button(t("cancel"), () => {
        show();
        snippet_edits.get(snippet.id).focus();
      }));
      trigger_field.focus();
      trigger_field.setSelectionRange(trigger_field.value.length, trigger_field.value.length);
    };
    show();
    return h("tr", {}, trigger, expansion, actions);
  }

  const new_trigger = input();
  const new_expansion = h("textarea", { rows: 2 });
  root.append(group(t("snippets"),
    h("p", { class: "hint" }, t("snippets_hint")),
    labelled(t("new_trigger"), new_trigger), labelled(t("new_expansion"), new_expansion),
    h("div", { class: "actions" }, button(t("add"), async () => {
      await ctx.invoke("add_voice_snippet", { trigger: new_trigger.value, expansion: new_expansion.value });
      new_trigger.value = "";
      new_expansion.value = "";
      await load_snippets();
    })),
    snippets_box));

  // --- custom words -----------------------------------------------------
  const words_box = h("div", {});
  const load_words = () => fill(words_box, () => ctx.invoke("get_user_profile"), render_words, loading);

  function render_words(profile) {
    const words = profile.learned_terms;
    if (!words.length) words_box.append(h("p", { class: "muted" }, t("words_empty")));
    else {
      words_box.append(h("ul", {}, words.map((word) => h("li", { class: "actions" }, h("span", {}, word),
        button(t("remove"), async () => {
          await ctx.invoke("remove_profile_term", { term: word });
          await after_words_change();
          new_word.focus();
        }, { "aria-label": `${t("remove")} ${word}` })))));
    }
    if (profile.auto_synced_count) words_box.append(h("p", { class: "muted" }, t("words_synced", { count: profile.auto_synced_count })));
    const supplied = (ctx.settings() && ctx.settings().workspace_custom_words) || [];
    if (supplied.length) words_box.append(h("p", { class: "muted" }, t("workspace_words", { words: supplied.join(", ") })));
  }

  async function after_words_change() {
    await ctx.refresh_settings();
    await load_words();
  }

  const new_word = input();
  const add_word = button(t("add"), async () => {
    const word = new_word.value.trim();
    if (!word) return;
    // The command replaces the whole list: start from the stored one, never
    // from a list shown earlier (or one that failed to load), so no word is
    // dropped.
    const stored = (await ctx.invoke("get_user_profile")).learned_terms;
    if (stored.some((known) => known.toLowerCase() === word.toLowerCase())) {
      ctx.notify(t("word_known", { word }));
      return;
    }
    await ctx.invoke("update_custom_words", { words: [...stored, word] });
    new_word.value = "";
    await after_words_change();
    new_word.focus();
  });
  new_word.addEventListener("keydown", (event) => {
    if (event.key !== "Enter") return;
    event.preventDefault();
    add_word.click();
  });
  root.append(group(t("words"),
    h("p", { class: "hint" }, t("words_hint")),
    labelled(t("new_word"), new_word), h("div", { class: "actions" }, add_word,
      button(t("sync_words"), async () => {
        const added = await ctx.invoke("sync_dictionary_to_profile");
        ctx.notify(t("sync_words_done", { count: added }));
        await after_words_change();
      })),
    words_box));

  // --- learning and the voice profile ---------------------------------
  const switches_box = h("div", {});
  const stats_box = h("div", {});
  const profile_box = h("div", {});
  const load_stats = () => fill(stats_box, () => ctx.invoke("get_learning_stats"), render_stats, loading);
  const load_profile = () => fill(profile_box, () => ctx.invoke("get_runtime_diagnostics"), render_profile, loading);

  function render_switches() {
    const settings = ctx.settings() || {};
    // The core keeps both off in this version whatever is asked; a switch
    // would only flip back. Should a core report one on (a settings file
    // from elsewhere), it is shown and can still be turned off.
    clear(switches_box).append(
      settings.adaptive_vocabulary_enabled
        ? toggle(t("adaptive_vocabulary"), true,
                 (enabled) => ctx.change_setting("change_adaptive_vocabulary_enabled_setting", { enabled }))
        : unavailable(t("adaptive_vocabulary"), t("adaptive_vocabulary_unavailable")),
      settings.adaptive_voice_profile_enabled
        ? toggle(t("adaptive_voice_profile"), true, async (enabled) => {
          await ctx.change_setting("change_adaptive_voice_profile_enabled_setting", { enabled });
          load_profile();
        }, t("adaptive_voice_profile_hint"))
        : unavailable(t("adaptive_voice_profile"), t("adaptive_voice_profile_unavailable")));
  }

  function figures(pairs) {
    return h("dl", { class: "figures" }, pairs.map(([label, value]) => [h("dt", {}, label), h("dd", {}, String(value))]));
  }

  function render_stats(stats) {
    stats_box.append(figures([
      [t("corrections_recorded"), stats.total_corrections_recorded],
      [t("distinct_corrections"), stats.distinct_corrections],
      [t("dictionary_entries"), stats.dictionary_entries],
      [t("auto_learned_pairs"), stats.auto_learned_pairs],
    ]));
    if (!stats.top_corrections.length) {
      stats_box.append(h("p", { class: "muted" }, t("no_corrections")));
      return;
    }
    stats_box.append(h("table", { "aria-label": t("top_corrections") },
      h("caption", {}, t("top_corrections")),
      h("thead", {}, h("tr", {}, h("th", {}, t("corrected_from")), h("th", {}, t("corrected_to")), h("th", {}, t("count")))),
      h("tbody", {}, stats.top_corrections.map((c) => h("tr", {}, h("td", {}, c.from), h("td", {}, c.to), h("td", {}, String(c.count)))))));
  }

  function render_profile(diagnostics) {
    profile_box.append(h("h4", {}, t("voice_profile")));
    if (!diagnostics.adaptive_voice_profile_enabled) {
      profile_box.append(h("p", { class: "muted" }, t("voice_profile_off")));
      return;
    }
    const profile = diagnostics.adaptive_voice_profile;
    if (!profile || !profile.sessions_count) {
      profile_box.append(h("p", { class: "muted" }, t("voice_profile_none")));
      return;
    }
    const pairs = [
      [t("sessions"), profile.sessions_count],
      [t("words_per_minute"), Math.round(profile.avg_words_per_minute)],
      [t("pause_ms"), Math.round(profile.avg_pause_ms)],
    ];
    if (profile.preferred_terms && profile.preferred_terms.length) pairs.push([t("preferred_terms"), profile.preferred_terms.join(", ")]);
    if (profile.last_updated_ms) pairs.push([t("profile_updated"), new Date(profile.last_updated_ms).toLocaleString(ctx.lang)]);
    profile_box.append(figures(pairs));
  }

  render_switches();
  root.append(group(t("learning"), switches_box, stats_box, profile_box,
    h("div", { class: "actions" }, confirm_button(t("clear_learning"), { question: t("clear_learning_question"), ...ctx_texts() }, async () => {
      await ctx.invoke("clear_adaptive_learning");
      ctx.notify(t("cleared_learning"));
      await ctx.refresh_settings();
      render_switches();
      await Promise.all([load_words(), load_stats(), load_profile()]);
    }))));

  // --- app context ------------------------------------------------------
  const category_options = CATEGORIES.map((c) => [c, t(`cat_${c}`)]);
  const overrides_box = h("div", {});
  const recent_box = h("div", {});
  const recent_names = h("datalist", { id: "recent-programs" });
  const load_overrides = () => fill(overrides_box, () => ctx.invoke("list_app_context_overrides"), render_overrides, loading);
  const load_recent = () => fill(recent_box, () => ctx.invoke("get_recent_apps"), render_recent, loading);

  function render_overrides(overrides) {
    if (!overrides.length) {
      overrides_box.append(h("p", { class: "muted" }, t("overrides_empty")));
      return;
    }
    overrides_box.append(h("table", {},
      h("thead", {}, h("tr", {}, h("th", {}, t("process")), h("th", {}, t("category")), h("th", {}, t("actions")))),
      h("tbody", {}, overrides.map((o) => {
        const choice = h("select", { "aria-label": t("category_of", { process: o.process_name }) },
                         category_options.map(([v, text]) => h("option", { value: v, selected: v === o.category }, text)));
        choice.value = o.category;
        choice.addEventListener("change", async () => {
          choice.disabled = true;
          try {
            await ctx.invoke("set_app_context_override", { processName: o.process_name, category: choice.value });
          } catch {
            // Shown by invoke; the list below shows what is stored.
          }
          await load_overrides();
          const again = overrides_box.querySelector(`select[aria-label="${CSS.escape(choice.getAttribute("aria-label"))}"]`);
          if (again) again.focus();
        });
        return h("tr", {}, h("td", {}, o.process_name), h("td", {}, choice), h("td", { class: "actions" },
          button(t("remove"), async () => {
            await ctx.invoke("remove_app_context_override", { processName: o.process_name });
            await load_overrides();
            new_process.focus();
          }, { "aria-label": `${t("remove")} ${o.process_name}` })));
      }))));
  }

  function render_recent(apps) {
    clear(recent_names).append(...[...new Set(apps.map((a) => a.process_name))].map((name) => h("option", { value: name })));
    recent_box.append(h("h4", {}, t("recent_apps")));
    if (!apps.length) {
      recent_box.append(h("p", { class: "muted" }, t("recent_empty")));
      return;
    }
    recent_box.append(h("table", {},
      h("thead", {}, h("tr", {}, h("th", {}, t("process")), h("th", {}, t("window_title")), h("th", {}, t("detected")))),
      h("tbody", {}, apps.map((a) => h("tr", {}, h("td", {}, a.process_name), h("td", {}, a.window_title || ""),
                                            h("td", {}, t(`cat_${a.category}`)))))));
  }

  const new_process = input({ list: "recent-programs" });
  const new_category = h("select", {}, category_options.map(([v, text]) => h("option", { value: v }, text)));
  const settings = ctx.settings() || {};
  root.append(group(t("app_context"),
    toggle(t("app_context_enabled"), settings.app_context_enabled,
           (enabled) => ctx.change_setting("set_app_context_enabled", { enabled }), t("app_context_hint")),
    overrides_box,
    labelled(t("new_process"), new_process), labelled(t("new_category"), new_category), recent_names,
    h("div", { class: "actions" }, button(t("add"), async () => {
      // The core would keep an override for the empty name.
      if (!new_process.value.trim()) {
        ctx.report(t("process_empty"));
        new_process.focus();
        return;
      }
      await ctx.invoke("set_app_context_override", { processName: new_process.value, category: new_category.value });
      new_process.value = "";
      await load_overrides();
    })),
    recent_box));

  // --- weekly report ----------------------------------------------------
  const report_box = h("div", {});
  const load_report = () => fill(report_box, () => ctx.invoke("get_weekly_report"), render_report, loading);

  function render_report(report) {
    report_box.append(figures([
      [t("sessions_week"), report.sessions_this_week],
      [t("sessions_last_week"), report.sessions_last_week],
      [t("words_week"), report.words_this_week],
      [t("words_last_week"), report.words_last_week],
      [t("avg_words"), report.avg_words_per_session],
      [t("peak_hours"), report.peak_hour_label || t("no_peak")],
      [t("corrections_total"), report.corrections_total],
      [t("profile_terms"), report.profile_terms],
      [t("dictionary_entries"), report.dictionary_entries],
    ]));
    const days = t("days").split(",");
    report_box.append(h("table", {}, h("caption", {}, t("per_day")),
      h("thead", {}, h("tr", {}, days.map((d) => h("th", { scope: "col" }, d)))),
      h("tbody", {}, h("tr", {}, report.daily_sessions.map((n) => h("td", {}, String(n)))))));
    // The core's own wording of a highlight is in one language only; the
    // page words each from its kind and the report's figures.
    if (report.insights.length) {
      report_box.append(h("h4", {}, t("insights")), h("ul", {}, report.insights.map((i) =>
        h("li", { dataset: { kind: i.kind } }, insight_text(report, i)))));
    }
  }

  function insight_text(report, insight) {
    const number = new Intl.NumberFormat(ctx.lang, { maximumFractionDigits: 0 });
    const value = typeof insight.value === "number" ? insight.value : null;
    const n = (x) => number.format(Math.round(x));
    switch (insight.kind) {
      case "growth": return t("insight_growth", { n: n(value ?? 0) });
      case "decline": return t("insight_decline", { n: n(value ?? 0) });
      case "milestone":
        return value === null ? t("insight_first_week") : t("insight_words", { n: n(report.words_this_week) });
      case "peak_time": {
        const start = value ?? 0;
        const days = report.daily_sessions || [];
        const most = Math.max(0, ...days);
        const day = most > 0 ? days.lastIndexOf(most) : -1;
        const texts = { start: n(start), end: n(start + 2) };
        return day >= 0 ? t("insight_peak_day", { ...texts, day: t("weekdays").split(",")[day % 7] })
                        : t("insight_peak", texts);
      }
      case "habit": {
        const avg = report.avg_words_per_session;
        if (avg >= 100) return t("insight_long");
        return t(avg >= 30 ? "insight_average" : "insight_short", { n: n(avg) });
      }
      case "learning": {
        const corrections = report.corrections_total;
        if (corrections >= 1 && report.profile_terms >= 11) return t("insight_profile", { n: n(report.profile_terms) });
        return t(corrections >= 5 ? "insight_corrections" : "insight_corrections_few", { n: n(corrections) });
      }
      default: return insight.message;
    }
  }

  root.append(group(t("weekly"), report_box, h("div", { class: "actions" }, button(t("refresh"), () => load_report()))));
  ctx.listen("history-updated", () => load_report());

  return Promise.all([load_dictionary(), load_snippets(), load_words(), load_stats(), load_profile(),
                      load_overrides(), load_recent(), load_report()]).then(() => undefined);
}
