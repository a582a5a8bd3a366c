// The AI outputs section: the rewrite switch, the service with its key and
// model, the prompts, the actions and the two local servers.
import { test, assert, fixture } from "./harness.mjs";
import { failure_text } from "../../desktop/lib/failures.js";

const SETTINGS = fixture("default_settings.json");
const LLAMA = fixture("llama_server_status.json");
const OLLAMA = fixture("ollama_status.json");
const PROVIDER = "brindlow-cloud";
const SAVED = { id: `${PROVIDER}:qwen-2.5-32b`, provider_id: PROVIDER, model_id: "qwen-2.5-32b", label: "Qwen 32B" };
const WITH_KEY = { ...SETTINGS, post_process_api_keys: { [PROVIDER]: "__configured__" }, saved_processing_models: [SAVED] };

async function open_ai(page, { settings = SETTINGS } = {}) {
  page.reply("get_app_settings", settings);
  page.reply("check_llama_server_status", LLAMA);
  page.reply("check_ollama_status", OLLAMA);
  await page.open();
  await page.fire("navigate-to-section", "ai");
  await page.locator("nav [aria-current=page][data-section=ai]").waitFor();
  await page.locator("#section .group").first().waitFor();
}

const prompt_row = (page, id) => page.locator(`li[data-prompt="${id}"]`);
const action_row = (page, key) => page.locator(`li[data-action="${key}"]`);
const PROMPT = "default_improve_transcriptions";

