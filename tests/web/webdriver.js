// A W3C WebDriver client of the few commands that the page's tests need, over node's own fetch,
// for WebKitGTK: WebKitWebDriver starts MiniBrowser with --automation (with --headless as well,
// the session's creation hangs) on the X display that the caller gives it (xvfb-run -a).
"use strict";
const { spawn } = require("node:child_process");
const net = require("node:net");

const elementKey = "element-6066-11e4-a52e-4f735466cecf";

// A free port of 127.0.0.1, for the driver to listen on.
function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function startWebKit(driverProgram, browserProgram, { environment, timeout }) {
  const port = await freePort();
  const base = `http://127.0.0.1:${port}`;
  const driver = spawn(driverProgram, [`--port=${port}`, "--host=127.0.0.1"],
    { stdio: ["ignore", "ignore", "inherit"], env: { ...process.env, ...environment } });
  const exited = new Promise((resolve) => driver.on("exit", resolve));
  const deadline = Date.now() + timeout;

  async function call(method, where, body) {
    const response = await fetch(base + where, { method,
      headers: { "Content-Type": "application/json; charset=utf-8" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeout) });
    const answer = await response.json();
    if (!response.ok) {
      throw new Error(
        `WebDriver ${method} ${where}: ${answer.value?.error}: ${answer.value?.message}`);
    }
    return answer.value;
  }

  for (;;) {
    try {
      if ((await call("GET", "/status")).ready) {
        break;
      }
    } catch (error) {
      if (Date.now() > deadline) {
        driver.kill();
        throw new Error(`${driverProgram} did not answer on port ${port}: ${error.message}`);
      }
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const session = await call("POST", "/session", { capabilities: { alwaysMatch: {
    browserName: "MiniBrowser",
    "webkitgtk:browserOptions": { binary: browserProgram, args: ["--automation"] },
  } } });
  const version = `MiniBrowser of WebKitGTK ${session.capabilities.browserVersion}`;
  const sessionCall = (method, where, body) =>
    call(method, `/session/${session.sessionId}${where}`, body);
  const find = async (selector) =>
    (await sessionCall("POST", "/element", { using: "css selector", value: selector }))[elementKey];

  return {
    version,
    open: (url) => sessionCall("POST", "/url", { url }),
    // Runs a function in the page with arguments that JSON can carry, and returns its result,
    // awaited if it is a promise.
    evaluate: (fn, ...args) => sessionCall("POST", "/execute/async", {
      script: `const done = arguments[arguments.length - 1];
        Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1))).then(
          (value) => done({ value }), (error) => done({ error: String(error) }));`,
      args }).then((result) => {
      if (result.error !== undefined) {
        throw new Error(result.error);
      }
      return result.value;
    }),
    // Runs a script's source in the page, as a script of its own.
    run: (source) => sessionCall("POST", "/execute/sync", { script: source, args: [] }),
    // Sets the files of a picker as its dialogue would.
    choose: async (selector, paths) =>
      sessionCall("POST", `/element/${await find(selector)}/value`, { text: paths.join("\n") }),
    pressTab: () => sessionCall("POST", "/actions", { actions: [{ type: "key", id: "keyboard",
      actions: [{ type: "keyDown", value: "\uE004" }, { type: "keyUp", value: "\uE004" }] }] }),
    click: async (selector) => sessionCall("POST", `/element/${await find(selector)}/click`, {}),
    windowRect: (rect) => rect === undefined ? sessionCall("GET", "/window/rect")
      : sessionCall("POST", "/window/rect", rect),
    async close() {
      try {
        await sessionCall("DELETE", "");
      } finally {
        driver.kill();
        await exited;
      }
    },
  };
}

module.exports = { startWebKit };
