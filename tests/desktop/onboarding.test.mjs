// The first run: engine choice, the model download and its events, the
// by-hand installation, the microphone check and the shortcut.
import { test, assert, fixture } from "./harness.mjs";
import { failure_text } from "../../desktop/lib/failures.js";

const SETTINGS = fixture("default_settings.json");
const MODEL = fixture("models.json")[0];
// A build with a real cloud host defaults to the cloud service; the
// fixture is the default build's record (on-device default).
const REAL_HOST_DEFAULTS = { ...SETTINGS, transcription_engine_mode: "groq_cloud" };
const REAL_MODEL = { ...MODEL, url: "https://models.example.com/parakeet-v3-int8.tar.gz" };

function first_run(page, { settings = SETTINGS, defaults = SETTINGS, model = REAL_MODEL } = {}) {
  page.reply("has_any_models_or_downloads", false);
  page.reply("get_app_settings", settings);
  page.reply("get_default_settings", defaults);
  page.reply("get_available_models", [model]);
  page.reply("get_available_microphones", [{ index: "default", name: "Default", is_default: true },
                                           { index: "1", name: "Monitor of Null Output", is_default: false }]);
  page.reply("get_selected_microphone", "default");
  page.reply("get_app_dir_path", "/home/ann/.local/share/com.brindlow.desktop");
}

const ACTIONS = [
  ["on-device engine", (p) => p.get_by_label("On this computer").check(),
   "change_transcription_engine_mode_setting", { mode: "local" }, { settings: { ...SETTINGS, transcription_engine_mode: "groq_cloud" }, defaults: REAL_HOST_DEFAULTS }],
  ["cloud engine", (p) => p.get_by_label("Cloud service").check(),
   "change_transcription_engine_mode_setting", { mode: "groq_cloud" }, { defaults: REAL_HOST_DEFAULTS }],
  ["microphone", (p) => p.get_by_label("Microphone", { exact: true }).selectOption("1"),
   "set_selected_microphone", { deviceName: "1" }],
  ["probe", (p) => p.get_by_role("button", { name: "Check access" }).click(), "probe_microphone_access", {}],
  ["level test", (p) => p.get_by_role("button", { name: "Test the level" }).click(), "start_microphone_level_test", {}],
  ["download", (p) => p.get_by_role("button", { name: "Download" }).click(), "download_model", { modelId: MODEL.id }],
  ["shortcut reset", (p) => p.get_by_role("button", { name: "Reset the shortcut for Dictate" }).click(),
   "reset_binding", { id: "transcribe" }],
  ["finish", (p) => p.get_by_role("button", { name: "Continue to the dictation settings" }).click(),
   "get_available_output_devices", {}],
];

for (const [what, act, command, args, setup = {}] of ACTIONS) {
  test(`onboarding: ${what} sends ${command}`, async (page) => {
    first_run(page, setup);
    page.reply(command, command === "probe_microphone_access" ? true : null);
    await page.open();
    await act(page);
    await page.wait_for_call(command, args);
  });
}

for (const [what, act, command, , setup = {}] of ACTIONS.filter(([, , c]) => c.startsWith("change_") || c.startsWith("set_"))) {
  test(`onboarding: a refused ${what} is shown with its message`, async (page) => {
    first_run(page, setup);
    page.refuse(command, "the store is read-only");
    await page.open();
    await act(page).catch(() => {});
    await page.expect_message(failure_text(command, `the store is read-only`));
  });
}

test("onboarding: a first run takes the focus to the engine choice, usable from the keyboard", async (page) => {
  first_run(page, { settings: { ...SETTINGS, transcription_engine_mode: "groq_cloud" }, defaults: REAL_HOST_DEFAULTS });
  page.reply("change_transcription_engine_mode_setting", null);
  await page.open();
  assert.equal(await page.get_by_label("On this computer").evaluate((i) => i === document.activeElement), true);
  await page.keyboard().press("Space");
  await page.wait_for_call("change_transcription_engine_mode_setting", { mode: "local" });
});

test("onboarding: a build with a placeholder cloud host says why the on-device engine is the default", async (page) => {
  first_run(page, { model: MODEL });
  await page.open();
  await page.get_by_text("the cloud service cannot work here").waitFor();
  assert.equal(await page.get_by_label("Cloud service").isDisabled(), true);
  assert.equal(await page.get_by_label("On this computer").isChecked(), true);
  // Its model server is a placeholder too: the by-hand installation is
  // shown before any download is tried.
  await page.get_by_text("install the model by hand as below").waitFor();
  await page.get_by_text("/home/ann/.local/share/com.brindlow.desktop/models/parakeet-tdt-0.6b-v3-int8").waitFor();
});

test("onboarding: the cloud service needs no model", async (page) => {
  first_run(page, { settings: { ...SETTINGS, transcription_engine_mode: "groq_cloud" }, defaults: REAL_HOST_DEFAULTS });
  await page.open();
  await page.get_by_text("The cloud service needs no model").waitFor();
  assert.equal(await page.get_by_role("button", { name: "Download" }).count(), 0);
});

