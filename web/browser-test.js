// The page's tests in a real browser, Debian's Chromium or Firefox ESR, headless, driven by
// puppeteer-core: the dumps are chosen through the page's pickers or dropped on it, the image is
// saved through its link and compared with the interleaving that this file does itself.
//
//   node web/browser-test.js chromium|firefox BROWSER_PROGRAM PAGE.html
//
// Chromium opens the page from its file, where it reports every request the page makes. Firefox
// reports neither requests nor policy violations of a file:// page over WebDriver BiDi: it opens
// the page from a server on 127.0.0.1 that logs what is asked of it, and once from the file. In
// both, a listener set before the page's script runs collects policy violations, and the page's
// pickers, which its script enables, show that the script ran.
"use strict";
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { after, before, test } = require("node:test");
const { pathToFileURL } = require("node:url");
const puppeteer = require("puppeteer-core");
const { launchChromium } = require("./chromium.js");

const [browserName, browserProgram, pageFile] = process.argv.slice(2);
if (!["chromium", "firefox"].includes(browserName) || pageFile === undefined) {
  console.error("usage: node web/browser-test.js chromium|firefox BROWSER_PROGRAM PAGE.html");
  process.exit(2);
}
const caseTimeout = 60000;
const dumpSize = 32768;
const imageName = "MT32_CONTROL.ROM";
const pagePath = "/control-rom-combiner.html";

// Bytes that differ from dump to dump and from offset to offset, so that a byte taken from the
// wrong dump or the wrong place shows.
function dump(length, seed) {
  const bytes = Buffer.alloc(length);
  let state = seed;
  for (let offset = 0; offset < length; offset += 1) {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    bytes[offset] = state >>> 24;
  }
  return bytes;
}

// The image as the tool must make it: even byte first, an ended dump read as 0xFF.
function interleaved(even, odd) {
  const image = Buffer.alloc(2 * dumpSize);
  for (let offset = 0; offset < dumpSize; offset += 1) {
    image[2 * offset] = offset < even.length ? even[offset] : 0xff;
    image[2 * offset + 1] = offset < odd.length ? odd[offset] : 0xff;
  }
  return image;
}

function crc32(bytes) {
  let crc = 0xffffffff;
  for (const byte of bytes) {
    crc ^= byte;
    for (let bit = 0; bit < 8; bit += 1) {
      crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
    }
  }
  return ((crc ^ 0xffffffff) >>> 0).toString(16).padStart(8, "0");
}

