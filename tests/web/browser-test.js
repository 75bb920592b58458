// The page's tests in a real browser, driven as a user drives it: the dumps are chosen through
// the page's pickers or dropped on it, the image is saved through its link and compared with the
// interleaving that this file does itself, and after every choice the page's view of the chosen
// files is compared with the files as they were when chosen.
//
//   node tests/web/browser-test.js chromium|firefox|webkit BROWSER_PROGRAM PAGE.html [WEBDRIVER]
//
// Debian's Chromium and Firefox ESR run headless, driven by puppeteer-core. WebKitGTK's
// MiniBrowser (BROWSER_PROGRAM) is driven over W3C WebDriver by its WEBDRIVER, WebKitWebDriver,
// on an X display of the caller's (xvfb-run -a); it can neither drop files nor report requests
// or console lines, and its policy listener is set once the page is ready.
//
// Chromium opens the page from its file, where it reports every request the page makes. Firefox
// reports neither requests nor policy violations of a file:// page over WebDriver BiDi: it opens
// the page from a server on 127.0.0.1 that logs what is asked of it, and once from the file, as
// WebKit does. A listener set before the page's script runs collects policy violations, and the
// page's pickers, which its script enables, show that the script ran.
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
const { startWebKit } = require("./webdriver.js");

const [browserName, browserProgram, pageFile, webDriverProgram] = process.argv.slice(2);
if (!["chromium", "firefox", "webkit"].includes(browserName) || pageFile === undefined ||
  (browserName === "webkit") !== (webDriverProgram !== undefined)) {
  console.error("usage: node tests/web/browser-test.js chromium|firefox BROWSER_PROGRAM PAGE.html\n" +
    "       node tests/web/browser-test.js webkit MINIBROWSER PAGE.html WEBKITWEBDRIVER");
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

// A dump saved as Intel HEX text instead of its bytes: records of 16 bytes, CR LF after each.
function intelHex(bytes) {
  const hex = (value) => value.toString(16).toUpperCase().padStart(2, "0");
  const lines = [];
  for (let address = 0; address < bytes.length; address += 16) {
    const record = [16, address >> 8, address & 0xff, 0, ...bytes.subarray(address, address + 16)];
    const sum = (0x100 - (record.reduce((total, byte) => total + byte, 0) & 0xff)) & 0xff;
    lines.push(`:${record.map(hex).join("")}${hex(sum)}\r\n`);
  }
  return Buffer.from(lines.join(""), "latin1");
}

// A text laid into two dumps as a ROM holds it, its bytes alternately in the even and the odd
// one, after 128 bytes of each that are not text.
const romText = "MT32 CONTROL ROM VERSION 1.07, COPYRIGHT 1987. PLEASE WAIT... ";
function dumpsWithText(seed) {
  const [even, odd] = [dump(dumpSize, seed), dump(dumpSize, seed + 1)];
  for (let offset = 0; offset < romText.length; offset += 1) {
    (offset % 2 ? odd : even)[128 + (offset >> 1)] = romText.charCodeAt(offset);
  }
  return { "MT32A.BIN": even, "MT32B.BIN": odd };
}

// Each case's files (name: bytes, a sparse file of a size with bytes at its start, or a folder;
// a name may have a folder before it), the steps a user takes, and after a step "image" (the
// names of the even and the odd dump it is made of, as they were when chosen) or "note" (what
// the page's own line must say; no image then). Steps: "dumps" and "drop" give files together,
// "even" and "odd" give one to its picker, "cancel" opens a picker's dialogue and cancels it;
// After an image, "findings" is the dump check's list, [code, dump] each, and "texts" lines that
// the texts under the pictures must hold. "write" gives files new bytes, "truncate" shortens
// one, "remove" deletes one; "tabs" is where
// Tab goes from the heading, before the image is saved (see checkTabs). A case may set
// the viewport (CSS px), and the picker that has the focus throughout.
// The console's lines for the same files, as control-rom-check prints them, word for word: the
// page must give the same codes and sentences. "lines" of a step are these.
const consoleLine = {
  empty: "MT32A.BIN: empty: the file holds no byte, so its half of the image is all 0xFF: read " +
    "the chip again.",
  short100: "MT32B.BIN: short: it holds 100 bytes, not 32,768: the last 32,668 places of its " +
    "half of the image are 0xFF. Read the chip again.",
  identical: "MT32A.BIN and MT32B.BIN: identical: the two dumps hold the same bytes: one chip " +
    "was probably read twice, or one file copied over the other.",
  erased: "MT32A.BIN: constant: every byte used is 0xFF (32,768 bytes): an erased chip, an " +
    "empty socket or a chip that is not seated reads so.",
  intelHex: "MT32B.BIN: text: it is Intel HEX text (\":\" records), not a raw binary dump: save " +
    "the read as binary (.bin).",
  doubleSame: "MT32A.BIN: double-same: it holds 65,536 bytes, its 32 KiB twice, as a chip read " +
    "as a 27C512 gives: the first half was used, and the image is right.",
  agreeA2: "MT32A.BIN: reads-agree: the dump and its 2 further reads agree in every byte.",
  agreeA1: "MT32A.BIN: reads-agree: the dump and its further read agree in every byte.",
  agreeB1: "MT32B.BIN: reads-agree: the dump and its further read agree in every byte.",
  agreeB3: "MT32B.BIN: reads-agree: the dump and its 3 further reads agree in every byte.",
  differD4: "MT32A.BIN: reads-differ: the dump and its 3 further reads differ in 12 places, the " +
    "first at 0x03E8, 0x0E74 and 0x1900. Differing from the byte-wise majority of the reads: " +
    "a 3.bin. 12 of the 12 differing bytes differ in data bit D4 alone: the contact of data pin " +
    "D4 (pin 16) seems unreliable. Clean the pins, reseat the chip, read it again until the " +
    "reads agree, and use a read that the others agree with as the dump.",
  unmatched: "MT32A.BIN and MT32B.BIN: read-unmatched: other rom.bin matches neither dump: it " +
    "agrees with MT32A.BIN at 0% of 32,243 places and with MT32B.BIN at 0% of 32,295 places, " +
    "where a read of the chip agrees at 75% or more: is it a read of another ROM, or of another " +
    "version of the firmware?",
  readBoth: "MT32A.BIN and MT32B.BIN: read-both: both read.bin matches both dumps, so the two " +
    "hold much the same bytes: was one chip read twice?",
  doubleUpper: "MT32A.BIN: double-upper: it holds 65,536 bytes, and its first half, the one " +
    "that was used, is blank (all 0xFF), while its data is in the second half: read the chip " +
    "as a 27C256, or keep only the second half of the file.",
};
// A read of a dump with bits flipped at some places: a read that changes from one read to the
// next.
function reread(bytes, places, mask) {
  const read = Buffer.from(bytes);
  for (const offset of places) {
    read[offset] ^= mask;
  }
  return read;
}
const readA = dump(dumpSize, 90);
const readB = dump(dumpSize, 91);
// Twelve places far apart, in rows of their own.
const flippedAt = Array.from({ length: 12 }, (_, index) => 1000 + index * 2700);
// The pictures' text alternatives: what each picture shows.
const pictureOf = (dumpName, what) => `${dumpName}, the ${what}-byte dump, as a picture: `;
const randomPicture = (dumpName, what, ff = "0.4%", zero = "0.4%", other = "99.2%") =>
  `${pictureOf(dumpName, what)}${ff} 0xFF, ${zero} 0x00 and ${other} other bytes; no block of ` +
  "256 bytes holds one value.";
const blankPicture = `${pictureOf("MT32A.BIN", "even")}100% 0xFF, 0% 0x00 and 0% other bytes; ` +
  "blocks of 256 bytes of one value: 0x0000 to 0x7FFF, all 0xFF.";
// A dump with blocks of one value among its bytes, in runs of one block or more, at 0x1000
// apart.
function withBlocks(seed, runs) {
  const bytes = dump(dumpSize, seed);
  runs.forEach(([value, blocks], index) => bytes.fill(value, index * 0x1000,
    index * 0x1000 + blocks * 256));
  return bytes;
}
const sparseSize = 5 * 1024 ** 3;
const dropOnly = "files can be dropped only through Chromium's DevTools protocol";
const longName = (what) => `MT32 ${what} chip, IC26, read 2026-12-25 with the eprom reader.bin`;
const longestName = `${"odd-".repeat(50)}.bin`;
const cases = [
  { name: "full dumps", files: { "MT32A.BIN": dump(dumpSize, 1), "MT32B.BIN": dump(dumpSize, 2) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "full dumps, the page opened from its file", browsers: ["firefox", "webkit"],
    because: "Chromium opens the page from its file in every case", fromFile: true,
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
  { name: "dropped, with names in other cases", browsers: ["chromium"], because: dropOnly,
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
  // The bytes were read when the file was chosen: they make the image.
  { name: "a file removed after it was chosen",
    files: { "MT32A.BIN": dump(dumpSize, 22), "MT32B.BIN": dump(dumpSize, 23),
      "odd.bin": dump(dumpSize, 24) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] },
      { remove: "MT32A.BIN" },
      { odd: "odd.bin", image: ["MT32A.BIN", "odd.bin"] }] },
  // A folder that Chromium's DevTools drop gives is read through its handle (its entry's reader
  // fails there).
  { name: "a dropped folder: the dumps inside it taken, the rest left alone",
    browsers: ["chromium"], because: dropOnly,
    files: { "dumps/mt32a.bin": dump(dumpSize, 29), "dumps/MT32B.BIN": dump(dumpSize, 93),
      "dumps/readme.txt": Buffer.from("read twice\n"), "dumps/MT32_CONTROL.ROM": dump(65536, 94),
      "dumps/old/MT32A.BIN": dump(dumpSize, 95) },
    steps: [{ drop: ["dumps"], image: ["dumps/mt32a.bin", "dumps/MT32B.BIN"] }] },
  { name: "a dropped folder that holds neither dump, beside a dump",
    browsers: ["chromium"], because: dropOnly,
    files: { "MT32A.BIN": { folder: true }, "MT32B.BIN": dump(dumpSize, 96) },
    steps: [{ drop: ["MT32A.BIN", "MT32B.BIN"], note: new RegExp('^The folder "MT32A\\.BIN" ' +
      "holds neither MT32A\\.BIN nor MT32B\\.BIN\\.\n" +
      "Still missing: MT32A\\.BIN, the even-byte dump\\.$") }] },
  { name: "every file of a folder chosen: the extra one said to be unused, with no advice",
    files: { "MT32A.BIN": dump(dumpSize, 84), "MT32B.BIN": dump(dumpSize, 85),
      "MT32_CONTROL.ROM": dump(2 * dumpSize, 86) },
    steps: [{ dumps: ["MT32_CONTROL.ROM", "MT32A.BIN", "MT32B.BIN"],
      image: ["MT32A.BIN", "MT32B.BIN"], noteToo: '"MT32_CONTROL.ROM" is not named MT32A.BIN ' +
        "or MT32B.BIN, so it was not used." }] },
  { name: "two runs in one page load, the second of short dumps",
    files: { "MT32A.BIN": dump(dumpSize, 25), "MT32B.BIN": dump(dumpSize, 26),
      "mt32a.bin": dump(100, 27), "mt32b.bin": dump(0, 28) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] },
      { dumps: ["mt32a.bin", "mt32b.bin"], image: ["mt32a.bin", "mt32b.bin"] }] },
  { name: "a fresh page, nothing chosen yet", files: {}, steps: [] },
  { name: "a dump read again and chosen again in its picker",
    files: { "MT32A.BIN": dump(dumpSize, 30), "MT32B.BIN": dump(dumpSize, 31) },
    steps: [{ even: "MT32A.BIN", note: /^Still missing: MT32B\.BIN, the odd-byte dump\.$/ },
      { odd: "MT32B.BIN", image: ["MT32A.BIN", "MT32B.BIN"] },
      { write: { "MT32A.BIN": dump(dumpSize, 32) } },
      { even: "MT32A.BIN", image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "the same two dumps, read again and chosen together again",
    files: { "MT32A.BIN": dump(dumpSize, 33), "MT32B.BIN": dump(dumpSize, 34) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] },
      { write: { "MT32A.BIN": dump(dumpSize, 35), "MT32B.BIN": dump(dumpSize, 36) } },
      { dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "a dump of the same name from another folder",
    files: { "1/MT32A.BIN": dump(dumpSize, 37), "1/MT32B.BIN": dump(dumpSize, 38),
      "3/MT32A.BIN": dump(dumpSize, 39) },
    steps: [{ dumps: ["1/MT32A.BIN", "1/MT32B.BIN"], image: ["1/MT32A.BIN", "1/MT32B.BIN"] },
      { even: "3/MT32A.BIN", image: ["3/MT32A.BIN", "1/MT32B.BIN"] }] },
  { name: "a dump removed before the other was chosen",
    files: { "MT32A.BIN": dump(dumpSize, 40), "MT32B.BIN": dump(dumpSize, 41) },
    steps: [{ even: "MT32A.BIN", note: /^Still missing: MT32B\.BIN, the odd-byte dump\.$/ },
      { remove: "MT32A.BIN" },
      { odd: "MT32B.BIN", image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "a dump shrunk after it was chosen",
    files: { "MT32A.BIN": dump(dumpSize, 42), "MT32B.BIN": dump(dumpSize, 43) },
    steps: [{ even: "MT32A.BIN", note: /^Still missing: MT32B\.BIN, the odd-byte dump\.$/ },
      { truncate: ["MT32A.BIN", 100] },
      { odd: "MT32B.BIN", image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "a cancelled dialogue keeps the slot's file",
    files: { "MT32A.BIN": dump(dumpSize, 44), "MT32B.BIN": dump(dumpSize, 45) },
    steps: [{ even: "MT32A.BIN", note: /^Still missing: MT32B\.BIN, the odd-byte dump\.$/ },
      { cancel: "even" },
      { odd: "MT32B.BIN", image: ["MT32A.BIN", "MT32B.BIN"] },
      { cancel: "odd" }, { cancel: "even" }] },
  { name: "long names that differ only in their middle, each named in full",
    files: { [longName("even")]: dump(dumpSize, 46), [longName("odd")]: dump(dumpSize, 47) },
    steps: [{ even: longName("even"), note: /^Still missing: MT32B\.BIN, the odd-byte dump\.$/ },
      { odd: longName("odd"), image: [longName("even"), longName("odd")] }] },
  { name: "names of any length at 320 CSS px", viewport: [320, 640],
    files: { [longName("even")]: dump(dumpSize, 48), [longestName]: dump(dumpSize, 49),
      [longName("even, read 2,")]: dump(dumpSize, 48) },
    steps: [{ odd: longestName, note: /^Still missing: MT32A\.BIN, .*\.$/ },
      { even: longName("even"), image: [longName("even"), longestName] },
      { reads: [longName("even, read 2,")], image: [longName("even"), longestName],
        matches: ["MT32A.BIN"], findings: [["reads-agree", "MT32A.BIN"]],
        noFaultLine: "No fault found in MT32A.BIN and MT32B.BIN, with 1 further read of " +
          "MT32A.BIN and none of MT32B.BIN compared." }] },
  { name: "the outcome in view at 200% zoom of 1280x800", viewport: [640, 400], focus: "dumps",
    files: { "MT32A.BIN": dump(dumpSize, 50), "MT32B.BIN": dump(dumpSize, 51) },
    steps: [{ dumps: ["MT32B.BIN"], note: /^Still missing: MT32A\.BIN, the even-byte dump\.$/ },
      { dumps: ["MT32A.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] }] },
  { name: "Tab reaches each picker and the save link, with a focus ring",
    files: { "MT32A.BIN": dump(dumpSize, 57), "MT32B.BIN": dump(dumpSize, 58) },
    steps: [{ tabs: ["dumps", "even-dump", "odd-dump", "more-reads"].map((id) =>
      ({ id, ring: true })) },
      { dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
        tabs: ["dumps", "even-dump", "odd-dump", "more-reads", "image"].map((id) =>
          ({ id, ring: true })) }] },
  { name: "a good pair: no finding, and pictures of bytes of every value",
    files: { "MT32A.BIN": dump(dumpSize, 59), "MT32B.BIN": dump(dumpSize, 60) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      findings: [], summary: "The check found no fault in the dumps.",
      pictures: [randomPicture("MT32A.BIN", "even"), randomPicture("MT32B.BIN", "odd")] }] },
  // Four runs of blocks are named, and of more the rest counted.
  { name: "pictures with blocks of one value, in four runs and in five",
    files: { "MT32A.BIN": withBlocks(97, [[0x00, 1], [0xff, 2], [0x00, 1], [0x55, 1], [0xff, 16]]),
      "MT32B.BIN": withBlocks(98, [[0xff, 1], [0xff, 1], [0x00, 3], [0xea, 1]]) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      findings: [], pictures: [`${pictureOf("MT32A.BIN", "even")}14.4% 0xFF, 1.9% 0x00 and ` +
        "83.7% other bytes; blocks of 256 bytes of one value: 0x0000 to 0x00FF, all 0x00; 0x1000 " +
        "to 0x11FF, all 0xFF; 0x2000 to 0x20FF, all 0x00; 0x3000 to 0x30FF, all 0x55; and 1 more.",
      `${pictureOf("MT32B.BIN", "odd")}2.0% 0xFF, 2.7% 0x00 and 95.3% other bytes; blocks of 256 ` +
        "bytes of one value: 0x0000 to 0x00FF, all 0xFF; 0x1000 to 0x10FF, all 0xFF; 0x2000 to " +
        "0x22FF, all 0x00; 0x3000 to 0x30FF, all 0xEA."] }] },
  { name: "an empty and a short dump named, and the image still offered",
    files: { "MT32A.BIN": dump(0, 61), "MT32B.BIN": dump(100, 62) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      findings: [["empty", "MT32A.BIN"], ["short", "MT32B.BIN"]],
      lines: [consoleLine.empty, consoleLine.short100], pictures: [blankPicture,
        `${pictureOf("MT32B.BIN", "odd")}99.7% 0xFF, 0% 0x00 and 0.3% other bytes; blocks of ` +
        "256 bytes of one value: 0x0100 to 0x7FFF, all 0xFF."],
      summary: "The check found 2 faults in the dumps: see The dumps, checked." }] },
  { name: "one chip read twice",
    files: { "MT32A.BIN": dump(dumpSize, 63), "MT32B.BIN": dump(dumpSize, 63) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      findings: [["identical", "both"]], lines: [consoleLine.identical], summary: "The check found 1 fault in the dumps: see The dumps, checked." }] },
  // A phone's width, and 400% zoom of 1280x800.
  ...[[390, 844], [320, 200]].map((viewport) => ({
    name: `the first finding in view at ${viewport.join("x")} CSS px`, viewport,
    focus: "dumps", files: { "MT32A.BIN": dump(dumpSize, 75), "MT32B.BIN": dump(dumpSize, 75) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      findings: [["identical", "both"]], summary: "The check found 1 fault in the dumps: see The dumps, checked." }] })),
  // A read of a chip read twice matches both dumps.
  { name: "a further read in both slots, at 400% zoom of 1280x800", viewport: [320, 200],
    focus: "more-reads",
    files: { "MT32A.BIN": dump(dumpSize, 75), "MT32B.BIN": dump(dumpSize, 75),
      "both read.bin": dump(dumpSize, 75) },
    steps: [{ reads: ["both read.bin"], note: new RegExp("^Still missing: MT32A\\.BIN, the " +
      "even-byte dump, and MT32B\\.BIN, the odd-byte dump\\.$") },
    { dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"], matches: ["both"],
      findings: [["identical", "both"], ["read-both", "both"]],
      lines: [consoleLine.identical, consoleLine.readBoth],
      summary: "The check found 1 fault and 1 note in the dumps: see The dumps, checked." }] },
  { name: "an erased chip, and a dump saved as Intel HEX",
    files: { "MT32A.BIN": Buffer.alloc(dumpSize, 0xff),
      "MT32B.BIN": intelHex(dump(dumpSize, 64)) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      findings: [["constant", "MT32A.BIN"], ["text", "MT32B.BIN"]],
      lines: [consoleLine.erased, consoleLine.intelHex], pictures: [blankPicture,
        randomPicture("MT32B.BIN", "odd", "0%", "0%", "100%")],
      summary: "The check found 2 faults in the dumps: see The dumps, checked." }] },
  { name: "a 27C512 read with the data in its upper half",
    files: { "MT32A.BIN": Buffer.concat([Buffer.alloc(dumpSize, 0xff), dump(dumpSize, 65)]),
      "MT32B.BIN": dump(dumpSize, 66) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      findings: [["double-upper", "MT32A.BIN"]], lines: [consoleLine.doubleUpper] }] },
  { name: "a chip read as a 27C512: a note, and no fault",
    files: { "MT32A.BIN": Buffer.concat([dump(dumpSize, 68), dump(dumpSize, 68)]),
      "MT32B.BIN": dump(dumpSize, 69) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      findings: [["double-same", "MT32A.BIN"]], lines: [consoleLine.doubleSame],
      summary: "The check found no fault and 1 note in the dumps: see The dumps, checked." }] },
  { name: "a fault and a note",
    files: { "MT32A.BIN": Buffer.concat([dump(dumpSize, 76), dump(dumpSize, 76)]),
      "MT32B.BIN": dump(100, 77) },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      findings: [["double-same", "MT32A.BIN"], ["short", "MT32B.BIN"]],
      lines: [consoleLine.doubleSame, consoleLine.short100],
      summary: "The check found 1 fault and 1 note in the dumps: see The dumps, checked." }] },
  { name: "the texts of the image, by offset", files: dumpsWithText(67),
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      findings: [], texts: [`00100  ${romText}`] }] },
  { name: "every way to choose, one after another",
    files: { "MT32A.BIN": dump(dumpSize, 53), "MT32B.BIN": dump(dumpSize, 54),
      "even.bin": dump(100, 55), "odd.bin": dump(dumpSize + 5, 56) },
    steps: [{ dumps: ["MT32B.BIN"], note: /^Still missing: MT32A\.BIN, the even-byte dump\.$/ },
      { even: "even.bin", image: ["even.bin", "MT32B.BIN"] },
      { odd: "odd.bin", image: ["even.bin", "odd.bin"] },
      { dumps: ["MT32A.BIN"], image: ["MT32A.BIN", "odd.bin"] },
      { dumps: ["MT32B.BIN", "MT32A.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] }] },
  // Further reads: only their own picker, or a drop onto it, takes them; each run matches them
  // afresh, with the files as they were chosen.
  { name: "further reads, matched to their dumps whatever their names and order",
    files: { "MT32A.BIN": readA, "MT32B.BIN": readB, "odd read 2.bin": readB,
      "MT32A-2.BIN": readA, "even read 3.bin": readA },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] },
      { reads: ["odd read 2.bin", "MT32A-2.BIN", "even read 3.bin"],
        image: ["MT32A.BIN", "MT32B.BIN"], matches: ["MT32B.BIN", "MT32A.BIN", "MT32A.BIN"],
        findings: [["reads-agree", "MT32A.BIN"], ["reads-agree", "MT32B.BIN"]],
        lines: [consoleLine.agreeA2, consoleLine.agreeB1], noFaultLine: "No fault found in " +
          "MT32A.BIN and MT32B.BIN, with 2 further reads of MT32A.BIN and 1 of MT32B.BIN compared.",
        pictures: [`${randomPicture("MT32A.BIN", "even", "0.4%", "0.4%", "99.1%")} The dump ` +
          "and its 2 further reads agree: no dot is red.", `${randomPicture("MT32B.BIN", "odd",
          "0.3%", "0.4%", "99.3%")} The dump and its further read agree: no dot is red.`] }] },
  { name: "reads that differ, marked in the picture",
    files: { "MT32A.BIN": readA, "MT32B.BIN": readB, "a 2.bin": readA,
      "a 3.bin": reread(readA, flippedAt, 0x10), "a 4.bin": readA },
    steps: [{ reads: ["a 2.bin", "a 3.bin", "a 4.bin"], note: new RegExp("^Still missing: " +
      "MT32A\\.BIN, the even-byte dump, and MT32B\\.BIN, the odd-byte dump\\.$") },
      { dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
        matches: ["MT32A.BIN", "MT32A.BIN", "MT32A.BIN"],
        findings: [["reads-differ", "MT32A.BIN"]], lines: [consoleLine.differD4],
        pictures: [`${randomPicture("MT32A.BIN", "even", "0.4%", "0.4%", "99.1%")} The dump ` +
          "and its 3 further reads differ in 12 places, red, from 0x03E8 to 0x77EC, in 12 of " +
          "the 256 rows.", randomPicture("MT32B.BIN", "odd", "0.3%", "0.4%", "99.3%")] }] },
  { name: "a read changed after it was chosen: its bytes as chosen are compared",
    files: { "MT32A.BIN": readA, "MT32B.BIN": readB, "a 2.bin": readA },
    steps: [{ reads: ["a 2.bin"], note: new RegExp("^Still missing: MT32A\\.BIN, the even-byte " +
      "dump, and MT32B\\.BIN, the odd-byte dump\\.$") },
    { write: { "a 2.bin": reread(readA, flippedAt, 0x10) } },
    { dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"], matches: ["MT32A.BIN"],
      findings: [["reads-agree", "MT32A.BIN"]], lines: [consoleLine.agreeA1],
      noFaultLine: "No fault found in MT32A.BIN and MT32B.BIN, with 1 further read of MT32A.BIN " +
        "and none of MT32B.BIN compared." }] },
  { name: "a read of neither chip, and reads chosen again replacing it",
    files: { "MT32A.BIN": readA, "MT32B.BIN": readB, "other rom.bin": dump(dumpSize, 92),
      "b 2.bin": readB },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] },
      { reads: ["other rom.bin"], image: ["MT32A.BIN", "MT32B.BIN"], matches: ["none"],
        findings: [["read-unmatched", "both"]], lines: [consoleLine.unmatched] },
      { reads: ["b 2.bin"], image: ["MT32A.BIN", "MT32B.BIN"], matches: ["MT32B.BIN"],
        findings: [["reads-agree", "MT32B.BIN"]], lines: [consoleLine.agreeB1],
        noFaultLine: "No fault found in MT32A.BIN and MT32B.BIN, with none of MT32A.BIN and 1 " +
          "further read of MT32B.BIN compared." }] },
  { name: "five further reads dropped onto their picker", browsers: ["chromium"],
    because: dropOnly,
    files: { "MT32A.BIN": readA, "MT32B.BIN": readB, "A read 2.bin": readA, "A read 3.bin": readA,
      "B read 2.bin": readB, "B read 3.bin": readB, "B read 4.bin": readB },
    steps: [{ dumps: ["MT32A.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"] },
      { dropReads: ["B read 2.bin", "A read 2.bin", "B read 3.bin", "A read 3.bin",
        "B read 4.bin"], image: ["MT32A.BIN", "MT32B.BIN"],
      matches: ["MT32B.BIN", "MT32A.BIN", "MT32B.BIN", "MT32A.BIN", "MT32B.BIN"],
      findings: [["reads-agree", "MT32A.BIN"], ["reads-agree", "MT32B.BIN"]],
      lines: [consoleLine.agreeA2, consoleLine.agreeB3], noFaultLine: "No fault found in " +
        "MT32A.BIN and MT32B.BIN, with 2 further reads of MT32A.BIN and 3 of MT32B.BIN compared." }] },
  { name: "a read dropped beside the dumps, unused", browsers: ["chromium"], because: dropOnly,
    files: { "MT32A.BIN": readA, "MT32B.BIN": readB, "MT32A-2.BIN": readA },
    steps: [{ drop: ["MT32A.BIN", "MT32A-2.BIN", "MT32B.BIN"], image: ["MT32A.BIN", "MT32B.BIN"],
      noteToo: '"MT32A-2.BIN" is not named MT32A.BIN or MT32B.BIN, so it was not used.',
      findings: [] }] },
];

