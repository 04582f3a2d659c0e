// Reads BMFont descriptors with the npm readers and prints, as one JSON array, what each reader
// made of each file, object keys sorted so that equal readings print equally.
// usage: node read_bmfont.js CACHE READER FILE [READER FILE ...]
//   CACHE   the folder npm installed the readers into (its node_modules inside)
//   READER  ascii, xml, binary (parse-bmfont-*) or load (load-bmfont, which picks by itself)
'use strict';
const fs = require('fs');
const path = require('path');

const cache = process.argv[2];
const reader = (name) => require(path.join(cache, 'node_modules', name));

function sorted(v) {
  if (Array.isArray(v)) return v.map(sorted);
  if (v && typeof v === 'object') {
    const o = {};
    for (const k of Object.keys(v).sort()) o[k] = sorted(v[k]);
    return o;
  }
  return v;
}

function read(kind, file) {
  if (kind === 'load') {
    return new Promise((resolve, reject) =>
      reader('load-bmfont')(file, (err, font) => (err ? reject(err) : resolve(font))));
  }
  const data = fs.readFileSync(file);
  if (kind === 'ascii') return reader('parse-bmfont-ascii')(data);
  if (kind === 'xml') return reader('parse-bmfont-xml')(data);
  if (kind === 'binary') return reader('parse-bmfont-binary')(data);
  throw new Error('unknown reader ' + kind);
}

(async () => {
  const out = [];
  for (let i = 3; i + 1 < process.argv.length; i += 2)
    out.push(sorted(await read(process.argv[i], process.argv[i + 1])));
  process.stdout.write(JSON.stringify(out) + '\n');
})().catch((e) => {
  process.stderr.write(String((e && e.stack) || e) + '\n');
  process.exit(1);
});