// Each case's files (name: bytes, a sparse file of a size with bytes at its start, or a folder),
// the steps a user takes, and after a step "image" (the names of the even and the odd dump it is
// made of) or "note" (what the page's own line must say; no image then). Steps: "dumps" and
// "drop" give files together, "even" and "odd" give one to its picker, "remove" deletes a file.
const sparseSize = 5 * 1024 ** 3;
const cases = [
  { name: "full dumps", files: { "MT32A.BIN": dump(dumpSize, 1), "MT32B.BIN": dump(dumpSize, 2) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "full dumps, the page opened from its file", browsers: ["firefox"], fromFile: true,
    files: { "MT32A.BIN": dump(dumpSize, 3), "MT32B.BIN": dump(dumpSize, 4) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "0 and 100 bytes", files: { "MT32A.BIN": dump(0, 5), "MT32B.BIN": dump(100, 6) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "40,000 and 32,767 bytes",
    files: { "MT32A.BIN": dump(40000, 7), "MT32B.BIN": dump(dumpSize - 1, 8) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "names in other cases",
    files: { "mt32a.bin": dump(dumpSize, 9), "Mt32B.Bin": dump(dumpSize, 10) },
    steps: [{ dumps: ["Mt32B.Bin", "mt32a.bin"], image: ["mt32a.bin", "Mt32B.Bin"] }] },
  { name: "dropped, with names in other cases", browsers: ["chromium"],
    files: { "mt32A.bin": dump(dumpSize, 11), "MT32b.BIN": dump(dumpSize, 12) },
    steps: [{ drop: ["MT32b.BIN", "mt32A.bin"], image: ["mt32A.bin", "MT32b.BIN"] }] },
  { name: "other names through the two pickers",
    files: { "even.rom": dump(dumpSize, 13), "ic27 odd.bin": dump(dumpSize, 14) },
    steps: [{ odd: "ic27 odd.bin", note: /^Still missing: MT32A\.BIN, the even-byte dump\.$/ },
      { even: "even.rom", image: ["even.rom", "ic27 odd.bin"] }] },
  { name: "one dump chosen anew",
    files: { "MT32A.BIN": dump(dumpSize, 15), "MT32B.BIN": dump(dumpSize, 16),
      "new odd.bin": dump(dumpSize, 17) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] },
      { odd: "new odd.bin", image: ["MT32A.BIN", "new odd.bin"] }] },
  { name: "one dump alone, and a file of another name",
    files: { "MT32A.BIN": dump(dumpSize, 18), "MT32C.BIN": dump(dumpSize, 19) },
    steps: [{ dumps: ["MT32A.BIN", "MT32C.BIN"],
      note: new RegExp('^"MT32C\\.BIN" is not named MT32A\\.BIN or MT32B\\.BIN, .*picker.*\n' +
        "Still missing: MT32B\\.BIN, the odd-byte dump\\.$") }] },
  { name: "a multi-gigabyte sparse file",
    files: { "MT32A.BIN": { size: sparseSize, start: dump(dumpSize + 1, 20) },
      "MT32B.BIN": dump(dumpSize, 21) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "a file removed after it was chosen",
    files: { "MT32A.BIN": dump(dumpSize, 22), "MT32B.BIN": dump(dumpSize, 23),
      "odd.bin": dump(dumpSize, 24) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] },
      { remove: "MT32A.BIN" },
      { odd: "odd.bin",
        note: /^"MT32A\.BIN", the even-byte dump, could not be read: .* Choose it again\.$/ }] },
  { name: "a dropped folder", browsers: ["chromium"],
    files: { "MT32A.BIN": { folder: true }, "MT32B.BIN": dump(dumpSize, 29) },
    steps: [{ drop: ["MT32A.BIN", "MT32B.BIN"],
      note: /^"MT32A\.BIN", the even-byte dump, could not be read: it may be a folder, .*\.$/ }] },
  { name: "two runs in one page load, the second of short dumps",
    files: { "MT32A.BIN": dump(dumpSize, 25), "MT32B.BIN": dump(dumpSize, 26),
      "mt32a.bin": dump(100, 27), "mt32b.bin": dump(0, 28) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] },
      { dumps: ["mt32a.bin", "mt32b.bin"], image: ["mt32a.bin", "mt32b.bin"] }] },
];

let browser;
let server;
let serverLog = [];
let downloads;

before(async () => {
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), "page-downloads-"));
  if (browserName === "chromium") {
    browser = await launchChromium(puppeteer, browserProgram);
    const session = await browser.target().createCDPSession();
    await session.send("Browser.setDownloadBehavior",
      { behavior: "allow", downloadPath: downloads });
  } else {
    browser = await puppeteer.launch({ browser: "firefox", executablePath: browserProgram,
      headless: true, extraPrefsFirefox: {
        "browser.download.dir": downloads,
        "browser.download.folderList": 2,
        "browser.download.useDownloadDir": true,
        "browser.download.always_ask_before_handling_new_types": false,
        "browser.download.start_downloads_in_tmp_dir": false,
      } });
    server = http.createServer((request, response) => {
      serverLog.push(request.url);
      if (request.url === pagePath) {
        response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
        response.end(fs.readFileSync(pageFile));
      } else {
        response.writeHead(404);
        response.end();
      }
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  }
}, { timeout: caseTimeout });

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(downloads, { recursive: true, force: true });
}, { timeout: caseTimeout });