// What each user action sends; `done` is said only after the answer.
const ACTIONS = [
  { what: "switch the rewriting on", command: "change_post_process_enabled_setting", args: { enabled: true },
    act: (page) => page.get_by_label("Rewrite dictations with a language model").click() },
  { what: "store a key", command: "change_post_process_api_key_setting", args: { providerId: PROVIDER, apiKey: "sk-new-123" },
    done: "The key was stored.",
    act: async (page) => {
      await page.get_by_label("New API key for Brindlow Cloud ⚡").fill("sk-new-123");
      await page.get_by_role("button", { name: "Store the key" }).click();
    } },
  { what: "remove the stored key", command: "change_post_process_api_key_setting", args: { providerId: PROVIDER, apiKey: "" },
    done: "The key was removed.",
    act: async (page) => {
      await page.get_by_role("button", { name: "Remove the stored key" }).click();
      await page.get_by_role("button", { name: "Remove", exact: true }).click();
    } },
  { what: "type a model", command: "change_post_process_model_setting", args: { providerId: PROVIDER, model: "llama-3.1-405b" },
    act: async (page) => {
      await page.get_by_label("Model", { exact: true }).fill("llama-3.1-405b");
      await page.get_by_label("Model", { exact: true }).press("Tab");
    } },
  { what: "list the models", command: "fetch_post_process_models", args: { providerId: PROVIDER },
    answer: ["llama-3.3-70b-versatile", "qwen-2.5-32b"],
    act: (page) => page.get_by_role("button", { name: "List the models" }).click(),
    shown: (page) => page.get_by_text("2 models offered.").waitFor() },
  { what: "choose a listed model", command: "change_post_process_model_setting", args: { providerId: PROVIDER, model: "qwen-2.5-32b" },
    act: (page) => page.get_by_label("Models offered").selectOption("qwen-2.5-32b") },
  { what: "save the model in use", command: "add_saved_processing_model",
    args: { providerId: PROVIDER, modelId: "llama-3.3-70b-versatile", label: "llama-3.3-70b-versatile" },
    answer: { id: `${PROVIDER}:llama-3.3-70b-versatile`, provider_id: PROVIDER, model_id: "llama-3.3-70b-versatile",
              label: "llama-3.3-70b-versatile" },
    done: "The model was saved.", act: (page) => page.get_by_role("button", { name: "Save this model" }).click() },
  { what: "use a saved model", command: "change_post_process_model_setting", args: { providerId: PROVIDER, model: "qwen-2.5-32b" },
    act: (page) => page.get_by_role("button", { name: "Use Qwen 32B" }).click() },
  { what: "forget a saved model", command: "delete_saved_processing_model", args: { id: SAVED.id },
    act: async (page) => {
      await page.get_by_role("button", { name: "Delete Qwen 32B" }).click();
      await page.locator(`li[data-saved="${SAVED.id}"]`).getByRole("button", { name: "Delete", exact: true }).click();
    } },
  { what: "use a prompt", command: "set_post_process_selected_prompt", args: { id: PROMPT },
    act: (page) => prompt_row(page, PROMPT).getByRole("button", { name: /^Use / }).click() },
  { what: "edit a prompt", command: "update_post_process_prompt",
    args: { id: PROMPT, name: "Tidy", prompt: "Tidy this: ${output}" }, done: "Saved.",
    act: async (page) => {
      await prompt_row(page, PROMPT).getByRole("button", { name: /^Edit / }).click();
      await prompt_row(page, PROMPT).getByLabel("Name").fill("Tidy");
      await prompt_row(page, PROMPT).getByLabel("Prompt").fill("Tidy this: ${output}");
      await prompt_row(page, PROMPT).getByRole("button", { name: "Save" }).click();
    } },
  { what: "delete a prompt", command: "delete_post_process_prompt", args: { id: PROMPT },
    act: async (page) => {
      await prompt_row(page, PROMPT).getByRole("button", { name: /^Delete / }).click();
      await prompt_row(page, PROMPT).getByRole("button", { name: "Delete", exact: true }).click();
    } },
  { what: "add a prompt", command: "add_post_process_prompt", args: { name: "Formal", prompt: "Make it formal: ${output}" },
    answer: { id: "prompt_1765843200000", name: "Formal", prompt: "Make it formal: ${output}" }, done: "The prompt was added.",
    act: async (page) => {
      await page.get_by_role("button", { name: "Add a prompt" }).click();
      await page.locator("section", { hasText: "Prompts" }).getByLabel("Name").fill("Formal");
      await page.locator("section", { hasText: "Prompts" }).getByLabel("Prompt", { exact: true }).fill("Make it formal: ${output}");
      await page.get_by_role("button", { name: "Add", exact: true }).click();
    } },
  { what: "edit an action, keeping the service's model", command: "update_post_process_action",
    args: { key: 1, name: "Fix", prompt: "Fix: ${output}", model: null, providerId: null }, done: "Saved.",
    act: async (page) => {
      await action_row(page, 1).getByRole("button", { name: /^Edit / }).click();
      await action_row(page, 1).getByLabel("Name").fill("Fix");
      await action_row(page, 1).getByLabel("Prompt").fill("Fix: ${output}");
      await action_row(page, 1).getByRole("button", { name: "Save" }).click();
    } },
  { what: "give an action its own model and service", command: "update_post_process_action",
    args: { key: 2, name: "Post-call Recap", prompt: SETTINGS.post_process_actions[1].prompt, model: "qwen-2.5-32b", providerId: PROVIDER },
    act: async (page) => {
      await action_row(page, 2).getByRole("button", { name: /^Edit / }).click();
      await action_row(page, 2).getByLabel("Model (empty: the service’s model)").fill("qwen-2.5-32b");
      await action_row(page, 2).getByLabel("Service of the action").selectOption(PROVIDER);
      await action_row(page, 2).getByRole("button", { name: "Save" }).click();
    } },
  { what: "delete an action", command: "delete_post_process_action", args: { key: 3 },
    act: async (page) => {
      await action_row(page, 3).getByRole("button", { name: /^Delete / }).click();
      await action_row(page, 3).getByRole("button", { name: "Delete", exact: true }).click();
    } },
  { what: "add an action on the first free key", command: "add_post_process_action",
    args: { key: 6, name: "Bullets", prompt: "Bullets: ${output}", model: null, providerId: null },
    answer: { key: 6, name: "Bullets", description: null, prompt: "Bullets: ${output}", model: null, provider_id: null },
    done: "The action was added.",
    act: async (page) => {
      await page.get_by_role("button", { name: "Add an action" }).click();
      const form = page.locator("section", { hasText: "Actions" });
      assert.equal(await form.getByLabel("Key").inputValue(), "6");
      await form.getByLabel("Name").last().fill("Bullets");
      await form.getByLabel("Prompt").last().fill("Bullets: ${output}");
      await page.get_by_role("button", { name: "Add", exact: true }).click();
    } },
  { what: "set up the local engine", command: "setup_llama_server", args: {}, done: "The local engine is ready.",
    act: (page) => page.get_by_role("button", { name: "Set up and start" }).click() },
  { what: "stop the local engine", command: "stop_llama_server", args: {}, done: "The local engine was stopped.",
    act: (page) => page.get_by_role("button", { name: "Stop" }).click() },
  { what: "start Ollama", command: "start_ollama_serve", args: {}, done: "Ollama was started.",
    act: (page) => page.get_by_role("button", { name: "Start Ollama" }).click() },
  { what: "load an Ollama model", command: "warmup_ollama_model", args: { model: "qwen3:0.6b" }, done: "qwen3:0.6b is loaded.",
    act: (page) => page.get_by_role("button", { name: "Load qwen3:0.6b into memory" }).click() },
  { what: "download an Ollama model", command: "pull_ollama_model", args: { model: "gemma3:1b" },
    act: async (page) => {
      await page.get_by_label("Model to download").fill("gemma3:1b");
      await page.get_by_role("button", { name: "Download", exact: true }).click();
    } },
];