let browser;
let server;
let serverLog = [];
let downloads;
let home;

before(async () => {
  downloads = fs.mkdtempSync(path.join(os.tmpdir(), "page-downloads-"));
  if (browserName === "chromium") {
    browser = await launchChromium(puppeteer, browserProgram);
    const session = await browser.target().createCDPSession();
    await session.send("Browser.setDownloadBehavior",
      { behavior: "allow", downloadPath: downloads });
    return;
  }
  if (browserName === "firefox") {
    browser = await puppeteer.launch({ browser: "firefox", executablePath: browserProgram,
      headless: true, extraPrefsFirefox: {
        "browser.download.dir": downloads,
        "browser.download.folderList": 2,
        "browser.download.useDownloadDir": true,
        "browser.download.always_ask_before_handling_new_types": false,
        "browser.download.start_downloads_in_tmp_dir": false,
      } });
  } else {
    // MiniBrowser saves into the download folder of the XDG user folders, set in a home of its
    // own, which also keeps its caches.
    home = fs.mkdtempSync(path.join(os.tmpdir(), "page-webkit-home-"));
    fs.mkdirSync(path.join(home, ".config"));
    fs.writeFileSync(path.join(home, ".config/user-dirs.dirs"),
      `XDG_DOWNLOAD_DIR="${downloads}"\n`);
    browser = await startWebKit(webDriverProgram, browserProgram,
      { environment: { HOME: home, XDG_CONFIG_HOME: path.join(home, ".config") },
        timeout: caseTimeout / 2 });
  }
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
}, { timeout: caseTimeout });

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(downloads, { recursive: true, force: true });
  if (home !== undefined) {
    fs.rmSync(home, { recursive: true, force: true });
  }
}, { timeout: caseTimeout });

