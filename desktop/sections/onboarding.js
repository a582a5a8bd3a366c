// The first run: where speech becomes text, the microphone, the speech
// model and the shortcut. The section stays in the list for later visits.
import { h, group, radios, button } from "../lib/dom.js";
import { microphone_chooser, microphone_check } from "../lib/audio.js";
import { binding_row } from "../lib/keys.js";
import { wayland_note as wayland_note_of } from "../lib/wayland.js";

export const id = "onboarding";

// Where the five files of the on-device model are published.
const MODEL_REPOSITORY = "istupakov/parakeet-tdt-0.6b-v3-onnx";
const MODEL_REPOSITORY_URL = `https://huggingface.co/${MODEL_REPOSITORY}`;

export const texts = {
  en: {
    title: "Get started",
    intro: "Four steps and you can dictate: choose where your speech is turned into text, check the microphone, install the speech model and learn the shortcut.",
    engine: "Where speech becomes text",
    engine_label: "Speech recognition",
    local: "On this computer",
    local_hint: "Your voice never leaves the machine. Needs the speech model below.",
    cloud: "Cloud service",
    cloud_hint: "Your recording is sent to the maker’s cloud service, which needs a sign-in.",
    cloud_placeholder: "This build has no address for the cloud service (its cloud host is a reserved placeholder name that reaches nothing), so the cloud service cannot work here. That is why dictation runs on this computer by default in this build.",
    microphone: "Check the microphone",
    model: "Speech model",
    model_size: "{size} MB",
    installed: "Installed.",
    installed_in_use: "Installed and in use.",
    not_installed: "Not installed.",
    partial: "Partly downloaded ({size} MB so far): the download goes on where it stopped.",
    download: "Download",
    cancel: "Cancel the download",
    use_model: "Use this model",
    downloading: "Downloading… {done} of {total} MB",
    downloading_unknown: "Downloading… {done} MB",
    extracting: "Unpacking the model…",
    download_done: "The model is installed.",
    download_cancelled: "The download was cancelled.",
    download_failed: "The download failed: {message}",
    extraction_failed: "Unpacking the model failed: {message}",
    no_models: "No speech model is listed.",
    cloud_no_model: "The cloud service needs no model on this computer.",
    placeholder_server: "This build’s model server is a placeholder name as well, so the download cannot work here: install the model by hand as below.",
    manual_title: "Installing the model by hand",
    manual_source: "The files are the int8 ONNX export of NVIDIA’s Parakeet TDT 0.6B v3 as published on Hugging Face: the repository {repository} holds files of exactly these names. The model’s licence is CC-BY-4.0 (Creative Commons Attribution 4.0): you may use and share it, naming its authors. A build with a real model server downloads them itself.",
    manual_steps: "Create this folder and put the files below in it (other files may sit beside them):",
    manual_file: "File",
    manual_size: "At least",
    manual_bytes: "{size} bytes",
    manual_partial: "Remove any “{file}” file left next to the folder: while it exists the model counts as unfinished.",
    manual_restart: "Brindlow watches the folder: once the last file is in place the model shows here as installed, and at the next start it is chosen if no model is.",
    manual_folder_unknown: "the “models” folder inside the data folder",
    open_data_folder: "Open the data folder",
    shortcut: "Shortcut",
    shortcut_hint: "Press it anywhere to start dictating, press it again to stop (or hold it, with push-to-talk).",
    binding_transcribe: "Dictate",
    finish: "Continue to the dictation settings",
  },
  fr: {
    title: "Premiers pas",
    intro: "Quatre étapes et vous pouvez dicter : choisissez où la parole devient texte, vérifiez le micro, installez le modèle vocal et retenez le raccourci.",
    engine: "Où la parole devient texte",
    engine_label: "Reconnaissance vocale",
    local: "Sur cet ordinateur",
    local_hint: "Votre voix ne quitte pas la machine. Il faut le modèle vocal ci-dessous.",
    cloud: "Service en ligne",
    cloud_hint: "L’enregistrement est envoyé au service en ligne de l’éditeur, qui demande une connexion.",
    cloud_placeholder: "Cette version n’a pas d’adresse pour le service en ligne (son hôte est un nom réservé qui ne mène nulle part) : le service en ligne ne peut pas fonctionner ici. C’est pourquoi la dictée se fait par défaut sur cet ordinateur dans cette version.",
    microphone: "Vérifier le micro",
    model: "Modèle vocal",
    model_size: "{size} Mo",
    installed: "Installé.",
    installed_in_use: "Installé et utilisé.",
    not_installed: "Non installé.",
    partial: "Téléchargé en partie ({size} Mo) : le téléchargement reprend où il s’est arrêté.",
    download: "Télécharger",
    cancel: "Annuler le téléchargement",
    use_model: "Utiliser ce modèle",
    downloading: "Téléchargement… {done} sur {total} Mo",
    downloading_unknown: "Téléchargement… {done} Mo",
    extracting: "Décompression du modèle…",
    download_done: "Le modèle est installé.",
    download_cancelled: "Le téléchargement a été annulé.",
    download_failed: "Le téléchargement a échoué : {message}",
    extraction_failed: "La décompression du modèle a échoué : {message}",
    no_models: "Aucun modèle vocal n’est proposé.",
    cloud_no_model: "Le service en ligne n’a besoin d’aucun modèle sur cet ordinateur.",
    placeholder_server: "Le serveur de modèles de cette version est lui aussi un nom réservé : le téléchargement ne peut pas fonctionner ici. Installez le modèle à la main comme ci-dessous.",
    manual_title: "Installer le modèle à la main",
    manual_source: "Ces fichiers sont l’export ONNX int8 de Parakeet TDT 0.6B v3 de NVIDIA publié sur Hugging Face : le dépôt {repository} contient des fichiers portant exactement ces noms. La licence du modèle est CC-BY-4.0 (Creative Commons Attribution 4.0) : vous pouvez l’utiliser et le partager en citant ses auteurs. Une version dotée d’un vrai serveur de modèles les télécharge elle-même.",
    manual_steps: "Créez ce dossier et placez-y les fichiers ci-dessous (d’autres fichiers peuvent s’y trouver) :",
    manual_file: "Fichier",
    manual_size: "Au moins",
    manual_bytes: "{size} octets",
    manual_partial: "Supprimez tout fichier « {file} » laissé à côté du dossier : tant qu’il existe, le modèle compte comme inachevé.",
    manual_restart: "Brindlow surveille le dossier : dès que le dernier fichier est en place, le modèle apparaît ici comme installé, et au démarrage suivant il est choisi si aucun modèle ne l’est.",
    manual_folder_unknown: "le dossier « models » du dossier de données",
    open_data_folder: "Ouvrir le dossier de données",
    shortcut: "Raccourci",
    shortcut_hint: "Appuyez dessus n’importe où pour dicter, appuyez à nouveau pour arrêter (ou maintenez-le, en mode appuyer-pour-parler).",
    binding_transcribe: "Dicter",
    finish: "Continuer vers les réglages de dictée",
  },
};