test("each action sends its command with its arguments", async (page) => {
  await open_ai(page, { settings: WITH_KEY });
  for (const row of ACTIONS) {
    page.reply(row.command, row.answer ?? null);
    await page.forget_calls();
    await row.act(page);
    await page.wait_for_call(row.command, row.args).catch((error) => { throw new Error(`${row.what}: ${error.message}`); });
    if (row.done) await page.expect_message(row.done);
    if (row.shown) await row.shown(page);
  }
  assert.deepEqual(await page.unanswered(), []);
});

test("each action's failure is shown with its message and claims nothing", async (page) => {
  await open_ai(page, { settings: WITH_KEY });
  // The list of models the choice row needs comes first.
  page.reply("fetch_post_process_models", ["llama-3.3-70b-versatile", "qwen-2.5-32b"]);
  await page.get_by_role("button", { name: "List the models" }).click();
  await page.get_by_label("Models offered").waitFor();
  for (const row of ACTIONS) {
    page.refuse(row.command, `${row.what} went wrong`);
    await row.act(page);
    await page.expect_message(failure_text(row.command, `${row.what} went wrong`));
    if (row.done) assert.equal((await page.messages()).filter((m) => m.includes(row.done)).length, 0, row.what);
    // Forms stay open with what the user typed; close them for the next row.
    await page.keyboard().press("Escape");
  }
  await page.get_by_text("The models could not be listed: list the models went wrong").waitFor();
  assert.equal(await page.get_by_label("Rewrite dictations with a language model").isChecked(), false);
});

test("the key is sent only to its setter and never shown", async (page) => {
  await open_ai(page, { settings: WITH_KEY });
  await page.get_by_text("A key is stored for Brindlow Cloud ⚡.").waitFor();
  const input = page.get_by_label("New API key for Brindlow Cloud ⚡");
  assert.equal(await input.getAttribute("type"), "password");
  assert.equal(await input.inputValue(), "");
  assert.equal((await page.page.content()).includes("__configured__"), false);
  page.reply("change_post_process_api_key_setting", null);
  await input.fill("sk-secret-987");
  // Enter stores it, from the keyboard.
  await input.press("Enter");
  await page.wait_for_call("change_post_process_api_key_setting", { providerId: PROVIDER, apiKey: "sk-secret-987" });
  await page.expect_message("The key was stored.");
  assert.equal(await page.get_by_label("New API key for Brindlow Cloud ⚡").inputValue(), "");
  const sent_elsewhere = (await page.calls()).filter((c) => c.name !== "change_post_process_api_key_setting" &&
                                                        JSON.stringify(c.args).includes("sk-secret-987"));
  assert.deepEqual(sent_elsewhere, []);
  assert.equal((await page.page.content()).includes("sk-secret-987"), false);
});

test("without a stored key the page says so and offers no removal", async (page) => {
  await open_ai(page);
  await page.get_by_text("No key is stored for Brindlow Cloud ⚡.").waitFor();
  assert.equal(await page.get_by_role("button", { name: "Remove the stored key" }).count(), 0);
});

test("the settings shape the section: the switch, the model, the prompt in use, the actions and their free keys", async (page) => {
  const settings = {
    ...SETTINGS, post_process_enabled: true, post_process_selected_prompt_id: PROMPT,
    post_process_actions: [1, 2, 3, 4, 5, 6, 7, 8, 9].map((key) => ({ ...SETTINGS.post_process_actions[0], key, name: `Action ${key}` })),
  };
  await open_ai(page, { settings });
  assert.equal(await page.get_by_label("Rewrite dictations with a language model").isChecked(), true);
  assert.equal(await page.get_by_label("Model", { exact: true }).inputValue(), "llama-3.3-70b-versatile");
  assert.equal(await prompt_row(page, PROMPT).getByRole("button", { name: /^Use / }).getAttribute("aria-pressed"), "true");
  await prompt_row(page, PROMPT).getByText("in use").waitFor();
  assert.equal(await page.locator("li[data-action]").count(), 9);
  await page.get_by_text("Every key from 1 to 9 has an action.").waitFor();
});