// Set in the page before its script runs where the driver can, or else as soon as it is ready.
function watchPolicy() {
  window.policyViolations = [];
  document.addEventListener("securitypolicyviolation", (event) => {
    window.policyViolations.push(`${event.violatedDirective} ${event.blockedURI}`);
  });
}

// One page in the browser, through what each driver can do; reports is null where the browser
// reports neither requests nor console lines.
async function puppeteerTab() {
  const page = await browser.newPage();
  const reports = { requests: [], consoleLines: [] };
  page.on("request", (request) => reports.requests.push(request.url()));
  page.on("console", (line) => reports.consoleLines.push(`${line.type()}: ${line.text()}`));
  page.on("pageerror", (error) => reports.consoleLines.push(`uncaught: ${error.message}`));
  await page.evaluateOnNewDocument(watchPolicy);
  return {
    reports,
    open: (url) => page.goto(url),
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    run: (source) => page.evaluate(source),
    choose: async (selector, paths) => (await page.$(selector)).uploadFile(...paths),
    async cancel(selector) {
      const [chooser] = await Promise.all([
        page.waitForFileChooser({ timeout: caseTimeout / 2 }), page.click(selector)]);
      await chooser.cancel();
    },
    click: (selector) => page.click(selector),
    pressTab: () => page.keyboard.press("Tab"),
    async drop(filePaths, selector = "h1") {
      const target = await page.$(selector);
      await target.scrollIntoView();
      const box = await target.boundingBox();
      const point = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      const data = { items: [], files: filePaths, dragOperationsMask: 1 };
      await page.mouse.dragEnter(point, data);
      await page.mouse.dragOver(point, data);
      await page.mouse.drop(point, data);
    },
    viewport: (width, height) => page.setViewport({ width, height }),
    close: () => page.close(),
  };
}

