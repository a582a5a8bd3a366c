// AI outputs: whether dictations are rewritten by a language model, which
// service and model do it, the key for that service, the prompts and the
// numbered actions, and the two local servers (the engine this application
// installs and runs itself, and an Ollama the user installed).
import { h, group, toggle, select, text, button, clear, labelled, confirm_button, open_inline } from "../lib/dom.js";

export const id = "ai";

export const texts = {
  en: {
    title: "AI outputs",
    processing: "Rewriting",
    enabled: "Rewrite dictations with a language model",
    enabled_hint: "The shortcut for a rewritten dictation works only while this is on.",
    provider_group: "Service and model",
    provider: "Service",
    key_stored: "A key is stored for {provider}.",
    key_missing: "No key is stored for {provider}.",
    key: "New API key for {provider}",
    key_hint: "The key goes to the system keyring; this page never shows it again.",
    key_save: "Store the key",
    key_saved: "The key was stored.",
    key_remove: "Remove the stored key",
    key_remove_question: "Remove the key stored for {provider}?",
    key_removed: "The key was removed.",
    remove: "Remove",
    cancel: "Cancel",
    model: "Model",
    list_models: "List the models",
    listing: "Listing…",
    listed: "{count} models offered.",
    list_failed: "The models could not be listed: {message}",
    listed_choice: "Models offered",
    choose: "Choose…",
    saved_models: "Saved models",
    saved_none: "No model saved.",
    save_model: "Save this model",
    model_saved: "The model was saved.",
    in_use: "in use",
    saved_delete_question: "Forget the saved model “{name}”?",
    prompts: "Prompts",
    prompt_in_use: "in use",
    use: "Use",
    edit: "Edit",
    delete: "Delete",
    save: "Save",
    name: "Name",
    prompt: "Prompt",
    prompt_hint: "${output} stands for the dictated text.",
    prompt_delete_question: "Delete the prompt “{name}”?",
    add_prompt: "Add a prompt",
    add: "Add",
    prompt_added: "The prompt was added.",
    actions: "Actions",
    actions_hint: "An action rewrites one dictation; keys 1 to 9 can be chosen while recording.",
    action_key: "Key",
    action_delete_question: "Delete the action “{name}”?",
    action_model: "Model (empty: the service’s model)",
    action_provider: "Service of the action",
    active_provider: "The service chosen above",
    add_action: "Add an action",
    no_free_key: "Every key from 1 to 9 has an action.",
    action_added: "The action was added.",
    saved_changes: "Saved.",
    local: "Local engine",
    local_hint: "A small model this application downloads and runs on this machine.",
    checking: "Checking…",
    status_failed: "The status could not be read: {message}",
    binary_ready: "Engine program: {state}",
    model_ready: "Engine model: {state}",
    installed: "installed",
    not_installed: "not installed",
    server: "Server: {state}",
    running: "running on port {port}",
    stopped: "stopped",
    setup: "Set up and start",
    stop: "Stop",
    check: "Check again",
    setup_done: "The local engine is ready.",
    stopped_notice: "The local engine was stopped.",
    step_binary: "Downloading the engine… {pct} %",
    step_model: "Downloading the model… {pct} %",
    step_starting: "Starting the engine…",
    step_done: "The engine is ready.",
    progress: "Progress",
    ollama: "Ollama",
    ollama_hint: "An Ollama installed on this machine, at localhost:11434.",
    ollama_up: "Ollama answers.",
    ollama_down: "Ollama does not answer.",
    ollama_models: "Models held by Ollama",
    ollama_none: "Ollama holds no model.",
    size: "{size} GB",
    warm_up: "Load",
    warm_up_label: "Load {model} into memory",
    warmed: "{model} is loaded.",
    start_ollama: "Start Ollama",
    ollama_started: "Ollama was started.",
    pull_model: "Model to download",
    pull: "Download",
    pull_done: "{model} is downloaded.",
    pull_failed: "The download failed: {message}",
    pull_starting: "Starting the download of {model}…",
    pull_no_name: "Enter the name of a model to download (for example qwen3:0.6b).",
  },
  fr: {
    title: "Sorties IA",
    processing: "Réécriture",
    enabled: "Réécrire les dictées avec un modèle de langage",
    enabled_hint: "Le raccourci de la dictée réécrite ne fonctionne que si ceci est activé.",
    provider_group: "Service et modèle",
    provider: "Service",
    key_stored: "Une clé est enregistrée pour {provider}.",
    key_missing: "Aucune clé n’est enregistrée pour {provider}.",
    key: "Nouvelle clé d’API pour {provider}",
    key_hint: "La clé va dans le trousseau du système ; cette page ne l’affiche plus jamais.",
    key_save: "Enregistrer la clé",
    key_saved: "La clé a été enregistrée.",
    key_remove: "Retirer la clé enregistrée",
    key_remove_question: "Retirer la clé enregistrée pour {provider} ?",
    key_removed: "La clé a été retirée.",
    remove: "Retirer",
    cancel: "Annuler",
    model: "Modèle",
    list_models: "Lister les modèles",
    listing: "Liste en cours…",
    listed: "{count} modèles proposés.",
    list_failed: "Les modèles n’ont pas pu être listés : {message}",
    listed_choice: "Modèles proposés",
    choose: "Choisir…",
    saved_models: "Modèles enregistrés",
    saved_none: "Aucun modèle enregistré.",
    save_model: "Enregistrer ce modèle",
    model_saved: "Le modèle a été enregistré.",
    in_use: "utilisé",
    saved_delete_question: "Oublier le modèle enregistré « {name} » ?",
    prompts: "Consignes",
    prompt_in_use: "utilisée",
    use: "Utiliser",
    edit: "Modifier",
    delete: "Supprimer",
    save: "Enregistrer",
    name: "Nom",
    prompt: "Consigne",
    prompt_hint: "${output} représente le texte dicté.",
    prompt_delete_question: "Supprimer la consigne « {name} » ?",
    add_prompt: "Ajouter une consigne",
    add: "Ajouter",
    prompt_added: "La consigne a été ajoutée.",
    actions: "Actions",
    actions_hint: "Une action réécrit une dictée ; les touches 1 à 9 se choisissent pendant l’enregistrement.",
    action_key: "Touche",
    action_delete_question: "Supprimer l’action « {name} » ?",
    action_model: "Modèle (vide : celui du service)",
    action_provider: "Service de l’action",
    active_provider: "Le service choisi plus haut",
    add_action: "Ajouter une action",
    no_free_key: "Chaque touche de 1 à 9 a déjà une action.",
    action_added: "L’action a été ajoutée.",
    saved_changes: "Enregistré.",
    local: "Moteur local",
    local_hint: "Un petit modèle que l’application télécharge et fait tourner sur cette machine.",
    checking: "Vérification…",
    status_failed: "L’état n’a pas pu être lu : {message}",
    binary_ready: "Programme du moteur : {state}",
    model_ready: "Modèle du moteur : {state}",
    installed: "installé",
    not_installed: "non installé",
    server: "Serveur : {state}",
    running: "en marche sur le port {port}",
    stopped: "arrêté",
    setup: "Installer et démarrer",
    stop: "Arrêter",
    check: "Vérifier à nouveau",
    setup_done: "Le moteur local est prêt.",
    stopped_notice: "Le moteur local a été arrêté.",
    step_binary: "Téléchargement du moteur… {pct} %",
    step_model: "Téléchargement du modèle… {pct} %",
    step_starting: "Démarrage du moteur…",
    step_done: "Le moteur est prêt.",
    progress: "Progression",
    ollama: "Ollama",
    ollama_hint: "Un Ollama installé sur cette machine, à localhost:11434.",
    ollama_up: "Ollama répond.",
    ollama_down: "Ollama ne répond pas.",
    ollama_models: "Modèles d’Ollama",
    ollama_none: "Ollama n’a aucun modèle.",
    size: "{size} Go",
    warm_up: "Charger",
    warm_up_label: "Charger {model} en mémoire",
    warmed: "{model} est chargé.",
    start_ollama: "Démarrer Ollama",
    ollama_started: "Ollama a été démarré.",
    pull_model: "Modèle à télécharger",
    pull: "Télécharger",
    pull_done: "{model} est téléchargé.",
    pull_failed: "Le téléchargement a échoué : {message}",
    pull_starting: "Démarrage du téléchargement de {model}…",
    pull_no_name: "Saisissez le nom d’un modèle à télécharger (par exemple qwen3:0.6b).",
  },
};