// The files a model folder must hold to count as installed, with the least
// size of each (the core's check of a folder installed by hand).
const MODEL_FILES = [
  ["encoder-model.int8.onnx", 100000000],
  ["decoder_joint-model.int8.onnx", 1000000],
  ["nemo128.onnx", 10000],
  ["vocab.txt", 10000],
  ["config.json", 10],
];

// The reserved top-level name ".invalid" resolves nowhere: a build that
// names its cloud service or model server under it has neither.
export function placeholder_host(url) {
  try {
    const host = new URL(url).hostname.toLowerCase();
    return host === "invalid" || host.endsWith(".invalid");
  } catch {
    return false;
  }
}

const megabytes = (bytes) => (bytes / 1e6).toFixed(bytes >= 1e8 ? 0 : 1);

export async function mount(root, ctx) {
  const { t } = ctx;
  const settings = ctx.settings() || {};
  // The build's own default says which route it trusts: the on-device one
  // is the default exactly where the cloud host is a placeholder.
  // The start-up reads go out together: the page reports ready only once
  // its first section is drawn.
  const first_models = settings.transcription_engine_mode === "local" ? ctx.invoke("get_available_models") : null;
  if (first_models) first_models.catch(() => {});
  const [defaults, chooser, wayland_note] = await Promise.all([ctx.invoke("get_default_settings").catch(() => null),
                                                               microphone_chooser(ctx),
                                                               wayland_note_of(ctx)]);
  const cloud_placeholder = Boolean(defaults) && defaults.transcription_engine_mode === "local";

  const model_area = h("div", { class: "models" });
  const engine = radios(t("engine_label"), settings.transcription_engine_mode, [
    ["local", t("local"), { hint: t("local_hint") }],
    ["groq_cloud", t("cloud"), { hint: cloud_placeholder ? t("cloud_placeholder") : t("cloud_hint"),
                                 disabled: cloud_placeholder }],
  ], async (mode) => {
    await ctx.change_setting("change_transcription_engine_mode_setting", { mode });
    show_models();
  });

  const check = microphone_check(ctx);
  ctx.on_close(() => check.stop());

  const transcribe = (settings.bindings || {}).transcribe;
  const shortcut = transcribe
    ? binding_row(ctx, { ...transcribe, name: t("binding_transcribe"), description: t("shortcut_hint") })
    : null;

  root.append(
    h("p", { class: "intro" }, t("intro")),
    ...(wayland_note ? [wayland_note] : []),
    group(t("engine"), engine),
    group(t("microphone"), chooser, check.element),
    group(t("model"), model_area),
    shortcut ? group(t("shortcut"), shortcut) : null,
    h("div", { class: "actions" }, button(t("finish"), () => ctx.navigate("dictation"), { class: "primary" })),
  );

  // Events of a download running in the core, whoever started it.
  const live = new Map();
  const model_event = (name, pick) => ctx.listen(name, (payload) => {
    const model_id = pick(payload);
    const view = live.get(model_id);
    if (view) view[name](payload);
  });
  model_event("model-download-progress", (p) => p && p.model_id);
  model_event("model-extraction-started", (p) => p);
  model_event("model-extraction-failed", (p) => p && p.model_id);
  model_event("model-extraction-completed", (p) => p);
  model_event("model-download-complete", (p) => p);
  model_event("model-download-cancelled", (p) => p);
  // A model folder completed or removed by hand, seen by the core's watch.
  ctx.listen("models-changed", () => show_models().then(() => ctx.refresh_settings()));

  // A model the core chose by itself (the only one installed, taken for a
  // dictation) shows as in use, as one chosen here does.
  const model_states = new Set();
  ctx.follow_settings(() => { for (const show_state of model_states) show_state(); });

  let models = [];
  async function show_models(answer = null) {
    const mode = (ctx.settings() || {}).transcription_engine_mode;
    if (mode !== "local") {
      model_area.replaceChildren(h("p", { class: "muted" }, t("cloud_no_model")));
      return;
    }
    try {
      models = await (answer || ctx.invoke("get_available_models"));
    } catch (error) {
      model_area.replaceChildren(h("p", { class: "error" }, error.message));
      return;
    }
    live.clear();
    model_states.clear();
    model_area.replaceChildren(...(models.length ? models.map(model_view) : [h("p", { class: "muted" }, t("no_models"))]));
  }

  function model_view(model) {
    const status = h("p", { class: "status", role: "status" });
    const failure = h("div", { class: "failure", role: "alert" });
    const progress = h("progress", { max: 100, value: 0, hidden: true, "aria-label": model.name });
    const actions = h("div", { class: "actions" });
    const manual = h("div", { class: "manual" });
    const element = h("div", { class: "model" },
                      h("h4", {}, model.name, " ", h("span", { class: "muted" }, t("model_size", { size: model.size_mb }))),
                      model.description ? h("p", { class: "hint" }, model.description) : null,
                      status, progress, failure, actions, manual);

    const show_state = () => {
      const selected = (ctx.settings() || {}).selected_model === model.id;
      actions.replaceChildren();
      if (model.is_downloaded) {
        status.textContent = selected ? t("installed_in_use") : t("installed");
        if (!selected) {
          actions.append(button(t("use_model"), async () => {
            await ctx.change_setting("set_active_model", { modelId: model.id });
            show_state();
          }));
        }
        return;
      }
      status.textContent = model.partial_size > 0 ? t("partial", { size: megabytes(model.partial_size) }) : t("not_installed");
      actions.append(download);
      if (model.url && placeholder_host(model.url)) show_manual(t("placeholder_server"));
    };
    model_states.add(show_state);

    const cancel = button(t("cancel"), () => ctx.invoke("cancel_download", { modelId: model.id }));
    let failed_text = null;
    let own = false;
    const watch = () => live.set(model.id, {
      "model-download-progress": (p) => {
        if (p.total > 0) {
          progress.value = Math.max(0, Math.min(100, p.percentage));
          status.textContent = t("downloading", { done: megabytes(p.downloaded), total: megabytes(p.total) });
        } else {
          status.textContent = t("downloading_unknown", { done: megabytes(p.downloaded) });
        }
      },
      "model-extraction-started": () => {
        progress.removeAttribute("value");
        status.textContent = t("extracting");
        cancel.disabled = true;
      },
      "model-extraction-failed": (p) => { failed_text = t("extraction_failed", { message: p.error || "" }); },
      "model-extraction-completed": () => { progress.value = 100; },
      // The end of a download this view did not start (it was running when
      // the section was shown): the model list says how it ended.
      "model-download-complete": () => { if (!own) show_models().then(() => ctx.refresh_settings()); },
      "model-download-cancelled": () => { if (!own) show_models(); },
    });
    const download = h("button", { type: "button", class: "primary" }, t("download"));
    download.addEventListener("click", async () => {
      failure.replaceChildren();
      download.disabled = true;
      progress.hidden = false;
      progress.removeAttribute("value");
      status.textContent = t("downloading_unknown", { done: 0 });
      actions.replaceChildren(cancel);
      failed_text = null;
      own = true;
      watch();
      try {
        await ctx.invoke_quietly("download_model", { modelId: model.id });
        // A cancelled download answers as a finished one: only the model
        // list says whether the model is there now.
        const fresh = (await ctx.invoke("get_available_models")).find((m) => m.id === model.id) || model;
        Object.assign(model, fresh);
        await ctx.refresh_settings();
        show_state();
        status.textContent = model.is_downloaded ? t("download_done") : t("download_cancelled");
      } catch (error) {
        show_state();
        failure.replaceChildren(h("p", { class: "error" }, failed_text || t("download_failed", { message: error.message })));
        show_manual();
      } finally {
        live.delete(model.id);
        own = false;
        progress.hidden = true;
        download.disabled = false;
        cancel.disabled = false;
      }
    });

    // The repository's name is a link; the rest of the sentence is text.
    function source_line() {
      const [before, after] = t("manual_source").split("{repository}");
      return h("p", { class: "source" }, before,
               h("a", { href: MODEL_REPOSITORY_URL }, h("code", {}, MODEL_REPOSITORY)), after ?? "");
    }

    async function show_manual(note) {
      if (manual.firstChild) return;
      const app_dir = await ctx.invoke("get_app_dir_path").catch(() => null);
      const folder = app_dir ? `${app_dir.replace(/\/+$/, "")}/models/${model.filename}` : t("manual_folder_unknown");
      manual.replaceChildren(
        h("h5", {}, t("manual_title")),
        note ? h("p", {}, note) : null,
        source_line(),
        h("p", {}, t("manual_steps")),
        h("p", {}, h("code", { class: "path" }, folder)),
        h("table", {},
          h("thead", {}, h("tr", {}, h("th", { scope: "col" }, t("manual_file")), h("th", { scope: "col" }, t("manual_size")))),
          h("tbody", {}, MODEL_FILES.map(([file, size]) => h("tr", {}, h("td", {}, h("code", {}, file)),
                                                            h("td", {}, t("manual_bytes", { size: size.toLocaleString(ctx.lang) })))))),
        h("p", {}, t("manual_partial", { file: `${model.filename}.partial` })),
        h("p", {}, t("manual_restart")),
        h("div", { class: "actions" }, button(t("open_data_folder"), () => ctx.invoke("open_app_data_dir"))),
      );
    }

    if (model.is_downloading) {
      status.textContent = t("downloading_unknown", { done: megabytes(model.partial_size) });
      progress.hidden = false;
      actions.append(cancel);
      watch();
    } else {
      show_state();
    }
    return element;
  }

  await show_models(first_models);

  // A first run lands here: the first choice takes the keyboard focus.
  if (ctx.arrival && ctx.arrival.reason === "first-run") {
    const first = engine.querySelector("input:not([disabled])");
    if (first) first.focus({ preventScroll: true });
  }
}