const webKitWindow = { width: 1024, height: 768 };
function webKitTab() {
  return {
    reports: null,
    async open(url) {
      await browser.open(url);
      await browser.evaluate(watchPolicy);
    },
    evaluate: browser.evaluate,
    run: browser.run,
    choose: browser.choose,
    // WebDriver opens no dialogue: the page gets what a browser sends for a cancelled one, a
    // cancel event, and from some browsers a change with the picker as it was.
    cancel: (selector) => browser.evaluate((picker) => {
      const input = document.querySelector(picker);
      input.dispatchEvent(new Event("cancel", { bubbles: true }));
      input.dispatchEvent(new Event("change", { bubbles: true }));
    }, selector),
    click: browser.click,
    pressTab: browser.pressTab,
    // The window is sized so that its page gets the viewport asked, as far as the window can
    // shrink; its bars, as the one for downloads, may come and go meanwhile.
    async viewport(width, height) {
      const inner = () => browser.evaluate(() => [innerWidth, innerHeight]);
      let [widthGot, heightGot] = await inner();
      for (let attempt = 0; attempt < 3 && (widthGot !== width || heightGot !== height);
        attempt += 1) {
        const window = await browser.windowRect();
        await browser.windowRect({ width: width + window.width - widthGot,
          height: height + window.height - heightGot });
        [widthGot, heightGot] = await inner();
      }
      return widthGot === width && heightGot === height ? null :
        `MiniBrowser's window gives a page no less than ${widthGot}x${heightGot} CSS px`;
    },
    async close() {
      await browser.open("about:blank");
      await browser.windowRect(webKitWindow);
    },
  };
}

