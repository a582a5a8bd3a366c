// Hands every recorded key back to the core, which checks what reached
// which window.
window.brindlow.listen("native-keyboard-event", (event) => {
  document.getElementById("out").textContent = JSON.stringify(event.payload);
  window.brindlow.emit("seen-key", event.payload);
});
document.title = "keys ready";