test("the local servers' status is shown as answered, and each failure in place", async (page) => {
  await open_ai(page);
  await page.get_by_text("Engine program: installed").waitFor();
  await page.get_by_text("Engine model: not installed").waitFor();
  await page.get_by_text("Server: stopped").waitFor();
  await page.get_by_text("Ollama answers.").waitFor();
  await page.locator("li[data-model='llama3.2:1b']", { hasText: "1.2 GB" }).waitFor();

  page.reply("check_llama_server_status", { ...LLAMA, model_ready: true, server_running: true });
  page.reply("check_ollama_status", { available: false, models: [] });
  await page.get_by_role("button", { name: "Check again", exact: true }).click();
  await page.get_by_text("Server: running on port 8788").waitFor();
  await page.get_by_role("button", { name: "Check again (Ollama)" }).click();
  await page.get_by_text("Ollama does not answer.").waitFor();

  page.refuse("check_llama_server_status", "Failed to build HTTP client: no TLS");
  page.refuse("check_ollama_status", "Failed to build HTTP client: no TLS");
  await page.get_by_role("button", { name: "Check again", exact: true }).click();
  await page.get_by_role("button", { name: "Check again (Ollama)" }).click();
  await page.expect_message(failure_text("check_llama_server_status", "Failed to build HTTP client: no TLS"));
  await page.expect_message(failure_text("check_ollama_status", "Failed to build HTTP client: no TLS"));
  assert.equal(await page.get_by_text("The status could not be read: Failed to build HTTP client: no TLS").count(), 2);
});

// What each event shows: the page's own words for the engine's steps (its
// labels come in one language), Ollama's own progress lines.
const EVENTS = [
  { event: "llm-setup-progress", payload: { step: "binary", pct: 0, label: "Téléchargement du moteur LLM…" },
    text: "Downloading the engine… 0 %", bar: ["progress:not([hidden])", 0] },
  { event: "llm-setup-progress", payload: { step: "binary", pct: 12, label: "Moteur 3 MB / 30 MB" },
    text: "Downloading the engine… 12 %", bar: ["progress:not([hidden])", 12] },
  { event: "llm-setup-progress", payload: { step: "model", pct: 40, label: "Modèle 180 MB / 450 MB" },
    text: "Downloading the model… 40 %", bar: ["progress:not([hidden])", 40] },
  { event: "llm-setup-progress", payload: { step: "starting", pct: 99, label: "Démarrage du moteur…" }, text: "Starting the engine…" },
  { event: "llm-setup-progress", payload: { step: "done", pct: 100, label: "Moteur LLM prêt ✓" }, text: "The engine is ready." },
  { event: "ollama-pull-progress", payload: { label: "pulling 74701a8c35f6:  45% ▕████  ▏ 600 MB/1.3 GB", pct: 45 },
    text: "pulling 74701a8c35f6:  45%", bar: ["progress:not([hidden])", 45] },
  { event: "ollama-pull-done", payload: "gemma3:1b", text: "gemma3:1b is downloaded.", rechecks: "check_ollama_status" },
  { event: "ollama-pull-error", payload: "ollama pull gemma3:1b failed (exit Some(1))",
    text: "The download failed: ollama pull gemma3:1b failed (exit Some(1))" },
];

test("each event shows what it says", async (page) => {
  await open_ai(page);
  await page.get_by_text("Ollama answers.").waitFor();
  for (const row of EVENTS) {
    await page.forget_calls();
    await page.fire(row.event, row.payload);
    await page.get_by_text(row.text).waitFor().catch(() => { throw new Error(`${row.event} ${JSON.stringify(row.payload)} showed no "${row.text}"`); });
    if (row.bar) {
      const values = await page.locator(row.bar[0]).evaluateAll((bars) => bars.map((b) => b.value));
      assert.ok(values.includes(row.bar[1]), `${row.event}: bars ${values}`);
    }
    if (row.rechecks) await page.wait_for_call(row.rechecks);
  }
});

