// The page's own part. The tool is the script before this one, which emscripten made from the
// C++ sources, with its wasm in toolWasmBase64. This part moves the chosen dumps into a fresh
// instance of the tool, runs its main() and shows its message, its image and the image's sums.
(() => {
  "use strict";
  // The tool reads at most 32,768 bytes of a dump; with one byte more, a longer dump is still
  // longer to it, and a file of gigabytes costs no more than a full dump.
  const bytesHandedOver = 32769;
  const imageName = "MT32_CONTROL.ROM";
  const toolWasm = Uint8Array.from(atob(toolWasmBase64), (character) => character.charCodeAt(0));

  const element = (id) => document.getElementById(id);
  const slots = [
    { dumpName: "MT32A.BIN", what: "the even-byte dump", input: element("even-dump"), file: null },
    { dumpName: "MT32B.BIN", what: "the odd-byte dump", input: element("odd-dump"), file: null },
  ];
  const bothDumps = element("dumps");
  const note = element("note");
  const message = element("message");
  const outcome = element("outcome");
  const imageLink = element("image");
  // Each choice supersedes the runs of the choices before it, which may still be reading.
  let latestChoice = 0;

  // CRC-32 as zip and the ROM lists have it, a byte at a time through a table of 256.
  const crcTable = Uint32Array.from({ length: 256 }, (_, index) => {
    let crc = index;
    for (let bit = 0; bit < 8; bit += 1) {
      crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
    }
    return crc;
  });
  function crc32(bytes) {
    let crc = -1;
    for (const byte of bytes) {
      crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    }
    return ((crc ^ -1) >>> 0).toString(16).padStart(8, "0");
  }

  async function sha1(bytes) {
    if (!crypto.subtle) {
      return "(only shown on a page from a file, or from an https address)";
    }
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-1", bytes));
    return Array.from(digest, (byte) => byte.toString(16).padStart(2, "0")).join("");
  }

  function showNoImage() {
    outcome.hidden = true;
    imageLink.hidden = true;
    if (imageLink.href) {
      URL.revokeObjectURL(imageLink.href);
      imageLink.removeAttribute("href");
    }
  }

  async function showImage(image, choice, chosenAt) {
    const sum = await sha1(image);
    if (choice !== latestChoice) {
      return;
    }
    element("crc32").textContent = crc32(image);
    element("sha1").textContent = sum;
    imageLink.href = URL.createObjectURL(new Blob([image], { type: "application/octet-stream" }));
    outcome.hidden = false;
    imageLink.hidden = false;
    performance.measure("choice to image", { start: chosenAt });
  }

  // The first bytes of the dump, as the tool is to see them; a file that cannot be read gives
  // the line that says so.
  async function readDump(slot) {
    try {
      return new Uint8Array(await slot.file.slice(0, bytesHandedOver).arrayBuffer());
    } catch {
      throw new Error(`"${slot.file.name}", ${slot.what}, could not be read: it may be a folder, ` +
        "or have been moved, changed or removed since it was chosen. Choose it again.");
    }
  }

  function runTool(dumps) {
    const output = [];
    const printed = (line) => output.push(line);
    const settings = { wasmBinary: toolWasm, print: printed, printErr: printed };
    return createCombiner(settings).then((tool) => {
      tool.FS.mkdir("/dumps");
      tool.FS.chdir("/dumps");
      slots.forEach((slot, index) => tool.FS.writeFile(slot.dumpName, dumps[index]));
      const status = tool.callMain([]);
      const image = status === 0 ? tool.FS.readFile(imageName) : null;
      return { message: output.join("\n"), image };
    });
  }

  // The line that names the dumps not chosen yet, if any.
  function missingNote() {
    const missing = slots.filter((slot) => slot.file === null);
    if (missing.length === 0) {
      return [];
    }
    return ["Still missing: " +
      missing.map((slot) => `${slot.dumpName}, ${slot.what}`).join(", and ") + "."];
  }

  // Runs the tool on the dumps chosen, once both are; the notes are the page's own lines.
  async function chosen(notes) {
    const choice = ++latestChoice;
    const chosenAt = performance.now();
    showNoImage();
    message.textContent = "";
    const missing = missingNote();
    note.textContent = notes.concat(missing).join("\n");
    if (missing.length > 0) {
      return;
    }
    const reads = await Promise.allSettled(slots.map(readDump));
    if (choice !== latestChoice) {
      return;
    }
    const unreadable = reads.filter((read) => read.status === "rejected");
    if (unreadable.length > 0) {
      note.textContent = notes.concat(unreadable.map((read) => read.reason.message)).join("\n");
      return;
    }
    const run = await runTool(reads.map((read) => read.value));
    if (choice !== latestChoice) {
      return;
    }
    message.textContent = run.message;
    if (run.image !== null) {
      await showImage(run.image, choice, chosenAt);
    }
  }

  // The slot's own picker shows the slot's file, however it came, so that the page never shows two
  // different choices for one dump.
  function showInPicker(slot) {
    const transfer = new DataTransfer();
    transfer.items.add(slot.file);
    slot.input.files = transfer.files;
  }

  // Files given together, picked or dropped, go to the slots their names say, in any case; a
  // file of another name is not guessed at.
  function chosenByName(files) {
    const notes = [];
    let placed = false;
    for (const file of Array.from(files)) {
      const slot = slots.find((candidate) => candidate.dumpName === file.name.toUpperCase());
      if (slot === undefined) {
        notes.push(`"${file.name}" is not named MT32A.BIN or MT32B.BIN, so it was not used: ` +
          "choose it with the even-byte or the odd-byte picker instead.");
        continue;
      }
      slot.file = file;
      showInPicker(slot);
      placed = true;
    }
    bothDumps.value = "";
    if (placed) {
      chosen(notes);
    } else {
      note.textContent = notes.concat(missingNote()).join("\n");
    }
  }

  bothDumps.addEventListener("change", () => chosenByName(bothDumps.files));
  for (const slot of slots) {
    slot.input.addEventListener("change", () => {
      if (slot.input.files.length > 0) {
        slot.file = slot.input.files[0];
        chosen([]);
      } else if (slot.file !== null) {
        // Some browsers empty a picker whose dialogue was cancelled; the slot keeps its file.
        showInPicker(slot);
      }
    });
  }
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    chosenByName(event.dataTransfer.files);
  });
  for (const input of [bothDumps, ...slots.map((slot) => slot.input)]) {
    input.disabled = false;
  }
  performance.mark("ready");
})();
