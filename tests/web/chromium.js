// How the page's tests and its benchmark start Debian's Chromium: headless, with a fresh profile
// that puppeteer makes, and without the background traffic of a new profile (updates, sync,
// component downloads), which no test here wants.
"use strict";

function launchChromium(puppeteer, program) {
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync"];
  // Chromium cannot start its sandbox as root; anyone else keeps it.
  if (process.getuid() === 0) {
    args.push("--no-sandbox");
  }
  // puppeteer adds only the debugging pipe or port and the profile folder to these.
  return puppeteer.launch({ browser: "chrome", executablePath: program, ignoreDefaultArgs: true,
    args });
}

module.exports = { launchChromium };