// Events of a running download → what the section shows.
const EVENTS = [
  ["progress", "model-download-progress", { model_id: MODEL.id, downloaded: 239000000, total: 478000000, percentage: 50 },
   "Downloading… 239 of 478 MB"],
  ["progress of an unknown length", "model-download-progress", { model_id: MODEL.id, downloaded: 5000000, total: 0, percentage: 0 },
   "Downloading… 5.0 MB"],
  ["extraction", "model-extraction-started", MODEL.id, "Unpacking the model…"],
];

for (const [what, event, payload, shown] of EVENTS) {
  test(`onboarding: the download's ${what} is shown`, async (page) => {
    first_run(page);
    page.hold("download_model");
    await page.open();
    await page.get_by_role("button", { name: "Download" }).click();
    await page.wait_for_call("download_model");
    // The running download offers its cancel and nothing else.
    await page.get_by_role("button", { name: "Cancel the download" }).waitFor();
    await page.fire(event, payload);
    await page.get_by_text(shown).waitFor();
    // Another model's events are not this one's.
    await page.fire("model-download-progress", { model_id: "other", downloaded: 1, total: 2, percentage: 50 });
    await page.get_by_text(shown).waitFor();
  });
}

test("onboarding: a finished download says so only when the model is there", async (page) => {
  first_run(page);
  page.hold("download_model");
  await page.open();
  await page.get_by_role("button", { name: "Download" }).click();
  await page.wait_for_call("download_model");
  await page.fire("model-download-progress", { model_id: MODEL.id, downloaded: 478000000, total: 478000000, percentage: 100 });
  await page.reply("get_available_models", [{ ...REAL_MODEL, is_downloaded: true }]);
  await page.reply("get_app_settings", { ...SETTINGS, selected_model: MODEL.id });
  await page.release("download_model", null);
  await page.get_by_text("The model is installed.").waitFor();
});

test("onboarding: a cancelled download is not claimed as installed", async (page) => {
  first_run(page);
  page.hold("download_model");
  page.reply("cancel_download", null);
  await page.open();
  await page.get_by_role("button", { name: "Download" }).click();
  await page.get_by_role("button", { name: "Cancel the download" }).click();
  await page.wait_for_call("cancel_download", { modelId: MODEL.id });
  // The core answers a cancelled download like a finished one.
  await page.release("download_model", null);
  await page.get_by_text("The download was cancelled.").waitFor();
  await page.get_by_role("button", { name: "Download" }).waitFor();
});

// Failures of the download → the text shown, and the by-hand installation.
const FAILURES = [
  ["the transfer", null, "SHA-256 mismatch for parakeet-tdt-0.6b-v3-multilingual: expected 00, got ab",
   "The download failed: SHA-256 mismatch for parakeet-tdt-0.6b-v3-multilingual: expected 00, got ab"],
  ["the unpacking", { error: "archive contains an unsafe path '../x'", model_id: MODEL.id },
   "archive contains an unsafe path '../x'", "Unpacking the model failed: archive contains an unsafe path '../x'"],
];

for (const [what, extraction_failure, message, shown] of FAILURES) {
  test(`onboarding: a failure of ${what} is shown with the by-hand installation`, async (page) => {
    first_run(page);
    page.hold("download_model");
    page.reply("open_app_data_dir", null);
    await page.open();
    await page.get_by_role("button", { name: "Download" }).click();
    await page.wait_for_call("download_model");
    if (extraction_failure) await page.fire("model-extraction-failed", extraction_failure);
    await page.release_with_error("download_model", message);
    await page.get_by_text(shown).waitFor();
    await page.get_by_text("Installing the model by hand").waitFor();
    await page.get_by_text("/home/ann/.local/share/com.brindlow.desktop/models/parakeet-tdt-0.6b-v3-int8").waitFor();
    for (const file of ["encoder-model.int8.onnx", "decoder_joint-model.int8.onnx", "nemo128.onnx", "vocab.txt", "config.json"]) {
      await page.locator(".manual code", { hasText: file }).waitFor();
    }
    await page.get_by_text("parakeet-tdt-0.6b-v3-int8.partial").waitFor();
    await page.get_by_role("button", { name: "Open the data folder" }).click();
    await page.wait_for_call("open_app_data_dir");
    // The download can be tried again.
    assert.equal(await page.get_by_role("button", { name: "Download" }).isEnabled(), true);
  });
}

test("onboarding: an installed model is offered for use, and the section stays in the list", async (page) => {
  first_run(page, { model: { ...REAL_MODEL, is_downloaded: true } });
  page.reply("has_any_models_or_downloads", true);
  page.reply("set_active_model", null);
  await page.open();
  await page.locator("nav button", { hasText: "Get started" }).click();
  await page.get_by_text("Installed.").waitFor();
  await page.get_by_role("button", { name: "Use this model" }).click();
  await page.wait_for_call("set_active_model", { modelId: MODEL.id });
});