// Waits for the function to return true in the page.
async function waitInPage(tab, what, fn, ...args) {
  const deadline = Date.now() + caseTimeout / 2;
  while (!(await tab.evaluate(fn, ...args))) {
    assert.ok(Date.now() < deadline, `waited in vain for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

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

// What the page shows after a run or a note: its texts, whether the outcome is within the
// viewport, whether it can be scrolled sideways, and which element has the focus.
function shownInPage() {
  const text = (id) => document.getElementById(id).textContent;
  // Whether the element, or its first descendant of the selector, lies within the viewport.
  const inView = (id, selector = null) => {
    const element = document.getElementById(id);
    const box = (selector === null ? element : element.querySelector(selector))
      ?.getBoundingClientRect();
    if (box === undefined) {
      return null;
    }
    // Scrolled into view, a box may end a fraction of a pixel beyond it.
    return box.top >= -1 && box.bottom <= innerHeight + 1;
  };
  const slot = (id) => {
    const view = document.getElementById(id);
    return { text: view.textContent, name: view.querySelector(".name")?.textContent ?? null,
      time: view.querySelector("time")?.dateTime ?? null,
      whole: view.scrollWidth <= view.clientWidth };
  };
  return {
    message: text("message"), note: text("note"), summary: text("summary"),
    linkHidden: document.getElementById("image").hidden,
    outcomeHidden: document.getElementById("outcome").hidden,
    crc32: text("crc32"), sha1: text("sha1"),
    inView: { message: inView("message"), note: inView("note"), image: inView("image"),
      firstFinding: inView("findings", "li") },
    sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
    focus: document.activeElement?.id ?? null,
    slots: [slot("even-chosen"), slot("odd-chosen")],
    // The further reads that each dump's slot shows, and those that the reads' part shows.
    readLists: ["even-reads", "odd-reads", "unmatched-reads"].map((id) =>
      Array.from(document.querySelectorAll(`#${id} li`), (item) => ({ text: item.textContent,
        name: item.querySelector(".name")?.textContent ?? null,
        time: item.querySelector("time")?.dateTime ?? null,
        whole: item.scrollWidth <= item.clientWidth }))),
    readsChosen: text("reads-chosen"),
    // Whether each picker's own text ("No file chosen") is hidden, and the both-at-once one's
    // accessible description.
    pickerTextHidden: ["dumps", "even-dump", "odd-dump", "more-reads"].map((id) =>
      getComputedStyle(document.getElementById(id)).color === "rgba(0, 0, 0, 0)"),
    bothDescribed: document.getElementById("dumps").getAttribute("aria-describedby")
      .split(" ").map((id) => document.getElementById(id).textContent).join(" "),
  };
}

// The dump check as the page shows it. Its pictures are read back only here, each through a copy
// of its own: Chromium warns of a canvas read back more than once.
function checkInPage() {
  return {
    hidden: document.getElementById("check").hidden,
    findings: Array.from(document.querySelectorAll("#findings li"),
      (item) => [item.dataset.finding, item.dataset.dump]),
    kinds: Array.from(document.querySelectorAll("#findings li"), (item) => item.dataset.kind),
    texts: Array.from(document.querySelectorAll("#findings li"), (item) => item.textContent),
    noFault: !document.getElementById("no-fault").hidden,
    noFaultText: document.getElementById("no-fault").textContent,
    // Each picture's size, its text alternative, its first dot and first strip's mark, the
    // offsets whose dots are red, and the rows that the second strip marks.
    pictures: ["even-picture", "odd-picture"].map((id) => {
      const canvas = document.getElementById(id);
      const copy = document.createElement("canvas");
      [copy.width, copy.height] = [canvas.width, canvas.height];
      const context = copy.getContext("2d");
      context.drawImage(canvas, 0, 0);
      const dots = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const dot = (x, y) => dots.subarray(4 * (y * canvas.width + x),
        4 * (y * canvas.width + x + 1));
      const red = [];
      const rowsMarked = [];
      for (let y = 0; y < canvas.height; y += 1) {
        for (let x = 0; x < 128; x += 1) {
          if (dot(x, y).join() === "255,0,0,255") {
            red.push(128 * y + x);
          }
        }
        if (dot(canvas.width - 1, y)[3] > 0) {
          rowsMarked.push(y);
        }
      }
      return { width: canvas.width, height: canvas.height,
        label: canvas.getAttribute("aria-label"), first: dots[0],
        marked: dot(131, 0)[3] > 0, red, rowsMarked };
    }),
    imageTexts: document.getElementById("texts").textContent.split("\n"),
  };
}

// The codes whose findings are notes, of an image that is right; the others' are faults.
const noteCodes = ["double-same", "double-lower", "read-both", "read-size", "reads-agree"];