// Waits for the browser to finish saving the image, takes it away and returns its bytes.
async function savedImage() {
  const saved = path.join(downloads, imageName);
  const deadline = Date.now() + caseTimeout / 2;
  for (;;) {
    const names = fs.readdirSync(downloads);
    if (names.length === 1 && names[0] === imageName && fs.statSync(saved).size === 2 * dumpSize) {
      break;
    }
    assert.ok(Date.now() < deadline, `the image was not saved; the downloads hold ${names}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const bytes = fs.readFileSync(saved);
  fs.rmSync(saved);
  return bytes;
}

// Each file a case chose, as the tool must see it: its first bytes.
function contentOf(file) {
  return Buffer.isBuffer(file) ? file : file.start;
}

async function checkImage(page, files, [even, odd], runsBefore) {
  await page.waitForFunction(
    (runs) => performance.getEntriesByName("choice to image").length > runs,
    { timeout: caseTimeout / 2 }, runsBefore);
  const expected = interleaved(contentOf(files[even]), contentOf(files[odd]));
  const shown = await page.evaluate(() => ({
    message: document.getElementById("message").textContent,
    note: document.getElementById("note").textContent,
    linkHidden: document.getElementById("image").hidden,
    crc32: document.getElementById("crc32").textContent,
    sha1: document.getElementById("sha1").textContent,
  }));
  assert.deepEqual(shown, { message: "Done.", note: "", linkHidden: false, crc32: crc32(expected),
    sha1: crypto.createHash("sha1").update(expected).digest("hex") });
  await page.click("#image");
  assert.ok((await savedImage()).equals(expected), "the saved image is not the interleaved dumps");
}

async function checkNote(page, note) {
  await page.waitForFunction(
    (source) => new RegExp(source).test(document.getElementById("note").textContent),
    { timeout: caseTimeout / 2 }, note.source);
  const shown = await page.evaluate(() => ({
    message: document.getElementById("message").textContent,
    linkHidden: document.getElementById("image").hidden,
    outcomeHidden: document.getElementById("outcome").hidden,
  }));
  assert.deepEqual(shown, { message: "", linkHidden: true, outcomeHidden: true });
}

async function drop(page, filePaths) {
  const target = await page.$("h1");
  const box = await target.boundingBox();
  const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  const data = { items: [], files: filePaths, dragOperationsMask: 1 };
  await page.mouse.dragEnter(point, data);
  await page.mouse.dragOver(point, data);
  await page.mouse.drop(point, data);
}

for (const testCase of cases) {
  const skip = testCase.browsers !== undefined && !testCase.browsers.includes(browserName) &&
    `only in ${testCase.browsers.join(" and ")}`;
  test(testCase.name, { timeout: caseTimeout, skip }, async () => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "page-case-"));
    const where = (name) => path.join(scratch, name);
    for (const [name, file] of Object.entries(testCase.files)) {
      if (file.folder) {
        fs.mkdirSync(where(name));
        continue;
      }
      fs.writeFileSync(where(name), contentOf(file));
      if (!Buffer.isBuffer(file)) {
        fs.truncateSync(where(name), file.size);
      }
    }
    const page = await browser.newPage();
    try {
      const requests = [];
      const consoleLines = [];
      page.on("request", (request) => requests.push(request.url()));
      page.on("console", (line) => consoleLines.push(`${line.type()}: ${line.text()}`));
      page.on("pageerror", (error) => consoleLines.push(`uncaught: ${error.message}`));
      await page.evaluateOnNewDocument(() => {
        window.policyViolations = [];
        document.addEventListener("securitypolicyviolation", (event) => {
          window.policyViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
        });
      });
      serverLog = [];
      const url = browserName === "chromium" || testCase.fromFile
        ? pathToFileURL(pageFile).href
        : `http://127.0.0.1:${server.address().port}${pagePath}`;
      await page.goto(url);
      await page.waitForSelector("#dumps:not([disabled])", { timeout: caseTimeout / 2 });

      let runs = 0;
      for (const step of testCase.steps) {
        if (step.dumps) {
          await (await page.$("#dumps")).uploadFile(...step.dumps.map(where));
        } else if (step.drop) {
          await drop(page, step.drop.map(where));
        } else if (step.even || step.odd) {
          const input = await page.$(step.even ? "#even-dump" : "#odd-dump");
          await input.uploadFile(where(step.even || step.odd));
        } else if (step.remove) {
          fs.rmSync(where(step.remove));
        }
        if (step.image) {
          await checkImage(page, testCase.files, step.image, runs);
          runs += 1;
        } else if (step.note) {
          await checkNote(page, step.note);
        }
      }

      assert.deepEqual(await page.evaluate(() => window.policyViolations), [], "policy violations");
      assert.deepEqual(consoleLines, [], "console lines");
      // Firefox reports the icon, a data: URL in the page, and the saved image's blob: URL.
      const icon = await page.$eval("link[rel=icon]", (link) => link.href);
      const elsewhere = requests.filter((requested) => requested !== url && requested !== icon &&
        !requested.startsWith("blob:"));
      assert.deepEqual(elsewhere, [], "requests beyond the page's own file, as the browser saw");
      // That the browser reports requests at all: Firefox does not for a file:// page.
      if (browserName === "chromium" || url.startsWith("http:")) {
        assert.ok(requests.includes(url), "the browser reported no request, not even the page's");
      }
      if (url.startsWith("http:")) {
        assert.deepEqual(serverLog, [pagePath], "requests the server got");
      }
    } finally {
      await page.close();
    }
    fs.rmSync(scratch, { recursive: true, force: true });
  });
}
