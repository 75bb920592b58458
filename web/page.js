// The page's own part. The tool is the script after this one, which emscripten made from the
// C++ sources, with its wasm in toolWasmBase64; it has run when the document has been parsed. This part moves the chosen dumps into a fresh
// instance of the tool, runs its main() and shows its message, its image and the image's sums.
// Once the page is ready, it compiles the wasm, makes one run of its own on empty dumps, so that
// the first run of the user's runs no code for the first time, and keeps one fresh instance
// ahead; every run still has an instance whose memory and files no other run touched.
(() => {
  "use strict";
  // The tool reads at most 32,768 bytes of a dump; with one byte more, a longer dump is still
  // longer to it, and a file of gigabytes costs no more than a full dump.
  const bytesHandedOver = 32769;
  const imageName = "MT32_CONTROL.ROM";

  const element = (id) => document.getElementById(id);
  // Each slot holds the file taken for it, as it was when it was chosen (see take), or null.
  const slots = [
    { dumpName: "MT32A.BIN", what: "the even-byte dump", input: element("even-dump"),
      view: element("even-chosen"), taken: null },
    { dumpName: "MT32B.BIN", what: "the odd-byte dump", input: element("odd-dump"),
      view: element("odd-chosen"), taken: null },
  ];
  const bothDumps = element("dumps");
  const result = element("result");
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

  // A file as it is chosen: its name, size and time of change, and its first bytes, whose read
  // starts at once. The size is asked first, before anything can wait: Chromium takes a File's
  // size from the disk when it is first asked, and then reads no more than that, without an
  // error, even none of a file removed meanwhile; Firefox reads whatever the file holds at the
  // read. A read of fewer bytes than the size said is a failure, never a shorter dump.
  function take(file, what) {
    const size = file.size;
    const wanted = Math.min(size, bytesHandedOver);
    const unreadable = `"${file.name}", ${what}, could not be read: it may be a folder, ` +
      "or have been moved, changed or removed since it was chosen. Choose it again.";
    const bytes = file.slice(0, wanted).arrayBuffer().then((buffer) => {
      if (buffer.byteLength !== wanted) {
        throw new Error(unreadable);
      }
      return new Uint8Array(buffer);
    }, () => {
      throw new Error(unreadable);
    });
    return { name: file.name, size, lastModified: file.lastModified, bytes };
  }

  // The slot's line beside its picker: the whole name of the file taken, its size and its time.
  function showSlot(slot) {
    if (slot.taken === null) {
      slot.view.textContent = "None chosen yet.";
      return;
    }
    const name = document.createElement("code");
    name.className = "name";
    name.textContent = slot.taken.name;
    const time = document.createElement("time");
    time.dateTime = new Date(slot.taken.lastModified).toISOString();
    time.textContent = timeText(slot.taken.lastModified);
    slot.view.replaceChildren("Chosen: ", name, `, ${sizeText(slot.taken.size)} bytes, changed `,
      time);
  }
  // As the page's language writes a size, and as the user's a time; the first call of each takes
  // milliseconds to set the language up.
  const sizeText = (size) => size.toLocaleString("en");
  const timeText = (time) => new Date(time).toLocaleString();

  // The wasm, compiled once, and the instance kept ahead for the next run, if any.
  let compiledTool = null;
  let spareTool = null;
  const toolLoaded = new Promise((resolve) => {
    document.addEventListener("DOMContentLoaded", resolve, { once: true });
  });
  // A new instance of the tool, with the lines it prints; its wasm is instantiated afresh.
  async function freshTool() {
    await toolLoaded;
    compiledTool ??= WebAssembly.compile(
      Uint8Array.from(atob(toolWasmBase64), (character) => character.charCodeAt(0)));
    const output = [];
    const printed = (line) => output.push(line);
    const instantiateWasm = (imports, receive) => {
      compiledTool.then(async (compiled) =>
        receive(await WebAssembly.instantiate(compiled, imports), compiled));
      return {};
    };
    const tool = await createCombiner({ instantiateWasm, print: printed, printErr: printed });
    return { tool, output };
  }

  // Runs main() once, in the instance kept ahead or a new one. The instance is taken before
  // anything waits, so that no two runs, however close, get the same one.
  async function runTool(dumps) {
    const instance = spareTool ?? freshTool();
    spareTool = null;
    const { tool, output } = await instance;
    tool.FS.mkdir("/dumps");
    tool.FS.chdir("/dumps");
    slots.forEach((slot, index) => tool.FS.writeFile(slot.dumpName, dumps[index]));
    const status = tool.callMain([]);
    const image = status === 0 ? tool.FS.readFile(imageName) : null;
    return { message: output.join("\n"), image };
  }
  function keepToolAhead() {
    spareTool ??= freshTool();
  }

  // The line that names the dumps not chosen yet, if any.
  function missingNote() {
    const missing = slots.filter((slot) => slot.taken === null);
    if (missing.length === 0) {
      return [];
    }
    return ["Still missing: " +
      missing.map((slot) => `${slot.dumpName}, ${slot.what}`).join(", and ") + "."];
  }

  // What the page says, all at once, so that each status region is announced once: its own
  // lines, then the tool's message. The outcome is brought into view; the focus stays.
  function say(lines, toolMessage) {
    note.textContent = lines.join("\n");
    message.textContent = toolMessage;
    result.scrollIntoView({ block: "nearest" });
  }

  // Runs the tool on the dumps taken, once both are; the notes are the page's own lines.
  async function chosen(notes) {
    const choice = ++latestChoice;
    const chosenAt = performance.now();
    const reads = Promise.allSettled(slots.map((slot) => slot.taken?.bytes ?? null));
    showNoImage();
    note.textContent = "";
    message.textContent = "";
    slots.forEach(showSlot);
    const dumps = await reads;
    if (choice !== latestChoice) {
      return;
    }
    const unreadable = dumps.filter((read) => read.status === "rejected")
      .map((read) => read.reason.message);
    const missing = missingNote();
    if (unreadable.length > 0 || missing.length > 0) {
      say(notes.concat(unreadable, missing), "");
      return;
    }
    const run = await runTool(dumps.map((read) => read.value));
    setTimeout(keepToolAhead);
    if (run.image !== null) {
      // The SHA-1 is taken on another thread, meanwhile the rest.
      const sum = sha1(run.image);
      const crc = crc32(run.image);
      const saved =
        URL.createObjectURL(new Blob([run.image], { type: "application/octet-stream" }));
      const sumText = await sum;
      if (choice !== latestChoice) {
        URL.revokeObjectURL(saved);
        return;
      }
      element("crc32").textContent = crc;
      element("sha1").textContent = sumText;
      imageLink.href = saved;
      outcome.hidden = false;
      imageLink.hidden = false;
    } else if (choice !== latestChoice) {
      return;
    }
    say(notes, run.message);
    if (run.image !== null) {
      performance.measure("choice to image", { start: chosenAt });
    }
  }

  // Files given together, picked or dropped, go to the slots their names say, in any case; a
  // file of another name is not guessed at.
  function chosenByName(files) {
    const notes = [];
    let placed = false;
    for (const file of files) {
      const slot = slots.find((candidate) => candidate.dumpName === file.name.toUpperCase());
      if (slot === undefined) {
        notes.push(`"${file.name}" is not named MT32A.BIN or MT32B.BIN, so it was not used: ` +
          "choose it with the even-byte or the odd-byte picker instead.");
        continue;
      }
      slot.taken = take(file, slot.what);
      placed = true;
    }
    if (placed) {
      chosen(notes);
    } else {
      // Nothing changed but what the page says of these files.
      note.textContent = notes.concat(missingNote()).join("\n");
      result.scrollIntoView({ block: "nearest" });
    }
  }

  // A picker is emptied as soon as its files are taken, so that choosing the same file again,
  // read anew or from another folder, is a change too: browsers fire none for the file that a
  // picker already holds. A dialogue that was cancelled leaves the picker empty, and changes
  // nothing.
  bothDumps.addEventListener("change", () => {
    const files = Array.from(bothDumps.files);
    bothDumps.value = "";
    if (files.length > 0) {
      chosenByName(files);
    }
  });
  for (const slot of slots) {
    slot.input.addEventListener("change", () => {
      const file = slot.input.files[0];
      if (file !== undefined) {
        slot.taken = take(file, slot.what);
        slot.input.value = "";
        chosen([]);
      }
    });
  }
  document.addEventListener("dragover", (event) => {
    event.preventDefault();
    event.dataTransfer.dropEffect = "copy";
  });
  document.addEventListener("drop", (event) => {
    event.preventDefault();
    chosenByName(Array.from(event.dataTransfer.files));
  });
  for (const input of [bothDumps, ...slots.map((slot) => slot.input)]) {
    input.disabled = false;
  }
  performance.mark("ready");
  // The run of the page's own, on two dumps of zeros, with the sums of its image and the texts of
  // a slot.
  toolLoaded.then(() => setTimeout(async () => {
    sizeText(0);
    timeText(0);
    const run = await runTool([new Uint8Array(32768), new Uint8Array(32768)]);
    if (run.image !== null) {
      crc32(run.image);
      await sha1(run.image);
    }
    keepToolAhead();
  }));
})();
