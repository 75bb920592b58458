// The page's own part. The tool is the script after this one, which emscripten made from the
// C++ sources, with its wasm in toolWasmBase64; it has run when the document has been parsed.
// This part moves the chosen dumps, and any further reads of the chips, into a fresh instance of
// the tool, runs its main() and shows its message, its image and the image's sums, and after them
// the dump check's findings, a picture of each dump with the places where its reads differ, and
// the image's texts.
// Once the tool's script has run, the page compiles the wasm, makes one run of its own on dumps
// of its own, so that the user's first run runs no code for the first time, and keeps one fresh
// instance ahead; every run still has an instance whose memory and files no other run touched.
(() => {
  "use strict";
  // The tool reads at most 32,768 bytes of a dump; with one byte more, a longer dump is still
  // longer to it, and a file of gigabytes costs no more than a full dump.
  const bytesHandedOver = 32769;
  // The dump check looks at up to 65,536 bytes of each: a chip read as one twice the size shows
  // in the second half.
  const bytesChecked = 65536;
  const imageName = "MT32_CONTROL.ROM";

  const element = (id) => document.getElementById(id);
  // Each slot holds the file taken for it, as it was when it was chosen (see take), or null.
  // Its reads list shows the further reads that the last run matched to its dump.
  const slots = [
    { dumpName: "MT32A.BIN", what: "the even-byte dump", input: element("even-dump"),
      view: element("even-chosen"), reads: element("even-reads"), taken: null },
    { dumpName: "MT32B.BIN", what: "the odd-byte dump", input: element("odd-dump"),
      view: element("odd-chosen"), reads: element("odd-reads"), taken: null },
  ];
  // The further reads, taken as the dumps are, each with the dump that the last run matched it
  // to ("MT32A.BIN", "MT32B.BIN", "both" or "none"), or null before a run has matched it.
  let furtherReads = [];
  const moreReads = element("more-reads");
  const bothDumps = element("dumps");
  const result = element("result");
  const note = element("note");
  const message = element("message");
  const summary = element("summary");
  const outcome = element("outcome");
  const imageLink = element("image");
  const check = element("check");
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
    check.hidden = true;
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
    const wanted = Math.min(size, bytesChecked);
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

  // The whole name of a file taken, its size and its time, after the words that say what it is.
  function fileLine(words, taken) {
    const name = document.createElement("code");
    name.className = "name";
    name.textContent = taken.name;
    const time = document.createElement("time");
    time.dateTime = new Date(taken.lastModified).toISOString();
    time.textContent = timeText(taken.lastModified);
    return [words, name, `, ${sizeText(taken.size)} bytes, changed `, time];
  }
  // The slot's line beside its picker, and the further reads matched to its dump.
  function showSlot(slot) {
    slot.input.classList.toggle("holds", slot.taken !== null);
    slot.view.replaceChildren(...(slot.taken === null ? ["None chosen yet."]
      : fileLine("Chosen: ", slot.taken)));
    showReads(slot.reads, furtherReads.filter((read) =>
      read.match === slot.dumpName || read.match === "both").map((read) =>
      fileLine(read.match === "both" ? "Further read, which matches both dumps: "
        : "Further read: ", read)));
  }
  function showReads(list, lines) {
    list.replaceChildren(...lines.map((line) => {
      const item = document.createElement("li");
      item.append(...line);
      return item;
    }));
    list.hidden = lines.length === 0;
  }
  // The further reads' own line, and those of them that no slot shows: before a run has matched
  // them, and those that match neither dump.
  const readsChosen = element("reads-chosen");
  function showFurtherReads() {
    moreReads.classList.toggle("holds", furtherReads.length > 0);
    const count = furtherReads.length;
    readsChosen.textContent = count === 0 ? "None chosen yet."
      : `Took ${count === 1 ? "1 further read" : `${count} further reads`}.`;
    showReads(element("unmatched-reads"), furtherReads.filter((read) => read.match === null ||
      read.match === "none").map((read) => fileLine(read.match === null
      ? "Not matched yet: " : "Matches neither dump: ", read)));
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

  // The dump check, from the same C++ as control-rom-check, in the run's instance before its
  // main(), which ends the runtime, with the further reads, each its bytes, size and name. Gives
  // the findings, { code, kind, dump, sentence } each, where kind is "fault" or "note"; the dump
  // that each read matched; and for each dump the places where its reads differ, 1 a place.
  function checkDumps(tool, dumps, sizes, reads) {
    const buffers = [];
    const handOver = (bytes) => {
      const buffer = tool._malloc(Math.max(bytes.length, 1));
      tool.HEAPU8.set(bytes, buffer);
      buffers.push(buffer);
      return buffer;
    };
    for (const read of reads) {
      // The name as the C++ takes it: UTF-8, ended by a zero byte.
      const name = handOver(new TextEncoder().encode(`${read.name}\0`));
      tool._add_read_for_page(handOver(read.bytes), read.bytes.length, read.size, name);
    }
    const [even, odd] = dumps.map(handOver);
    const text = tool.UTF8ToString(tool._check_dumps_for_page(even, dumps[0].length, sizes[0],
      odd, dumps[1].length, sizes[1]));
    buffers.forEach((buffer) => tool._free(buffer));
    const findings = text.split("\n").filter((line) => line !== "").map((line) => {
      const [code, kind, dump, sentence] = line.split("\t");
      return { code, kind, dump, sentence };
    });
    const noFaultLine = tool.UTF8ToString(tool._no_fault_line_for_page());
    if (reads.length === 0) {
      return { findings, noFaultLine, matches: [], differing: [null, null] };
    }
    const matches = tool.UTF8ToString(tool._read_matches_for_page()).split("\n").slice(0,
      reads.length);
    const differing = [0, 1].map((side) => {
      const places = tool._differing_places_for_page(side);
      return places === 0 ? null : tool.HEAPU8.slice(places, places + 32768);
    });
    return { findings, noFaultLine, matches, differing };
  }

  // Checks the dumps and runs main() once, in the instance kept ahead or a new one. The instance
  // is taken before anything waits, so that no two runs, however close, get the same one.
  async function runTool(dumps, sizes, reads) {
    const instance = spareTool ?? freshTool();
    spareTool = null;
    const { tool, output } = await instance;
    const checked = checkDumps(tool, dumps, sizes, reads);
    tool.FS.mkdir("/dumps");
    tool.FS.chdir("/dumps");
    slots.forEach((slot, index) =>
      tool.FS.writeFile(slot.dumpName, dumps[index].subarray(0, bytesHandedOver)));
    const status = tool.callMain([]);
    const image = status === 0 ? tool.FS.readFile(imageName) : null;
    return { message: output.join("\n"), image, ...checked };
  }
  function keepToolAhead() {
    spareTool ??= freshTool();
  }

  // A dump's half of the image as a picture, one dot a byte, 128 bytes a row, white for 0xFF and
  // black for 0x00, and beside it a strip that marks each block of 256 bytes of one value. Where
  // its reads differ, the dot is red, and a second strip marks its row, so that a single place,
  // or a loose pin's pattern, shows at a glance.
  const half = 32768;
  const pictureRow = 128;
  const block = 256;
  const stripAt = pictureRow + 2;
  const readsStripAt = stripAt + 8;
  // The byte at an offset of the dump's half: one past the dump's end is 0xFF, as in the image.
  const byteAt = (bytes, offset) => (offset < bytes.length ? bytes[offset] : 0xff);
  // Each block's one value, or -1 where it holds more than one.
  function blockValues(bytes) {
    return Array.from({ length: half / block }, (_, index) => {
      const first = byteAt(bytes, index * block);
      for (let offset = index * block + 1; offset < (index + 1) * block; offset += 1) {
        if (byteAt(bytes, offset) !== first) {
          return -1;
        }
      }
      return first;
    });
  }
  function drawDump(canvas, bytes, differing) {
    const rows = half / pictureRow;
    canvas.width = readsStripAt + 6;
    canvas.height = rows;
    const context = canvas.getContext("2d");
    const picture = context.createImageData(pictureRow, rows);
    // A dot's four bytes at once: red, green and blue the byte, opaque, in either byte order.
    const dots = new Uint32Array(picture.data.buffer);
    const littleEndian = new Uint8Array(new Uint32Array([0x11223344]).buffer)[0] === 0x44;
    const opaque = littleEndian ? 0xff000000 : 0x000000ff;
    // Red, opaque: the same in either byte order.
    const red = 0xff0000ff;
    const grey = littleEndian ? 0 : 8;
    const differs = differing ?? new Uint8Array(half);
    const rowsDiffering = [];
    for (let offset = 0; offset < half; offset += 1) {
      if (differs[offset]) {
        dots[offset] = red;
        rowsDiffering[offset >> 7] = true;
      } else {
        dots[offset] = (opaque | (byteAt(bytes, offset) * 0x010101) << grey) >>> 0;
      }
    }
    context.putImageData(picture, 0, 0);
    context.fillStyle = "#d60";
    blockValues(bytes).forEach((value, index) => {
      if (value >= 0) {
        context.fillRect(stripAt, index * block / pictureRow, 6, block / pictureRow);
      }
    });
    context.fillStyle = "#f00";
    rowsDiffering.forEach((_, row) => context.fillRect(readsStripAt, row, 6, 1));
  }

  // The picture in words: how much of the dump's half is 0xFF, 0x00 and other bytes, where its
  // blocks of one value lie, and where its reads differ.
  const hexOffset = (offset) => `0x${offset.toString(16).toUpperCase().padStart(4, "0")}`;
  function share(count) {
    const percent = 100 * count / half;
    return count === 0 || count === half ? `${percent}%` : percent < 0.1 ? "under 0.1%"
      : percent > 99.9 ? "over 99.9%" : `${percent.toFixed(1)}%`;
  }
  function pictureText(slot, bytes, differing, readCount) {
    let blank = 0;
    let zero = 0;
    const places = [];
    for (let offset = 0; offset < half; offset += 1) {
      const value = byteAt(bytes, offset);
      blank += value === 0xff;
      zero += value === 0x00;
      if (differing?.[offset]) {
        places.push(offset);
      }
    }
    // The blocks of one value, as runs of blocks of the same value.
    const runs = [];
    blockValues(bytes).forEach((value, index) => {
      const last = runs[runs.length - 1];
      if (value >= 0 && last?.value === value && last.end === index * block) {
        last.end += block;
      } else if (value >= 0) {
        runs.push({ value, start: index * block, end: (index + 1) * block });
      }
    });
    const shown = 4;
    const runText = runs.slice(0, shown).map(({ value, start, end }) =>
      `${hexOffset(start)} to ${hexOffset(end - 1)}, all 0x${value.toString(16).toUpperCase()
        .padStart(2, "0")}`).join("; ") + (runs.length > shown
      ? `; and ${runs.length - shown} more` : "");
    const words = [`${slot.dumpName}, ${slot.what}, as a picture: ${share(blank)} 0xFF, ` +
      `${share(zero)} 0x00 and ${share(half - blank - zero)} other bytes; ` +
      (runs.length === 0 ? "no block of 256 bytes holds one value."
        : `blocks of 256 bytes of one value: ${runText}.`)];
    if (readCount > 0) {
      const reads = readCount === 1 ? "its further read" : `its ${readCount} further reads`;
      words.push(places.length === 0 ? `The dump and ${reads} agree: no dot is red.`
        : `The dump and ${reads} differ in ${places.length === 1 ? "1 place, red"
          : `${sizeText(places.length)} places, red`}, from ${hexOffset(places[0])} to ` +
          `${hexOffset(places[places.length - 1])}, in ${new Set(places.map((offset) =>
            Math.floor(offset / pictureRow))).size} of the 256 rows.`);
    }
    return words.join(" ");
  }

  // The texts in the image: runs of eight or more printable bytes, each with its offset.
  function textsIn(image) {
    const texts = [];
    let start = 0;
    for (let offset = 0; offset <= image.length; offset += 1) {
      const printable = offset < image.length && image[offset] >= 0x20 && image[offset] < 0x7f;
      if (printable) {
        continue;
      }
      if (offset - start >= 8) {
        texts.push(`${start.toString(16).padStart(5, "0")}  ` +
          String.fromCharCode(...image.subarray(start, offset)));
      }
      start = offset + 1;
    }
    return texts;
  }

  // The findings, the pictures and the texts of the run's dumps, after its outcome.
  function showCheck({ findings, noFaultLine, differing, matches }, dumps, image) {
    const list = element("findings");
    list.replaceChildren(...findings.map((finding) => {
      const item = document.createElement("li");
      item.dataset.finding = finding.code;
      item.dataset.dump = finding.dump;
      item.dataset.kind = finding.kind;
      const name = finding.dump === "both" ? "MT32A.BIN and MT32B.BIN" : finding.dump;
      // A note tells of an image that is right, and says so before its sentence.
      item.textContent = `${name}${finding.kind === "note" ? ", a note" : ""}: ${finding.sentence}`;
      return item;
    }));
    // As the console says it, after notes alone too, with how many reads of each chip were compared.
    element("no-fault").textContent = noFaultLine;
    element("no-fault").hidden = findings.some((finding) => finding.kind === "fault");
    slots.forEach((slot, index) => {
      const canvas = element(`${index === 0 ? "even" : "odd"}-picture`);
      drawDump(canvas, dumps[index], differing[index]);
      const readCount = matches.filter((match) =>
        match === slot.dumpName || match === "both").length;
      canvas.setAttribute("aria-label",
        pictureText(slot, dumps[index], differing[index], readCount));
    });
    const texts = image === null ? [] : textsIn(image);
    element("texts").textContent = texts.length > 0 ? texts.join("\n") : "(none)";
    check.hidden = false;
    // The first finding is brought into view, on a phone too; the focus stays.
    list.firstElementChild?.scrollIntoView({ block: "nearest" });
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

  // How many faults and notes the dump check found, and where the list of them is; said with
  // the tool's message, before the list is made.
  function summaryOf(findings) {
    const count = (kind, one) => {
      const found = findings.filter((finding) => finding.kind === kind).length;
      return found === 1 ? `1 ${one}` : `${found} ${one}s`;
    };
    const faults = count("fault", "fault");
    const notes = count("note", "note");
    const where = " in the dumps: see The dumps, checked.";
    if (findings.length === 0) {
      return "The check found no fault in the dumps.";
    }
    if (!findings.some((finding) => finding.kind === "note")) {
      return `The check found ${faults}${where}`;
    }
    if (!findings.some((finding) => finding.kind === "fault")) {
      return `The check found no fault and ${notes}${where}`;
    }
    return `The check found ${faults} and ${notes}${where}`;
  }

  // What the page says, all at once, so that each status region is announced once: its own
  // lines, then the tool's message and the check's summary. The outcome is brought into view;
  // the focus stays.
  function say(lines, toolMessage, checkSummary = "") {
    note.textContent = lines.join("\n");
    message.textContent = toolMessage;
    summary.textContent = checkSummary;
    result.scrollIntoView({ block: "nearest" });
  }

  // Runs the tool on the dumps taken, once both are; the notes are the page's own lines.
  // The further reads are matched afresh at each run.
  async function chosen(notes) {
    const choice = ++latestChoice;
    const chosenAt = performance.now();
    const reads = furtherReads;
    const given = Promise.allSettled(slots.map((slot) => slot.taken?.bytes ?? null)
      .concat(reads.map((read) => read.bytes)));
    const sizes = slots.map((slot) => slot.taken?.size ?? 0);
    showNoImage();
    note.textContent = "";
    message.textContent = "";
    summary.textContent = "";
    for (const read of reads) {
      read.match = null;
    }
    slots.forEach(showSlot);
    showFurtherReads();
    const settled = await given;
    if (choice !== latestChoice) {
      return;
    }
    const unreadable = settled.filter((read) => read.status === "rejected")
      .map((read) => read.reason.message);
    const missing = missingNote();
    if (unreadable.length > 0 || missing.length > 0) {
      say(notes.concat(unreadable, missing), "");
      return;
    }
    const dumps = settled.slice(0, 2).map((read) => read.value);
    const run = await runTool(dumps, sizes, reads.map((read, index) =>
      ({ name: read.name, size: read.size, bytes: settled[2 + index].value })));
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
    // Each read in its chip's slot, with the outcome.
    reads.forEach((read, index) => {
      read.match = run.matches[index] ?? "none";
    });
    slots.forEach(showSlot);
    showFurtherReads();
    say(notes, run.message, summaryOf(run.findings));
    if (run.image !== null) {
      performance.measure("choice to image", { start: chosenAt });
    }
    // After the save link, in a task of their own.
    setTimeout(() => {
      if (choice === latestChoice) {
        showCheck(run, dumps, run.image);
        performance.measure("choice to check", { start: chosenAt });
      }
    });
  }

  const isDumpName = (name) => slots.some((slot) => slot.dumpName === name.toUpperCase());
  // Files given together, picked or dropped, go to the slots their names say, in any case; a
  // file of another name is not guessed at. Once both dumps are there, such a file is only said
  // to be unused: no picker is the place for it then. The notes are what the page says before.
  function chosenByName(files, notes = []) {
    const unused = [];
    let placed = false;
    for (const file of files) {
      const slot = slots.find((candidate) => candidate.dumpName === file.name.toUpperCase());
      if (slot === undefined) {
        unused.push(file.name);
        continue;
      }
      slot.taken = take(file, slot.what);
      placed = true;
    }
    const advice = slots.every((slot) => slot.taken !== null) ? "."
      : ": choose it with the even-byte or the odd-byte picker instead.";
    notes = notes.concat(unused.map((name) =>
      `"${name}" is not named MT32A.BIN or MT32B.BIN, so it was not used${advice}`));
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
  // The both-at-once picker's own line, which describes it, names the dumps it took last.
  const bothChosen = element("dumps-chosen");
  bothDumps.addEventListener("change", () => {
    const files = Array.from(bothDumps.files);
    bothDumps.value = "";
    if (files.length > 0) {
      const taken = files.filter((file) => isDumpName(file.name));
      if (taken.length > 0) {
        bothChosen.textContent = `Took ${taken.map((file) => file.name).join(" and ")}.`;
        bothChosen.hidden = false;
        bothDumps.classList.add("holds");
      }
      chosenByName(files);
    }
  });
  // Further reads, chosen or dropped onto their part, replace those taken before.
  function takeReads(files) {
    if (files.length > 0) {
      furtherReads = files.map((file) => ({ ...take(file, "a further read"), match: null }));
      chosen([]);
    }
  }
  moreReads.addEventListener("change", () => {
    const files = Array.from(moreReads.files);
    moreReads.value = "";
    takeReads(files);
  });
  element("reads").addEventListener("drop", (event) => {
    event.preventDefault();
    event.stopPropagation();
    takeReads(Array.from(event.dataTransfer.files));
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
    // A folder's entry, and its handle where the browser gives one, are had only during the
    // event; its files are read after it.
    const given = Array.from(event.dataTransfer.items, (item) => {
      if (item.kind !== "file") {
        return null;
      }
      const entry = item.webkitGetAsEntry?.() ?? null;
      const handle = entry?.isDirectory ? item.getAsFileSystemHandle?.() ?? null : null;
      return { entry, handle, file: item.getAsFile() };
    }).filter((item) => item !== null);
    if (given.some(({ entry }) => entry?.isDirectory)) {
      chosenFromFolders(given);
    } else {
      chosenByName(Array.from(event.dataTransfer.files));
    }
  });
  // A dropped folder gives the dumps directly inside it, by their names; the rest of it is left
  // alone, and a folder that holds neither is said to.
  async function chosenFromFolders(given) {
    const choice = latestChoice;
    const files = [];
    const notes = [];
    for (const { entry, handle, file } of given) {
      if (!entry?.isDirectory) {
        if (file !== null) {
          files.push(file);
        }
        continue;
      }
      const inside = await dumpsInFolder(entry, handle);
      if (inside === null) {
        notes.push(`The folder "${entry.name}" could not be read: choose the dumps in it with ` +
          "the pickers instead.");
      } else if (inside.length === 0) {
        notes.push(`The folder "${entry.name}" holds neither MT32A.BIN nor MT32B.BIN.`);
      }
      files.push(...(inside ?? []));
    }
    if (choice === latestChoice) {
      chosenByName(files, notes);
    }
  }
  // The files named MT32A.BIN or MT32B.BIN, in any case, directly in the folder, or null where
  // it cannot be read. The folder is read through its handle, where the browser gave one, and
  // else, or where that fails, through its entry, whose reader gives its entries a batch at a
  // time, then none. (Chromium's entry reader fails on a folder that its DevTools drop, which its
  // handle reads.)
  async function dumpsInFolder(folder, handle) {
    if (handle !== null) {
      try {
        const found = [];
        for await (const inside of (await handle).values()) {
          if (inside.kind === "file" && isDumpName(inside.name)) {
            found.push(await inside.getFile());
          }
        }
        return found;
      } catch {
        // Read through its entry.
      }
    }
    const reader = folder.createReader();
    const found = [];
    return new Promise((resolve) => {
      const readBatch = () => reader.readEntries((entries) => {
        if (entries.length > 0) {
          found.push(...entries.filter((entry) => entry.isFile && isDumpName(entry.name)));
          readBatch();
          return;
        }
        Promise.all(found.map((entry) => new Promise((gotFile, failed) =>
          entry.file(gotFile, failed)))).then(resolve, () => resolve(null));
      }, () => resolve(null));
      readBatch();
    });
  }

  // ---- Chip files from an image ----
  // The same C++ as control-rom-split, in a fresh instance of the tool, which runs no main(): it
  // gets the image's first bytes, one more than an image holds, so that a longer file is told,
  // and gives back the console's lines, or its message, and the four files, which the links save.
  const splitImage = element("split-image");
  const splitLines = element("split-lines");
  const splitFiles = element("split-files");
  const chipFiles = [["MT32A-27C256", 32768], ["MT32B-27C256", 32768], ["MT32A-27C512", 65536],
    ["MT32B-27C512", 65536]].map(([name, size]) => ({ size, link: element(`split-${name}`) }));
  const imageBytesHandedOver = 65537;
  const largestChipFile = 65536;
  let latestSplit = 0;
  async function split(file) {
    const choice = ++latestSplit;
    splitFiles.hidden = true;
    for (const { link } of chipFiles) {
      if (link.href) {
        URL.revokeObjectURL(link.href);
        link.removeAttribute("href");
      }
    }
    splitLines.textContent = "";
    let bytes;
    try {
      bytes = new Uint8Array(await file.slice(0, imageBytesHandedOver).arrayBuffer());
    } catch {
      bytes = null;
    }
    const { tool } = await freshTool();
    if (choice !== latestSplit) {
      return;
    }
    if (bytes === null) {
      splitLines.textContent = `"${file.name}" could not be read: it may be a folder, or have ` +
        "been moved or removed since it was chosen. Choose it again.";
      return;
    }
    const image = tool._malloc(imageBytesHandedOver);
    const files = tool._malloc(chipFiles.length * largestChipFile);
    tool.HEAPU8.set(bytes, image);
    const text = tool.UTF8ToString(tool._split_image_for_page(image, bytes.length, files));
    if (text.endsWith("Done.\n")) {
      chipFiles.forEach(({ size, link }, index) => {
        const start = files + index * largestChipFile;
        link.href = URL.createObjectURL(new Blob([tool.HEAPU8.slice(start, start + size)],
          { type: "application/octet-stream" }));
      });
      splitFiles.hidden = false;
    }
    splitLines.textContent = text.trimEnd();
  }
  splitImage.addEventListener("change", () => {
    const file = splitImage.files[0];
    splitImage.value = "";
    if (file !== undefined) {
      split(file);
    }
  });
  // A drop onto this part is the image's; the rest of the page takes dumps.
  element("split").addEventListener("drop", (event) => {
    event.preventDefault();
    event.stopPropagation();
    const file = event.dataTransfer.files[0];
    if (file !== undefined) {
      split(file);
    }
  });
  // ---- end of chip files from an image ----

  for (const input of [bothDumps, ...slots.map((slot) => slot.input), moreReads, splitImage]) {
    input.disabled = false;
  }
  performance.mark("ready");
  // The run of the page's own, on two dumps of bytes that vary as a dump's do, so that the dump
  // check takes its every path, with the sums of its image, its picture and the texts of a slot.
  toolLoaded.then(() => setTimeout(async () => {
    sizeText(0);
    timeText(0);
    const varied = [1, 2].map((seed) => Uint8Array.from({ length: 32768 },
      (_, offset) => (Math.imul(offset + seed, 2654435761) >>> 23) & 0xff));
    // Two further reads of the even dump, one with a byte changed, so that the reads' check,
    // their picture and their words run too.
    const reread = varied[0].slice();
    reread[100] ^= 0x10;
    const run = await runTool(varied, [32768, 32768], [varied[0], reread].map((bytes, index) =>
      ({ name: `read ${index}`, size: bytes.length, bytes })));
    if (run.image !== null) {
      crc32(run.image);
      await sha1(run.image);
      drawDump(document.createElement("canvas"), varied[0], run.differing[0]);
      pictureText(slots[0], varied[0], run.differing[0], 2);
      textsIn(run.image);
    }
    keepToolAhead();
  }));
})();