// The core takes the only installed model for a dictation by itself and
// announces it: the section shows it in use without a restart.
test("onboarding: a model the core chose by itself shows as in use", async (page) => {
  first_run(page, { model: { ...REAL_MODEL, is_downloaded: true } });
  page.reply("has_any_models_or_downloads", true);
  await page.open();
  await page.locator("nav button", { hasText: "Get started" }).click();
  await page.get_by_role("button", { name: "Use this model" }).waitFor();
  await page.reply("get_app_settings", { ...SETTINGS, selected_model: MODEL.id });
  await page.fire("settings-changed", { setting: "selected_model", value: MODEL.id });
  await page.get_by_text("Installed and in use").waitFor();
  assert.equal(await page.get_by_role("button", { name: "Use this model" }).count(), 0);
});

test("onboarding: the microphone meter follows mic-level and the probe's answer is shown", async (page) => {
  first_run(page);
  page.reply("start_microphone_level_test", null);
  page.reply("stop_microphone_level_test", null);
  page.reply("probe_microphone_access", true);
  await page.open();
  await page.get_by_role("button", { name: "Check access" }).click();
  await page.get_by_text("The microphone opens").waitFor();
  await page.get_by_role("button", { name: "Test the level" }).click();
  await page.get_by_role("button", { name: "Stop the test" }).waitFor();
  await page.fire("mic-level", [0.2, 0.9]);
  assert.equal(await page.locator("meter").evaluate((m) => m.value), 0.9);
  page.refuse("start_microphone_level_test", "Cannot test microphone while recording is active");
  await page.get_by_role("button", { name: "Stop the test" }).click();
  await page.wait_for_call("stop_microphone_level_test");
  await page.get_by_role("button", { name: "Test the level" }).click();
  await page.expect_message(failure_text("start_microphone_level_test", "Cannot test microphone while recording is active"));
  await page.get_by_role("button", { name: "Test the level" }).waitFor();
});

test("onboarding: the section reads in French", async (page) => {
  first_run(page, { settings: { ...SETTINGS, app_language: "fr" }, model: MODEL });
  await page.open();
  await page.get_by_label("Sur cet ordinateur").waitFor();
  await page.get_by_text("le service en ligne ne peut pas fonctionner ici").waitFor();
  await page.get_by_text("Installer le modèle à la main").waitFor();
});

test("onboarding: a download running when the section opens shows its progress and its end", async (page) => {
  first_run(page, { model: { ...REAL_MODEL, is_downloading: true, partial_size: 12000000 } });
  await page.open();
  await page.get_by_text("Downloading… 12.0 MB").waitFor();
  await page.fire("model-download-progress", { model_id: MODEL.id, downloaded: 239000000, total: 478000000, percentage: 50 });
  await page.get_by_text("Downloading… 239 of 478 MB").waitFor();
  await page.reply("get_available_models", [{ ...REAL_MODEL, is_downloaded: true }]);
  await page.fire("model-download-complete", MODEL.id);
  await page.get_by_text("Installed.").waitFor();
});

// A folder completed by hand while the section is open: the core's watch
// says so and the list follows, without a restart.
test("onboarding: a model the core sees completed on disk shows as installed at once", async (page) => {
  first_run(page, { model: MODEL });
  await page.open();
  await page.get_by_text("Not installed.").waitFor();
  // Where the files come from and under which licence, beside the steps.
  const source = page.locator(".manual p.source");
  await source.getByText("CC-BY-4.0").waitFor();
  assert.equal(await source.getByRole("link").getAttribute("href"), "https://huggingface.co/istupakov/parakeet-tdt-0.6b-v3-onnx");
  await page.reply("get_available_models", [{ ...MODEL, is_downloaded: true }]);
  await page.fire("models-changed", null);
  await page.get_by_text(/^Installed/).waitFor();
  assert.equal(await page.get_by_text("Not installed.").count(), 0);
});

test("onboarding: a Wayland session is told how to bind the desktop's shortcut and where the text goes", async (page) => {
  first_run(page, { model: MODEL });
  page.reply("is_wayland_session", true);
  // A build run from its folder is on no PATH: the command names it whole.
  page.reply("get_toggle_transcription_command", "/home/ann/brindlow/build/brindlow --toggle-transcription");
  await page.open();
  const note = page.get_by_role("note");
  await note.getByText("This desktop runs a Wayland session").waitFor();
  assert.equal(await note.locator("code").textContent(), "/home/ann/brindlow/build/brindlow --toggle-transcription");
  await note.getByText("its text is left on the clipboard").waitFor();
});

for (const [what, arrange] of [["an X11 session", (page) => page.reply("is_wayland_session", false)],
                               ["a core that cannot say", (page) => page.refuse("is_wayland_session", "unknown command")]]) {
  test(`onboarding: ${what} shows no Wayland note`, async (page) => {
    first_run(page, { model: MODEL });
    arrange(page);
    await page.open();
    await page.get_by_text("Four steps and you can dictate").waitFor();
    assert.equal(await page.get_by_text("Wayland session").count(), 0);
  });
}