// The dump check after a run: its findings, each a code and a dump, and their kinds; where the
// step gives them, the console's lines for the same files, word for word; the pictures, drawn,
// with their text alternatives, which describe the picture and repeat no finding, and their red
// dots where the reads differ; the texts found in the image.
function checkFindings(check, step, chosenFiles, reads) {
  assert.equal(check.hidden, false, "the dump check is hidden");
  assert.deepEqual(check.findings, step.findings, "the dump check's findings");
  const kinds = step.findings.map(([code]) => (noteCodes.includes(code) ? "note" : "fault"));
  assert.deepEqual(check.kinds, kinds, "the kinds of the findings");
  assert.equal(check.noFault, !kinds.includes("fault"), "the line that no fault was found");
  if (check.noFault) {
    // The console's own line, which counts the further reads of each chip that were compared.
    assert.equal(check.noFaultText, step.noFaultLine ?? "No fault found in MT32A.BIN and " +
      "MT32B.BIN.", "the line that no fault was found, as the console prints it");
  }
  // The page's line is "DUMP: SENTENCE", or "DUMP, a note: SENTENCE"; the console's
  // "DUMP: CODE: SENTENCE".
  const sentences = check.findings.map(([code, dump], index) => {
    const name = dump === "both" ? "MT32A.BIN and MT32B.BIN" : dump;
    const lead = `${name}${kinds[index] === "note" ? ", a note" : ""}: `;
    assert.ok(check.texts[index].startsWith(lead), check.texts[index]);
    return { name, code, sentence: check.texts[index].slice(lead.length) };
  });
  if (step.lines !== undefined) {
    assert.deepEqual(sentences.map(({ name, code, sentence }) => `${name}: ${code}: ${sentence}`),
      step.lines, "the findings as the console prints them");
  }
  check.pictures.forEach((picture, index) => {
    assert.deepEqual([picture.width, picture.height], [144, 256], "the picture's size");
    const dumpName = ["MT32A.BIN", "MT32B.BIN"][index];
    assert.ok(picture.label.startsWith(`${dumpName}, the ${index === 0 ? "even" : "odd"}-byte ` +
      "dump, as a picture: "), picture.label);
    for (const { sentence } of sentences) {
      assert.ok(!picture.label.includes(sentence),
        `the picture repeats a finding: ${picture.label}`);
    }
    if (step.pictures !== undefined) {
      assert.equal(picture.label, step.pictures[index], "the picture's text alternative");
    }
    // An erased chip is white, and its strip marks each block.
    if (step.findings.some(([code, dump]) => code === "constant" && dump === dumpName)) {
      assert.deepEqual([picture.first, picture.marked], [255, true], "an erased chip's picture");
    }
    // Red where the reads of its dump differ from it or from each other, and nowhere else; the
    // second strip marks their rows.
    const differing = [];
    const own = reads.filter((read) => read.match === dumpName || read.match === "both");
    const bytes = chosenFiles[index].content;
    for (let offset = 0; own.length > 0 && offset < dumpSize; offset += 1) {
      if (own.some((read) => read.content[offset] !== bytes[offset])) {
        differing.push(offset);
      }
    }
    assert.deepEqual(picture.red, differing, `the red dots of ${dumpName}'s picture`);
    assert.deepEqual(picture.rowsMarked, [...new Set(differing.map((offset) => offset >> 7))],
      `the rows marked beside ${dumpName}'s picture`);
  });
  for (const line of step.texts ?? []) {
    assert.ok(check.imageTexts.includes(line),
      `the texts hold "${line}": ${check.imageTexts.join(" | ")}`);
  }
}

// The further reads as the page shows them: each in its dump's slot once a run has matched it,
// in both where it matches both, under the reads' picker where it matches neither or before a
// run; each with its whole name, its size and its time of change, as it was when chosen.
function checkReads(shown, reads) {
  const prefixes = { "MT32A.BIN": [0, "Further read: "], "MT32B.BIN": [1, "Further read: "],
    none: [2, "Matches neither dump: "] };
  const expected = [[], [], []];
  for (const read of reads) {
    const places = read.match === null ? [[2, "Not matched yet: "]] : read.match === "both"
      ? [0, 1].map((list) => [list, "Further read, which matches both dumps: "])
      : [prefixes[read.match]];
    for (const [list, words] of places) {
      expected[list].push({ read, words });
    }
  }
  assert.deepEqual(shown.readLists.map((list) => list.map((item) => item.name)),
    expected.map((list) => list.map(({ read }) => read.name)), "the further reads shown");
  expected.forEach((list, index) => list.forEach(({ read, words }, at) => {
    const item = shown.readLists[index][at];
    assert.ok(item.whole, `the name "${read.name}" is cut`);
    assert.ok(item.text.startsWith(`${words}${read.name}, ${read.size.toLocaleString("en")} ` +
      "bytes, changed "), item.text);
    assert.ok(Math.abs(Date.parse(item.time) - read.changed) < 1000,
      `the time of change shown, ${item.time}, is not the file's, ${new Date(read.changed)}`);
  }));
  assert.equal(shown.readsChosen, reads.length === 0 ? "None chosen yet."
    : `Took ${reads.length === 1 ? "1 further read" : `${reads.length} further reads`}.`,
  "the reads picker's own line");
  assert.equal(shown.pickerTextHidden[3], reads.length > 0,
    "the reads picker's own text hidden once the page holds reads");
}

// The page's own view of the slots against the files as they were when chosen: each whole name,
// never cut, its size and its time of change.
function checkSlots(shown, chosenFiles) {
  chosenFiles.forEach((file, index) => {
    const view = shown.slots[index];
    assert.equal(shown.pickerTextHidden[index + 1], file !== null,
      "the picker's own text hidden once the page holds a file for it");
    if (file === null) {
      assert.equal(view.text, "None chosen yet.");
      return;
    }
    assert.equal(view.name, file.name, "the name shown");
    assert.ok(view.whole, `the name "${file.name}" is cut`);
    if (file.size === null) {
      return;
    }
    assert.ok(view.text.startsWith(
      `Chosen: ${file.name}, ${file.size.toLocaleString("en")} bytes, changed `), view.text);
    // WebKit gives the time in whole seconds.
    assert.ok(Math.abs(Date.parse(view.time) - file.changed) < 1000,
      `the time of change shown, ${view.time}, is not the file's, ${new Date(file.changed)}`);
  });
}

// What the page shows is what a user must see after the step: and an image, saved. Where the
// case sets the viewport, the outcome must be in it; elsewhere a browser's own bar, as
// MiniBrowser's for downloads, may shrink the viewport at any time.
async function checkOutcome(tab, step, chosenFiles, reads, runsBefore, { focus, viewport }) {
  if (step.image) {
    await waitInPage(tab, "the image", (runs) =>
      performance.getEntriesByName("choice to image").length > runs, runsBefore);
  } else if (step.note) {
    await waitInPage(tab, `the note ${step.note}`,
      (source) => new RegExp(source).test(document.getElementById("note").textContent),
      step.note.source);
  }
  if (step.findings) {
    await waitInPage(tab, "the dump check", () => performance.getEntriesByName("choice to check")
      .length >= performance.getEntriesByName("choice to image").length);
  }
  const shown = await tab.evaluate(shownInPage);
  assert.equal(shown.sideways, false, "the page scrolls sideways");
  if (step.findings) {
    checkFindings(await tab.evaluate(checkInPage), step, chosenFiles, reads);
  }
  checkSlots(shown, chosenFiles);
  checkReads(shown, reads);
  if (focus !== undefined) {
    assert.equal(shown.focus, focus, "the element that has the focus");
  }
  await checkAccessible(tab, "after the step");
  if (step.image) {
    const expected = interleaved(...chosenFiles.map((file) => file.content));
    assert.deepEqual({ message: shown.message, note: shown.note, linkHidden: shown.linkHidden,
      crc32: shown.crc32, sha1: shown.sha1 }, { message: "Done.", note: step.noteToo ?? "",
      linkHidden: false, crc32: crc32(expected),
      sha1: crypto.createHash("sha1").update(expected).digest("hex") });
    if (step.summary !== undefined) {
      assert.equal(shown.summary, step.summary, "the check's summary");
    }
    // Once the check has findings, its first one is brought into view instead of the outcome.
    if (viewport && step.findings?.length > 0) {
      assert.equal(shown.inView.firstFinding, true, "the first finding in the viewport");
    } else if (viewport) {
      assert.deepEqual([shown.inView.message, shown.inView.image], [true, true],
        "the message and the save link in the viewport");
    }
    // Before the image is saved: Firefox's window takes the focus from the page then, and the
    // focus ring of an element of a window without the focus is not drawn.
    if (step.tabs) {
      await checkTabs(tab, step.tabs);
    }
    await tab.click("#image");
    assert.ok((await savedImage()).equals(expected),
      "the saved image is not the interleaved dumps");
  } else if (step.note) {
    assert.deepEqual({ message: shown.message, summary: shown.summary,
      linkHidden: shown.linkHidden, outcomeHidden: shown.outcomeHidden },
    { message: "", summary: "", linkHidden: true, outcomeHidden: true });
    assert.ok(!viewport || shown.inView.note, "the note in the viewport");
  }
}

