// Runs the status page's script (read from standard input) with stand-ins for the browser: the snapshot
// fetches answer the statuses given as the first argument in turn, event streams open only when told,
// and timers run when the harness says. After each step it prints what the page shows, one line each:
// the connection text, the open streams, the tiles being prepared and the pending timers' delays.
"use strict";
const vm = require("vm");
const fs = require("fs");

const statuses = JSON.parse(process.argv[2]);
const elements = new Map();

function makeElement() {
  return {
    textContent: "",
    className: "",
    children: [],
    classList: { toggle() {} },
    replaceChildren() { this.children = []; },
    appendChild(child) { this.children.push(child); },
  };
}

function elementById(id) {
  if (!elements.has(id)) elements.set(id, makeElement());
  return elements.get(id);
}

const streams = [];
class EventSource {
  constructor(url) {
    this.url = url;
    this.readyState = 0;
    streams.push(this);
  }
  addEventListener() {}
  close() { this.readyState = EventSource.CLOSED; }
}
EventSource.CLOSED = 2;

const timers = [];
let fetches = 0;
const snapshot = { success: true, orders: { preparing: [{ number: "7" }], ready: [] } };
const context = vm.createContext({
  document: { getElementById: elementById, createElement: makeElement },
  EventSource,
  console,
  fetch: async () => {
    const status = statuses[fetches++];
    return { ok: status === 200, json: async () => (status === 200 ? snapshot : { success: false }) };
  },
  setTimeout: (callback, delay) => timers.push({ callback, delay }),
});

const settle = () => new Promise((resolve) => setImmediate(resolve));

function report(step) {
  const tiles = elementById("preparing").children.filter((tile) => tile.className.startsWith("tile"));
  const open = streams.filter((stream) => stream.readyState !== EventSource.CLOSED).length;
  console.log([step, elementById("connection").textContent, "streams " + open, "tiles " + tiles.length,
               "timers " + timers.map((timer) => timer.delay).join(",")].join(" | "));
}

async function main() {
  vm.runInContext(fs.readFileSync(0, "utf8"), context);
  await settle();
  report("loaded");
  // The stream answers 404: the browser closes it and reports an error.
  for (const stream of streams) stream.readyState = EventSource.CLOSED;
  streams[streams.length - 1].onerror();
  report("stream refused");
  while (timers.length > 0 && fetches < statuses.length) {
    timers.shift().callback();
    await settle();
    report("timer ran");
  }
}

main();