// The settings answer a set key as this marker, never the key itself.
const CONFIGURED = "__configured__";

// Marks the control of a labelled row, so the focus finds it again after the
// section is drawn anew.
function keyed(row, key) {
  row.querySelector("input, select, textarea").dataset.key = key;
  return row;
}

export function key_is_stored(settings, provider_id) {
  const value = (settings.post_process_api_keys || {})[provider_id];
  return typeof value === "string" && (value === CONFIGURED || value.trim() !== "");
}

export function mount(root, ctx) {
  const { t } = ctx;
  const settings_box = h("div", {});
  const local_box = h("div", {});
  const ollama_box = h("div", {});
  root.append(settings_box, local_box, ollama_box);

  // Lists offered by a provider, kept while the section is shown.
  const listed = new Map();

  // A change of the record, then the record read again and shown, with the
  // focus back on the control that made it.
  async function change(command, args, done_text) {
    await ctx.change_setting(command, args);
    if (done_text) ctx.notify(done_text);
    render_settings();
  }

  function render_settings() {
    const focused = document.activeElement && settings_box.contains(document.activeElement)
      ? document.activeElement.dataset.key : null;
    clear(settings_box).append(processing_group(), provider_group(), prompts_group(), actions_group());
    if (focused) {
      const again = settings_box.querySelector(`[data-key="${CSS.escape(focused)}"]`);
      if (again) again.focus();
    }
  }

  const current = () => ctx.settings() || {};

  function processing_group() {
    return group(t("processing"),
      keyed(toggle(t("enabled"), current().post_process_enabled,
                   (enabled) => change("change_post_process_enabled_setting", { enabled }), t("enabled_hint")), "enabled"));
  }

  function provider_group() {
    const settings = current();
    const providers = settings.post_process_providers || [];
    const provider = providers.find((p) => p.id === settings.post_process_provider_id) || providers[0];
    const children = [
      keyed(select(t("provider"), provider ? provider.id : "", providers.map((p) => [p.id, p.label]),
                   (providerId) => change("set_post_process_provider", { providerId })), "provider"),
    ];
    if (!provider) return group(t("provider_group"), ...children);
    const providerId = provider.id;

    // The key: written once, sent only to its setter, never read back.
    const stored = key_is_stored(settings, providerId);
    const key_input = h("input", { type: "password", autocomplete: "off", spellcheck: "false" });
    const save_key = button(t("key_save"), async () => {
      const apiKey = key_input.value;
      if (!apiKey.trim()) {
        key_input.focus();
        return;
      }
      await ctx.invoke("change_post_process_api_key_setting", { providerId, apiKey });
      key_input.value = "";
      await ctx.refresh_settings();
      ctx.notify(t("key_saved"));
      render_settings();
    }, { class: "primary", dataset: { key: "key-save" } });
    key_input.addEventListener("keydown", (event) => {
      if (event.key === "Enter" && !save_key.disabled) save_key.click();
    });
    children.push(
      h("p", { class: "key-state" }, t(stored ? "key_stored" : "key_missing", { provider: provider.label })),
      labelled(t("key", { provider: provider.label }), key_input, t("key_hint")),
      h("div", { class: "buttons" }, save_key, " ",
        stored ? confirm_button(t("key_remove"),
                                { question: t("key_remove_question", { provider: provider.label }),
                                  confirm: t("remove"), cancel: t("cancel") },
                                () => change("change_post_process_api_key_setting", { providerId, apiKey: "" }, t("key_removed")),
                                { dataset: { key: "key-remove" } })
               : null));

    // The model: typed, or chosen from what the service lists.
    const model = (settings.post_process_models || {})[providerId] ?? "";
    children.push(keyed(text(t("model"), model, (value) => change("change_post_process_model_setting", { providerId, model: value }),
                             null, { spellcheck: "false", autocomplete: "off" }), "model"));
    const list_state = h("p", { role: "status" });
    const list_box = h("div", {});
    const show_list = (models) => {
      clear(list_box);
      if (!models.length) return;
      const offered = models.includes(model) ? model : "";
      list_box.append(keyed(select(t("listed_choice"), offered, [["", t("choose")], ...models.map((m) => [m, m])],
        async (value) => {
          if (value) await change("change_post_process_model_setting", { providerId, model: value });
        }), "listed-model"));
    };
    children.push(button(t("list_models"), async () => {
      list_state.textContent = t("listing");
      list_state.className = "";
      let models;
      try {
        models = await ctx.invoke("fetch_post_process_models", { providerId });
      } catch (error) {
        list_state.textContent = t("list_failed", { message: error.message });
        list_state.className = "error";
        return;
      }
      listed.set(providerId, models);
      list_state.textContent = t("listed", { count: models.length });
      show_list(models);
    }, { dataset: { key: "list-models" } }), list_state, list_box);
    if (listed.has(providerId)) show_list(listed.get(providerId));
    children.push(saved_models(settings, providerId, model));
    return group(t("provider_group"), ...children);
  }

  // Service-and-model pairs the user keeps at hand.
  function saved_models(settings, providerId, model) {
    const saved = settings.saved_processing_models || [];
    const labels = new Map((settings.post_process_providers || []).map((p) => [p.id, p.label]));
    const rows = saved.map((entry) => {
      const in_use = entry.provider_id === providerId && entry.model_id === model;
      return h("li", { dataset: { saved: entry.id } },
        h("strong", {}, entry.label), h("span", { class: "muted" }, " · ", labels.get(entry.provider_id) || entry.provider_id,
                                        " · ", entry.model_id, in_use ? [" · ", t("in_use")] : null), " ",
        button(t("use"), async () => {
          if (entry.provider_id !== providerId) await ctx.invoke("set_post_process_provider", { providerId: entry.provider_id });
          await change("change_post_process_model_setting", { providerId: entry.provider_id, model: entry.model_id });
        }, { "aria-label": `${t("use")} ${entry.label}`, "aria-pressed": in_use ? "true" : "false",
             dataset: { key: `saved-use-${entry.id}` } }), " ",
        confirm_button(t("delete"), { question: t("saved_delete_question", { name: entry.label }),
                                      confirm: t("delete"), cancel: t("cancel") },
                       () => change("delete_saved_processing_model", { id: entry.id }),
                       { "aria-label": `${t("delete")} ${entry.label}`, dataset: { key: `saved-delete-${entry.id}` } }));
    });
    return h("div", { class: "saved-models" }, h("h4", {}, t("saved_models")),
      rows.length ? h("ul", {}, rows) : h("p", { class: "muted" }, t("saved_none")),
      model ? button(t("save_model"), () => change("add_saved_processing_model", { providerId, modelId: model, label: model },
                                                   t("model_saved")), { dataset: { key: "save-model" } })
            : null);
  }

  // An inline form under a row: one at a time, Escape closes it.
  function inline_form(holder, children, on_save, save_label = t("save")) {
    open_inline(holder, ...children, button(save_label, on_save, { class: "primary" }), " ",
                h("button", { type: "button", onclick: () => clear(holder) }, t("cancel")));
  }

  const prompt_area = (value) => {
    const area = h("textarea", { rows: 5, cols: 60 });
    area.value = value;
    return area;
  };

  function prompts_group() {
    const settings = current();
    const prompts = settings.post_process_prompts || [];
    const rows = prompts.map((prompt) => {
      const holder = h("div", { class: "inline-form" });
      const in_use = settings.post_process_selected_prompt_id === prompt.id;
      return h("li", { dataset: { prompt: prompt.id } },
        h("strong", {}, prompt.name), in_use ? h("span", { class: "muted" }, " · ", t("prompt_in_use")) : null, " ",
        button(t("use"), () => change("set_post_process_selected_prompt", { id: prompt.id }),
               { "aria-pressed": in_use ? "true" : "false", "aria-label": `${t("use")} ${prompt.name}`,
                 dataset: { key: `prompt-use-${prompt.id}` } }), " ",
        h("button", { type: "button", "aria-label": `${t("edit")} ${prompt.name}`, dataset: { key: `prompt-edit-${prompt.id}` },
                      onclick: () => {
                        const name = h("input", { type: "text", value: prompt.name });
                        const body = prompt_area(prompt.prompt);
                        inline_form(holder, [labelled(t("name"), name), labelled(t("prompt"), body, t("prompt_hint"))],
                          () => change("update_post_process_prompt", { id: prompt.id, name: name.value, prompt: body.value },
                                       t("saved_changes")));
                      } }, t("edit")), " ",
        confirm_button(t("delete"), { question: t("prompt_delete_question", { name: prompt.name }),
                                      confirm: t("delete"), cancel: t("cancel") },
                       () => change("delete_post_process_prompt", { id: prompt.id }),
                       { "aria-label": `${t("delete")} ${prompt.name}`, dataset: { key: `prompt-delete-${prompt.id}` } }),
        holder);
    });
    const add_holder = h("div", { class: "inline-form" });
    const add = h("button", { type: "button", dataset: { key: "prompt-add" }, onclick: () => {
      const name = h("input", { type: "text" });
      const body = prompt_area("");
      inline_form(add_holder, [labelled(t("name"), name), labelled(t("prompt"), body, t("prompt_hint"))],
        () => change("add_post_process_prompt", { name: name.value, prompt: body.value }, t("prompt_added")), t("add"));
    } }, t("add_prompt"));
    return group(t("prompts"), h("ul", { class: "prompts" }, rows), add, add_holder);
  }

  function action_fields(action) {
    const settings = current();
    const name = h("input", { type: "text", value: action.name });
    const body = prompt_area(action.prompt);
    const model = h("input", { type: "text", value: action.model ?? "", spellcheck: "false", autocomplete: "off" });
    const provider = h("select", {},
      h("option", { value: "" }, t("active_provider")),
      (settings.post_process_providers || []).map((p) => h("option", { value: p.id, selected: p.id === action.provider_id }, p.label)));
    const read = () => ({ name: name.value, prompt: body.value, model: model.value.trim() ? model.value : null,
                          providerId: provider.value || null });
    return { controls: [labelled(t("name"), name), labelled(t("prompt"), body, t("prompt_hint")),
                        labelled(t("action_model"), model), labelled(t("action_provider"), provider)], read };
  }

  function actions_group() {
    const settings = current();
    const actions = settings.post_process_actions || [];
    const rows = actions.map((action) => {
      const holder = h("div", { class: "inline-form" });
      return h("li", { dataset: { action: String(action.key) } },
        h("strong", {}, `${action.key} · ${action.name}`),
        action.description ? h("span", { class: "muted" }, " — ", action.description) : null, " ",
        h("button", { type: "button", "aria-label": `${t("edit")} ${action.name}`, dataset: { key: `action-edit-${action.key}` },
                      onclick: () => {
                        const form = action_fields(action);
                        inline_form(holder, form.controls,
                          () => change("update_post_process_action", { key: action.key, ...form.read() }, t("saved_changes")));
                      } }, t("edit")), " ",
        confirm_button(t("delete"), { question: t("action_delete_question", { name: action.name }),
                                      confirm: t("delete"), cancel: t("cancel") },
                       () => change("delete_post_process_action", { key: action.key }),
                       { "aria-label": `${t("delete")} ${action.name}`, dataset: { key: `action-delete-${action.key}` } }),
        holder);
    });
    const used = new Set(actions.map((a) => a.key));
    const free = [1, 2, 3, 4, 5, 6, 7, 8, 9].filter((k) => !used.has(k));
    const add_holder = h("div", { class: "inline-form" });
    const add = free.length
      ? h("button", { type: "button", dataset: { key: "action-add" }, onclick: () => {
          const key = h("select", {}, free.map((k) => h("option", { value: String(k) }, String(k))));
          const form = action_fields({ name: "", prompt: "", model: null, provider_id: null });
          inline_form(add_holder, [labelled(t("action_key"), key), ...form.controls],
            () => change("add_post_process_action", { key: Number(key.value), ...form.read() }, t("action_added")), t("add"));
        } }, t("add_action"))
      : h("p", { class: "muted" }, t("no_free_key"));
    return group(t("actions"), h("p", { class: "hint" }, t("actions_hint")), h("ul", { class: "actions" }, rows), add, add_holder);
  }

  // The local engine. Its progress labels come in one language only, so the
  // page says each step in its own words.
  const local_status = h("div", { role: "status" });
  const local_progress = h("progress", { max: 100, value: 0, hidden: true, "aria-label": t("progress") });
  const local_step = h("p", { role: "status" });
  async function check_local() {
    let status;
    try {
      status = await ctx.invoke("check_llama_server_status");
    } catch (error) {
      clear(local_status).append(h("p", { class: "error" }, t("status_failed", { message: error.message })));
      return;
    }
    const state = (ready) => t(ready ? "installed" : "not_installed");
    clear(local_status).append(
      h("p", { dataset: { local: "binary" } }, t("binary_ready", { state: state(status.binary_ready) })),
      h("p", { dataset: { local: "model" } }, t("model_ready", { state: state(status.model_ready) })),
      h("p", { dataset: { local: "server" } },
        t("server", { state: status.server_running ? t("running", { port: status.port }) : t("stopped") })));
  }
  const step_text = (payload) => {
    const pct = Number(payload.pct) || 0;
    switch (payload.step) {
      case "binary": return t("step_binary", { pct });
      case "model": return t("step_model", { pct });
      case "starting": return t("step_starting");
      case "done": return t("step_done");
      default: return String(payload.label || "");
    }
  };
  ctx.listen("llm-setup-progress", (payload) => {
    if (!payload) return;
    local_progress.hidden = false;
    local_progress.value = Number(payload.pct) || 0;
    local_step.textContent = step_text(payload);
  });
  const end_setup_progress = () => {
    local_progress.hidden = true;
    local_step.textContent = "";
  };
  local_box.append(group(t("local"), h("p", { class: "hint" }, t("local_hint")), local_status, local_progress, local_step,
    h("div", { class: "buttons" },
      button(t("setup"), async () => {
        try {
          await ctx.invoke("setup_llama_server");
        } catch (error) {
          end_setup_progress();
          await check_local();
          throw error;
        }
        ctx.notify(t("setup_done"));
        await check_local();
      }, { class: "primary" }), " ",
      button(t("stop"), async () => {
        await ctx.invoke("stop_llama_server");
        ctx.notify(t("stopped_notice"));
        end_setup_progress();
        await check_local();
      }), " ",
      button(t("check"), check_local))));

  // Ollama: found or not, what it holds, start it, download a model.
  const ollama_status = h("div", { role: "status" });
  async function check_ollama() {
    let status;
    try {
      status = await ctx.invoke("check_ollama_status");
    } catch (error) {
      clear(ollama_status).append(h("p", { class: "error" }, t("status_failed", { message: error.message })));
      return;
    }
    clear(ollama_status).append(h("p", { dataset: { ollama: "state" } }, t(status.available ? "ollama_up" : "ollama_down")));
    if (!status.available) return;
    const models = status.models || [];
    if (!models.length) {
      ollama_status.append(h("p", { class: "muted" }, t("ollama_none")));
      return;
    }
    const size = new Intl.NumberFormat(ctx.lang, { maximumFractionDigits: 1 });
    ollama_status.append(h("p", {}, t("ollama_models")), h("ul", { class: "ollama-models" }, models.map((m) =>
      h("li", { dataset: { model: m.name } }, m.name,
        m.size_gb ? h("span", { class: "muted" }, " · ", t("size", { size: size.format(m.size_gb) })) : null, " ",
        button(t("warm_up"), async () => {
          await ctx.invoke("warmup_ollama_model", { model: m.name });
          ctx.notify(t("warmed", { model: m.name }));
        }, { "aria-label": t("warm_up_label", { model: m.name }) })))));
  }
  const pull_name = h("input", { type: "text", spellcheck: "false", autocomplete: "off" });
  const pull_progress = h("progress", { max: 100, value: 0, hidden: true, "aria-label": t("progress") });
  const pull_state = h("p", { role: "status" });
  let pulling = "";
  ctx.listen("ollama-pull-progress", (payload) => {
    if (!payload) return;
    pull_progress.hidden = false;
    pull_progress.value = Number(payload.pct) || 0;
    pull_state.className = "";
    // The core's lines are the program's own; the start it leaves unworded.
    const label = String(payload.label ?? "");
    pull_state.textContent = label || t("pull_starting", { model: pulling });
  });
  ctx.listen("ollama-pull-done", (model) => {
    pull_progress.hidden = true;
    pull_state.className = "";
    pull_state.textContent = t("pull_done", { model: String(model ?? "") });
    check_ollama();
  });
  ctx.listen("ollama-pull-error", (message) => {
    pull_progress.hidden = true;
    pull_state.className = "error";
    pull_state.textContent = t("pull_failed", { message: String(message ?? "") });
  });
  ollama_box.append(group(t("ollama"), h("p", { class: "hint" }, t("ollama_hint")), ollama_status,
    h("div", { class: "buttons" },
      button(t("start_ollama"), async () => {
        await ctx.invoke("start_ollama_serve");
        ctx.notify(t("ollama_started"));
        await check_ollama();
      }), " ",
      button(t("check"), check_ollama, { "aria-label": `${t("check")} (Ollama)` })),
    labelled(t("pull_model"), pull_name),
    button(t("pull"), async () => {
      const model = pull_name.value.trim();
      if (!model) {
        pull_state.className = "error";
        pull_state.textContent = t("pull_no_name");
        pull_name.focus();
        return;
      }
      pulling = model;
      pull_state.className = "";
      pull_state.textContent = "";
      await ctx.invoke("pull_ollama_model", { model });
    }),
    pull_progress, pull_state));

  render_settings();
  clear(local_status).append(h("p", { class: "muted" }, t("checking")));
  clear(ollama_status).append(h("p", { class: "muted" }, t("checking")));
  check_local();
  check_ollama();
}
