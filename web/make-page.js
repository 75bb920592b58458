// Writes the page: web/page.html with the style and two scripts, inlined, and the policy that
// allows exactly these three by their SHA-256. The first script is web/page.js, which makes the
// page ready; the second, emscripten's JavaScript and the wasm as base64, which the page needs
// only for a run, comes after it, so that the browser compiles it once the pickers work.
// Everything is read and written as bytes, so the page depends on its sources alone.
//
//   node web/make-page.js TOOL.js TOOL.wasm PAGE.html
"use strict";
const crypto = require("node:crypto");
const fs = require("node:fs");
const path = require("node:path");

const largestPage = 256 * 1024;

const [toolScriptFile, wasmFile, pageFile] = process.argv.slice(2);
if (pageFile === undefined) {
  console.error("usage: node web/make-page.js TOOL.js TOOL.wasm PAGE.html");
  process.exit(2);
}
const source = (name) => fs.readFileSync(path.join(__dirname, name), "utf8");
const hash = (text) =>
  `'sha256-${crypto.createHash("sha256").update(text, "utf8").digest("base64")}'`;

const style = source("page.css");
const pageScript = source("page.js").trim();
const toolScript = [
  fs.readFileSync(toolScriptFile, "utf8").trim(),
  `const toolWasmBase64 = "${fs.readFileSync(wasmFile).toString("base64")}";`,
].join("\n");
// Inlined, a script or style must not hold the text that would end its element early.
for (const [name, text] of [["script", pageScript], ["script", toolScript], ["style", style]]) {
  if (new RegExp(`</${name}`, "i").test(text)) {
    throw new Error(`the ${name} holds "</${name}", which would end it in the page`);
  }
}

const policy = [
  "default-src 'none'",
  `script-src ${hash(pageScript)} ${hash(toolScript)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  "img-src data:",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");
const fill = { POLICY: policy, STYLE: style, PAGE_SCRIPT: pageScript, TOOL_SCRIPT: toolScript };
const page = source("page.html")
  .replace(/@(POLICY|STYLE|PAGE_SCRIPT|TOOL_SCRIPT)@/g, (_, name) => fill[name]);
const size = Buffer.byteLength(page, "utf8");
if (size > largestPage) {
  throw new Error(`the page is ${size} bytes, more than ${largestPage}`);
}
fs.writeFileSync(pageFile, page);