// axe-core, run in the page as the driver's own script, which the page's policy does not judge,
// finds no violation of WCAG 2.2 A or AA in the page as it is now, in the light and in the dark
// colour scheme. The page takes either (color-scheme: light dark), and the system's colours of
// the one it uses: its root set to the dark one is what a browser in dark mode gives it, in every
// engine, where no driver can set dark mode for one page in all three.
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");
async function checkAccessible(tab, state) {
  if (!(await tab.evaluate(() => window.axe !== undefined))) {
    await tab.run(axeSource);
  }
  const found = await tab.evaluate(async () => {
    const root = document.documentElement;
    const results = [];
    for (const scheme of ["light", "dark"]) {
      root.style.colorScheme = scheme;
      const run = await window.axe.run(document, { runOnly: { type: "tag",
        values: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22a", "wcag22aa"] } });
      results.push({ scheme, background: getComputedStyle(root).backgroundColor,
        violations: run.violations.map((violation) => `${violation.id}: ` +
          violation.nodes.map((node) => node.target.join(" ")).join(", ")) });
    }
    root.removeAttribute("style");
    return results;
  });
  // That the dark run was dark: the page's background is another colour there.
  assert.notEqual(found[0].background, found[1].background, "the page's background in the dark");
  for (const { scheme, violations } of found) {
    assert.deepEqual(violations, [], `accessibility violations ${state}, in the ${scheme} scheme`);
  }
}

// The status regions are in the page, rendered and empty, before anything is said in them.
const statusRegions = ["note", "message", "summary", "split-lines"];
async function checkFreshPage(tab) {
  const regions = await tab.evaluate((ids) => ids.map((id) => {
    const region = document.getElementById(id);
    return { id, role: region.getAttribute("role"), text: region.textContent,
      rendered: region.getClientRects().length > 0 };
  }), statusRegions);
  assert.deepEqual(regions, statusRegions.map((id) =>
    ({ id, role: "status", text: "", rendered: true })));
  await checkAccessible(tab, "in the fresh page");
}

// Where Tab goes after a click on the page's heading, as often as the step expects elements,
// and whether each element shows a focus ring there.
async function checkTabs(tab, expected) {
  await tab.click("h1");
  const reached = [];
  for (let press = 0; press < expected.length; press += 1) {
    await tab.pressTab();
    reached.push(await tab.evaluate(() => {
      const element = document.activeElement;
      if (element === null || element === document.body) {
        return null;
      }
      const style = getComputedStyle(element);
      return { id: element.id, ring: element.matches(":focus-visible") &&
        style.outlineStyle !== "none" && parseFloat(style.outlineWidth) > 0 };
    }));
  }
  assert.deepEqual(reached, expected, "where Tab goes, and its focus ring");
}

// Each file a case chose, as the tool must see it: its first bytes.
function contentOf(file) {
  return Buffer.isBuffer(file) ? file : file.start;
}

// A file as it is when chosen, for its slot.
function chosenFile(scratch, name, files) {
  const file = path.join(scratch, name);
  const status = fs.statSync(file);
  return { name: path.basename(name), content: files[name].folder ? Buffer.alloc(0) :
    contentOf(files[name]), size: status.isDirectory() ? null : status.size,
  changed: status.mtimeMs };
}

// Which slots the files given together go to, by their names.
function slotsByName(names) {
  return names.map((name) => [["MT32A.BIN", "MT32B.BIN"].indexOf(path.basename(name).toUpperCase()),
    name]).filter(([slot]) => slot >= 0);
}

for (const testCase of cases) {
  const skip = testCase.browsers !== undefined && !testCase.browsers.includes(browserName) &&
    `only in ${testCase.browsers.join(" and ")}: ${testCase.because}`;
  test(testCase.name, { timeout: caseTimeout, skip }, async (context) => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "page-case-"));
    const where = (name) => path.join(scratch, name);
    const files = { ...testCase.files };
    for (const [name, file] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(where(name)), { recursive: true });
      if (file.folder) {
        fs.mkdirSync(where(name));
        continue;
      }
      fs.writeFileSync(where(name), contentOf(file));
      if (!Buffer.isBuffer(file)) {
        fs.truncateSync(where(name), file.size);
      }
    }
    const tab = browserName === "webkit" ? webKitTab() : await puppeteerTab();
    try {
      if (testCase.viewport !== undefined) {
        const cannot = await tab.viewport(...testCase.viewport);
        if (cannot) {
          context.skip(cannot);
          return;
        }
      }
      serverLog = [];
      const url = browserName === "chromium" || testCase.fromFile
        ? pathToFileURL(pageFile).href
        : `http://127.0.0.1:${server.address().port}${pagePath}`;
      await tab.open(url);
      await waitInPage(tab, "the page's script",
        () => document.getElementById("dumps")?.disabled === false);
      await checkFreshPage(tab);
      if (testCase.focus !== undefined) {
        await tab.evaluate((id) => document.getElementById(id).focus(), testCase.focus);
      }

      const chosenFiles = [null, null];
      // The further reads as chosen, each with the dump that the page must have matched it to.
      let reads = [];
      // What the both-at-once picker's description must say, once it took a dump.
      let bothTook = null;
      let runs = 0;
      for (const step of testCase.steps) {
        // A dropped folder gives the files directly inside it.
        const given = (step.dumps ?? step.drop ?? []).flatMap((name) =>
          (step.drop && fs.statSync(where(name)).isDirectory()
            ? fs.readdirSync(where(name)).map((inside) => path.join(name, inside)) : [name]));
        slotsByName(given).forEach(([slot, name]) => {
          chosenFiles[slot] = chosenFile(scratch, name, files);
        });
        if (step.dumps) {
          await tab.choose("#dumps", step.dumps.map(where));
          const took = step.dumps.filter((name) => slotsByName([name]).length > 0);
          if (took.length > 0) {
            bothTook = `Took ${took.map((name) => path.basename(name)).join(" and ")}.`;
          }
        } else if (step.drop) {
          await tab.drop(step.drop.map(where));
        } else if (step.reads || step.dropReads) {
          reads = (step.reads ?? step.dropReads).map((name) =>
            ({ ...chosenFile(scratch, name, files), match: null }));
          if (step.reads) {
            await tab.choose("#more-reads", step.reads.map(where));
          } else {
            await tab.drop(step.dropReads.map(where), "#more-reads");
          }
        } else if (step.even || step.odd) {
          chosenFiles[step.even ? 0 : 1] = chosenFile(scratch, step.even || step.odd, files);
          await tab.choose(step.even ? "#even-dump" : "#odd-dump", [where(step.even || step.odd)]);
        } else if (step.cancel) {
          await tab.cancel(`#${step.cancel}-dump`);
        } else if (step.write) {
          for (const [name, bytes] of Object.entries(step.write)) {
            fs.writeFileSync(where(name), bytes);
            files[name] = bytes;
          }
        } else if (step.truncate) {
          fs.truncateSync(where(step.truncate[0]), step.truncate[1]);
        } else if (step.remove) {
          fs.rmSync(where(step.remove));
        } else if (step.tabs) {
          await checkTabs(tab, step.tabs);
        }
        // Each run matches the reads afresh.
        if (step.image) {
          reads.forEach((read, index) => {
            read.match = step.matches?.[index] ?? read.match;
          });
        }
        if (step.image || step.note || step.cancel) {
          await checkOutcome(tab, step, chosenFiles, reads, runs, testCase);
          const shown = await tab.evaluate(shownInPage);
          assert.deepEqual([shown.pickerTextHidden[0], shown.bothDescribed],
            [bothTook !== null, bothTook ?? ""], "the both-at-once picker's text and description");
        }
        if (step.image) {
          runs += 1;
        }
      }

      assert.deepEqual(await tab.evaluate(() => window.policyViolations), [], "policy violations");
      if (tab.reports !== null) {
        assert.deepEqual(tab.reports.consoleLines, [], "console lines");
        // Firefox reports the icon, a data: URL in the page, and the saved image's blob: URL.
        const icon = await tab.evaluate(() => document.querySelector("link[rel=icon]").href);
        const elsewhere = tab.reports.requests.filter((requested) => requested !== url &&
          requested !== icon && !requested.startsWith("blob:"));
        assert.deepEqual(elsewhere, [], "requests beyond the page's own file, as the browser saw");
        // That the browser reports requests at all: Firefox does not for a file:// page.
        if (browserName === "chromium" || url.startsWith("http:")) {
          assert.ok(tab.reports.requests.includes(url),
            "the browser reported no request, not even the page's");
        }
      }
      if (url.startsWith("http:")) {
        assert.deepEqual(serverLog, [pagePath], "requests the server got");
      }
    } finally {
      await tab.close();
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  });
}

