let clicked = false;
document.getElementById("link").addEventListener("click", (event) => {
  if (clicked) {
    event.preventDefault();
    return;
  }
  clicked = true;
  document.title = "link clicked";
});
