// Writes the page: web/page.html with the style, and one script made of emscripten's JavaScript,
// the wasm as base64 and web/page.js, inlined, and the policy that allows exactly these two by
// their SHA-256. Everything is read and written as bytes, so the page depends on its sources alone.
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
const script = [
  fs.readFileSync(toolScriptFile, "utf8").trim(),
  `const toolWasmBase64 = "${fs.readFileSync(wasmFile).toString("base64")}";`,
  source("page.js").trim(),
].join("\n");
// Inlined, a script or style must not hold the text that would end its element early.
for (const [name, text] of [["script", script], ["style", style]]) {
  if (new RegExp(`</${name}`, "i").test(text)) {
    throw new Error(`the ${name} holds "</${name}", which would end it in the page`);
  }
}

const policy = [
  "default-src 'none'",
  `script-src ${hash(script)} 'wasm-unsafe-eval'`,
  `style-src ${hash(style)}`,
  "img-src data:",
  "base-uri 'none'",
  "form-action 'none'",
].join("; ");
const fill = { POLICY: policy, STYLE: style, SCRIPT: script };
const page = source("page.html").replace(/@(POLICY|STYLE|SCRIPT)@/g, (_, name) => fill[name]);
const size = Buffer.byteLength(page, "utf8");
if (size > largestPage) {
  throw new Error(`the page is ${size} bytes, more than ${largestPage}`);
}
fs.writeFileSync(pageFile, page);
