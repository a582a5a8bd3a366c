// The recording pill: its state text, its level bars and a failure shown
// for as long as the pill is still on the screen.
const pill = document.getElementById("pill");
const levels = document.getElementById("levels");
const bridge = window.brindlow;
const state = document.getElementById("state");
// A dictation that fails says why here, for as long as the pill is still
// on the screen: the core reports the failure and then hides the pill.
let failure_timer = null;
let refused_timer = null;
const show_failure = (text) => {
  if (!text || !pill.classList.contains("shown")) return;
  state.textContent = text;
  state.title = text;
  pill.classList.add("failed");
  clearTimeout(failure_timer);
  failure_timer = setTimeout(() => {
    failure_timer = null;
    pill.classList.remove("failed", "shown");
  }, 2500);
};
bridge.listen("show-overlay", (event) => {
  clearTimeout(failure_timer);
  failure_timer = null;
  clearTimeout(refused_timer);
  refused_timer = null;
  pill.classList.remove("failed");
  state.removeAttribute("title");
  state.textContent = String(event.payload);
  pill.classList.add("shown");
});
bridge.listen("hide-overlay", () => {
  if (!failure_timer) pill.classList.remove("shown");
});
// A press that changed nothing says so, then the pill reads as before.
bridge.listen("press-refused", (event) => {
  if (failure_timer || typeof event.payload !== "string") return;
  const before = refused_timer ? pill.dataset.before : state.textContent;
  const was_shown = refused_timer ? pill.dataset.wasShown === "1" : pill.classList.contains("shown");
  pill.dataset.before = before;
  pill.dataset.wasShown = was_shown ? "1" : "0";
  state.textContent = event.payload;
  state.title = event.payload;
  pill.classList.add("failed", "shown");
  clearTimeout(refused_timer);
  refused_timer = setTimeout(() => {
    refused_timer = null;
    if (failure_timer) return;
    pill.classList.remove("failed");
    state.removeAttribute("title");
    state.textContent = pill.dataset.before;
    if (!was_shown) pill.classList.remove("shown");
  }, 2000);
});
bridge.listen("runtime-error", (event) => show_failure(event.payload && (event.payload.message || event.payload.code)));
bridge.listen("transcription-warmup-blocked", (event) => show_failure(typeof event.payload === "string" ? event.payload : ""));
bridge.listen("recording-paused", (event) => pill.classList.toggle("paused", event.payload === true));
// Fifty vectors a second while recording: the bars are made once and
// only their heights change, so a vector costs no layout of new nodes.
bridge.listen("mic-level", (event) => {
  const values = Array.isArray(event.payload) ? event.payload : [];
  while (levels.children.length > values.length) levels.lastElementChild.remove();
  while (levels.children.length < values.length) levels.append(document.createElement("span"));
  values.forEach((value, i) => {
    const level = typeof value === "number" && isFinite(value) ? Math.max(0, Math.min(1, value)) : 0;
    const height = Math.round(2 + level * 18) + "px";
    const bar = levels.children[i];
    if (bar.style.height !== height) bar.style.height = height;
  });
});
