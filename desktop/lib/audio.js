// The microphone controls the onboarding and the dictation section share:
// the device chooser, the access probe and the level test with its meter.
import { h, select, button, fresh_id } from "./dom.js";
import { translator } from "./i18n.js";

const TEXTS = {
  en: {
    microphone: "Microphone",
    default_device: "Default (follows the system)",
    probe: "Check access",
    probe_ok: "The microphone opens: dictation can record.",
    probe_failed: "The microphone could not be opened. Check that one is plugged in and not held by another program.",
    level_start: "Test the level",
    level_stop: "Stop the test",
    level: "Input level",
    level_hint: "Speak: the bar should move.",
    no_devices: "No microphone was found.",
  },
  fr: {
    microphone: "Microphone",
    default_device: "Par défaut (suit le système)",
    probe: "Vérifier l’accès",
    probe_ok: "Le micro s’ouvre : la dictée peut enregistrer.",
    probe_failed: "Le micro n’a pas pu être ouvert. Vérifiez qu’il est branché et qu’aucun autre programme ne le tient.",
    level_start: "Tester le niveau",
    level_stop: "Arrêter le test",
    level: "Niveau d’entrée",
    level_hint: "Parlez : la barre doit bouger.",
    no_devices: "Aucun micro n’a été trouvé.",
  },
};

// [[value, text]] for a device list answer ("Default" first, as the core
// lists it), with the default entry in the page's words.
export function device_options(devices, default_text) {
  return devices.map((device) => [device.index, device.index === "default" ? default_text : device.name]);
}

// Resolves with the chooser's row, or with a paragraph saying why there is
// none (the list failed: ctx.invoke showed the message).
export async function microphone_chooser(ctx, on_changed = () => {}) {
  const t = translator(TEXTS, ctx.lang);
  let devices;
  let chosen;
  try {
    [devices, chosen] = await Promise.all([ctx.invoke("get_available_microphones"),
                                           ctx.invoke("get_selected_microphone")]);
  } catch (error) {
    return h("p", { class: "error" }, error.message);
  }
  if (!devices.length) return h("p", { class: "muted" }, t("no_devices"));
  const options = device_options(devices, t("default_device"));
  // A stored device that is unplugged now still shows as what is stored.
  if (!options.some(([value]) => value === chosen)) options.push([chosen, chosen]);
  return select(t("microphone"), chosen, options, async (value) => {
    await ctx.change_setting("set_selected_microphone", { deviceName: value });
    on_changed(value);
  });
}

// The probe button with its answer, and the level test with a meter fed by
// "mic-level". The test stops when the section goes (the returned stop).
export function microphone_check(ctx) {
  const t = translator(TEXTS, ctx.lang);
  const answer = h("p", { class: "probe-answer", role: "status" });
  const probe = button(t("probe"), async () => {
    answer.textContent = "";
    answer.className = "probe-answer";
    const opens = await ctx.invoke("probe_microphone_access");
    answer.textContent = opens ? t("probe_ok") : t("probe_failed");
    answer.classList.add(opens ? "ok" : "error");
  });

  const meter_id = fresh_id("meter");
  const meter = h("meter", { id: meter_id, min: 0, max: 1, value: 0, low: 0.02, high: 0.8, optimum: 0.3 });
  let testing = false;
  let stop_listening = null;
  const toggle = h("button", { type: "button", "aria-pressed": "false" }, t("level_start"));
  const set_testing = (on) => {
    testing = on;
    toggle.textContent = on ? t("level_stop") : t("level_start");
    toggle.setAttribute("aria-pressed", on ? "true" : "false");
    if (!on) meter.value = 0;
  };
  const stop = async () => {
    if (!testing) return;
    if (stop_listening) stop_listening();
    stop_listening = null;
    set_testing(false);
    await ctx.invoke("stop_microphone_level_test").catch(() => {});
  };
  toggle.addEventListener("click", async () => {
    toggle.disabled = true;
    try {
      if (testing) {
        await stop();
      } else {
        // Listening first: the first vectors may come before the answer.
        stop_listening = ctx.listen("mic-level", (levels) => {
          const values = Array.isArray(levels) ? levels.filter((v) => typeof v === "number" && isFinite(v)) : [];
          meter.value = values.length ? Math.max(0, Math.min(1, Math.max(...values))) : 0;
        });
        try {
          await ctx.invoke("start_microphone_level_test");
          set_testing(true);
        } catch {
          stop_listening();
          stop_listening = null;
        }
      }
    } finally {
      toggle.disabled = false;
    }
  });
  const element = h("div", { class: "microphone-check" },
                    h("div", { class: "actions" }, probe, toggle),
                    answer,
                    h("div", { class: "row" }, h("label", { for: meter_id }, t("level")), meter,
                      h("p", { class: "hint" }, t("level_hint"))));
  return { element, stop };
}