test("the set-up shows it runs, follows its progress and says ready only when answered", async (page) => {
  await open_ai(page);
  page.hold("setup_llama_server");
  const go = page.get_by_role("button", { name: "Set up and start" });
  await go.click();
  assert.equal(await go.isDisabled(), true);
  await page.fire("llm-setup-progress", { step: "model", pct: 63, label: "Modèle 283 MB / 450 MB" });
  await page.get_by_text("Downloading the model… 63 %").waitFor();
  assert.equal((await page.messages()).length, 0);
  page.reply("check_llama_server_status", { binary_ready: true, model_ready: true, server_running: true, port: 8788 });
  await page.release("setup_llama_server", null);
  await page.expect_message("The local engine is ready.");
  await page.get_by_text("Server: running on port 8788").waitFor();
  assert.equal(await go.isDisabled(), false);

  page.hold("setup_llama_server");
  await go.click();
  await page.release_with_error("setup_llama_server", "llama-server was stopped before it became healthy");
  await page.expect_message(failure_text("setup_llama_server", "llama-server was stopped before it became healthy"));
  assert.equal((await page.messages()).filter((m) => m.includes("The local engine is ready.")).length <= 1, true);
});

test("from the keyboard: Escape closes an edit unsent, and a delete is confirmed by Enter", async (page) => {
  await open_ai(page);
  const keys = page.keyboard();
  await prompt_row(page, PROMPT).getByRole("button", { name: /^Edit / }).focus();
  await keys.press("Enter");
  assert.equal(await page.page.evaluate(() => document.activeElement.tagName), "INPUT");
  await keys.type(" changed");
  await keys.press("Escape");
  assert.equal(await prompt_row(page, PROMPT).getByLabel("Name").count(), 0);

  // A switch changed from the keyboard keeps the focus once the section is drawn anew.
  page.reply("change_post_process_enabled_setting", null);
  await page.get_by_label("Rewrite dictations with a language model").focus();
  await keys.press("Space");
  await page.wait_for_call("change_post_process_enabled_setting", { enabled: true });
  await page.page.waitForFunction(() => window.__calls.filter((c) => c.name === "get_app_settings").length >= 2);
  await page.page.waitForFunction(() => document.activeElement && document.activeElement.dataset.key === "enabled");

  page.reply("delete_post_process_action", null);
  await action_row(page, 4).getByRole("button", { name: /^Delete / }).focus();
  await keys.press("Enter");
  await keys.press("Shift+Tab");
  await keys.press("Enter");
  await page.wait_for_call("delete_post_process_action", { key: 4 });
  assert.equal((await page.calls("update_post_process_prompt")).length, 0);
});

test("the section reads in French", async (page) => {
  await open_ai(page, { settings: { ...SETTINGS, app_language: "fr" } });
  await page.locator("h2", { hasText: "Sorties IA" }).waitFor();
  await page.get_by_text("Aucune clé n’est enregistrée pour Brindlow Cloud ⚡.").waitFor();
  await page.get_by_text("Programme du moteur : installé").waitFor();
  await page.fire("llm-setup-progress", { step: "binary", pct: 5, label: "Moteur 1 MB / 30 MB" });
  await page.get_by_text("Téléchargement du moteur… 5 %").waitFor();
});

// The core leaves the start of a pull unworded and refuses an empty name;
// the page says both in its own words and never sends an empty name.
test("an Ollama pull: an empty name stays on the page, the start reads in the page's language", async (page) => {
  await open_ai(page);
  await page.get_by_text("Ollama answers.").waitFor();
  page.hold("pull_ollama_model");
  const download = page.get_by_role("button", { name: "Download", exact: true });
  await page.get_by_label("Model to download").fill("   ");
  await download.click();
  await page.get_by_text("Enter the name of a model to download (for example qwen3:0.6b).").waitFor();
  assert.equal((await page.calls("pull_ollama_model")).length, 0);

  await page.get_by_label("Model to download").fill(" gemma3:1b ");
  await download.click();
  await page.wait_for_call("pull_ollama_model", { model: "gemma3:1b" });
  await page.fire("ollama-pull-progress", { label: "", pct: 0 });
  await page.get_by_text("Starting the download of gemma3:1b…").waitFor();
  assert.equal(await page.get_by_text("Démarrage").count(), 0);
  await page.release("pull_ollama_model", null);
});