// Where no script runs, as in the Files app's preview on an iPad or iPhone, the page says what
// it needs and where to open it, and its pickers stay disabled.
test("where no script runs", { timeout: caseTimeout, skip: browserName !== "chromium" &&
  "only in Chromium, whose DevTools protocol turns scripts off for one page" }, async () => {
  const page = await browser.newPage();
  try {
    await page.setJavaScriptEnabled(false);
    await page.goto(pathToFileURL(pageFile).href);
    const shown = await page.$eval("body", (body) => ({ text: body.innerText,
      disabled: Array.from(document.querySelectorAll("input"), (input) => input.disabled) }));
    assert.match(shown.text.replace(/\s+/g, " "), new RegExp("This page needs JavaScript, " +
      "which is off here\\. On an iPad or iPhone, open it from a web address, not from the " +
      "Files app"));
    assert.deepEqual(shown.disabled, [true, true, true, true, true]);
  } finally {
    await page.close();
  }
});

// Chip files from an image: the image chosen through the part's own picker, or dropped onto the
// part, under any name. The page must show the lines that control-rom-split prints, taken here
// from sums and CRCs of this file's own, and each save link must give that chip file's bytes; an
// image of the wrong size gets the console's message and no link.
const chipFileNames = ["MT32A-27C256.BIN", "MT32B-27C256.BIN", "MT32A-27C512.BIN",
  "MT32B-27C512.BIN"];
function chipFilesOf(image) {
  const lanes = [0, 1].map((lane) => Buffer.from(image.filter((_, offset) => offset % 2 === lane)));
  return [...lanes, ...lanes.map((lane) => Buffer.concat([lane, lane]))];
}
function chipFileLines(image) {
  const hex = (value, digits) => value.toString(16).toUpperCase().padStart(digits, "0");
  return chipFilesOf(image).map((bytes, index) => {
    const sum = bytes.reduce((total, byte) => total + byte, 0);
    return `${chipFileNames[index]}: ${bytes.length.toLocaleString("en")} bytes, CRC-32 ` +
      `${crc32(bytes).toUpperCase()}, sum-16 ${hex(sum % 0x10000, 4)}, sum-32 ${hex(sum, 8)}`;
  }).concat("Done.").join("\n");
}
const splitCases = [
  { name: "chip files from an image of another name", file: "my image.rom",
    image: dump(2 * dumpSize, 71) },
  { name: "chip files from an image dropped onto its part", file: "MT32_CONTROL.ROM",
    image: dump(2 * dumpSize, 72), drop: true, browsers: ["chromium"], because: dropOnly },
  { name: "an image one byte short", file: "short.rom", image: dump(2 * dumpSize - 1, 73),
    message: "MT32_CONTROL.ROM holds 65,535 bytes, not 65,536." },
  { name: "an image one byte long", file: "long.rom", image: dump(2 * dumpSize + 1, 74),
    message: "MT32_CONTROL.ROM holds more than 65,536 bytes." },
];

// Waits for the browser to save the file, takes it away and returns its bytes.
async function savedDownload(name, size) {
  const saved = path.join(downloads, name);
  const deadline = Date.now() + caseTimeout / 2;
  for (;;) {
    const names = fs.readdirSync(downloads);
    if (names.length === 1 && names[0] === name && fs.statSync(saved).size === size) {
      break;
    }
    assert.ok(Date.now() < deadline, `${name} was not saved; the downloads hold ${names}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const bytes = fs.readFileSync(saved);
  fs.rmSync(saved);
  return bytes;
}

for (const splitCase of splitCases) {
  const skip = splitCase.browsers !== undefined && !splitCase.browsers.includes(browserName) &&
    `only in ${splitCase.browsers.join(" and ")}: ${splitCase.because}`;
  test(splitCase.name, { timeout: caseTimeout, skip }, async () => {
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "page-split-"));
    const imageFile = path.join(scratch, splitCase.file);
    fs.writeFileSync(imageFile, splitCase.image);
    const tab = browserName === "webkit" ? webKitTab() : await puppeteerTab();
    try {
      const url = browserName === "chromium" ? pathToFileURL(pageFile).href
        : `http://127.0.0.1:${server.address().port}${pagePath}`;
      await tab.open(url);
      await waitInPage(tab, "the page's script",
        () => document.getElementById("split-image")?.disabled === false);
      await checkFreshPage(tab);
      if (splitCase.drop) {
        await tab.drop([imageFile], "#split-heading");
      } else {
        await tab.choose("#split-image", [imageFile]);
      }
      await waitInPage(tab, "the split's lines",
        () => document.getElementById("split-lines").textContent !== "");
      const shown = await tab.evaluate(() => ({
        lines: document.getElementById("split-lines").textContent,
        linksHidden: document.getElementById("split-files").hidden,
        note: document.getElementById("note").textContent,
        message: document.getElementById("message").textContent }));
      await checkAccessible(tab, "after the split");
      const expected = splitCase.message ?? chipFileLines(splitCase.image);
      assert.deepEqual(shown, { lines: expected, linksHidden: splitCase.message !== undefined,
        note: "", message: "" });
      if (splitCase.message === undefined) {
        const files = chipFilesOf(splitCase.image);
        for (const [index, name] of chipFileNames.entries()) {
          await tab.click(`#split-${name.replace(".BIN", "")}`);
          assert.ok((await savedDownload(name, files[index].length)).equals(files[index]),
            `the saved ${name} is not the image's chip file`);
        }
      }
      assert.deepEqual(await tab.evaluate(() => window.policyViolations), [], "policy violations");
      if (tab.reports !== null) {
        assert.deepEqual(tab.reports.consoleLines, [], "console lines");
      }
    } finally {
      await tab.close();
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  });
}
