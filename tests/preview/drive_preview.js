// Opens preview pages from disk in headless chromium and does what a job asks of each: set
// controls and read the text canvas back, hover a texel of the zoomed texture and read the
// glyph metrics shown, take a screenshot.
// usage: node drive_preview.js CACHE CHROMIUM JOB
//   CACHE     the folder npm installed puppeteer-core into (node_modules inside)
//   CHROMIUM  the browser to start
//   JOB       a JSON file: {"dir": D, "pages": [{"page": P, "steps": [S, ...]}, ...]}, P a file
//             in D; each step one of
//               {"set": {ID: VALUE, ...}, "out": O}  controls set by element id, then the text
//                   canvas's alpha written to O in D, one byte a pixel, top row first; with
//                   "rgba": true its premultiplied RGBA, four bytes a pixel
//               {"hover": [X, Y]}  the mouse over texel (X, Y) of the zoomed texture
//               {"text_of": ID}  the text the element of that id shows
//               {"screenshot": PATH, "width": W, "height": H}  the whole page as PNG
// Prints one JSON object: the WebGL renderer and per page the console errors, per set step the
// canvas's width and height, per hover and text_of step the text shown.
'use strict';
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');

const [cache, chromium, jobFile] = process.argv.slice(2);
const job = JSON.parse(fs.readFileSync(jobFile, 'utf8'));
const puppeteer = require(path.join(cache, 'node_modules', 'puppeteer-core'));

// WebGL in software (SwiftShader behind ANGLE) so every machine draws the same pixels; no
// sandbox, which chromium refuses to start as root.
const flags = ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
               '--allow-file-access-from-files'];

async function readCanvas(page, values, out, whole) {
  const r = await page.evaluate((v) => {
    window.qovPreview.set(v);
    return window.qovPreview.pixels();
  }, values);
  const rgba = Buffer.from(r.rgba, 'base64');
  if (whole) {
    fs.writeFileSync(path.join(job.dir, out), rgba);
    return { width: r.width, height: r.height };
  }
  const alpha = Buffer.alloc(r.width * r.height);
  for (let i = 0; i < alpha.length; i++) alpha[i] = rgba[4 * i + 3];
  fs.writeFileSync(path.join(job.dir, out), alpha);
  return { width: r.width, height: r.height };
}

async function hover(page, [x, y]) {
  const at = await page.evaluate((x, y) => {
    const canvas = document.getElementById('page-zoom');
    const zoom = parseInt(document.getElementById('zoom').value, 10);
    canvas.scrollIntoView();
    const scroller = canvas.closest('.scroll');
    scroller.scrollLeft = Math.max(0, (x + 0.5) * zoom - scroller.clientWidth / 2);
    scroller.scrollTop = Math.max(0, (y + 0.5) * zoom - scroller.clientHeight / 2);
    const r = canvas.getBoundingClientRect();
    return { x: r.left + (x + 0.5) * zoom, y: r.top + (y + 0.5) * zoom };
  }, x, y);
  await page.mouse.move(at.x, at.y);
  return page.evaluate(() => document.getElementById('glyph-info').textContent);
}

async function run(browser, p) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('requestfailed', (r) => errors.push('request failed: ' + r.url()));
  await page.setViewport({ width: 1200, height: 900, deviceScaleFactor: 1 });
  await page.goto(pathToFileURL(path.join(job.dir, p.page)).href, { waitUntil: 'load' });
  // The pages inflate after load; the page is ready once it offers its hooks.
  await page.waitForFunction(() => window.qovPreview !== undefined, { timeout: 30000 });
  const result = { errors, draws: [], hovers: [] };
  for (const s of p.steps) {
    if (s.set) result.draws.push(await readCanvas(page, s.set, s.out, s.rgba));
    if (s.hover) result.hovers.push(await hover(page, s.hover));
    if (s.text_of)
      result.hovers.push(await page.evaluate((id) => document.getElementById(id).textContent,
                                             s.text_of));
    if (s.screenshot) {
      await page.setViewport({ width: s.width, height: s.height, deviceScaleFactor: 1 });
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: s.screenshot });
    }
  }
  result.renderer = await page.evaluate(() => {
    const gl = document.getElementById('gl').getContext('webgl2');
    if (!gl) return 'none';
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    return gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
  });
  await page.close();
  return result;
}

(async () => {
  // A page takes seconds at most; a minute means something hangs, and the test says so.
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: flags,
                                           protocolTimeout: 60000 });
  try {
    const out = { pages: [] };
    for (const p of job.pages) out.pages.push(await run(browser, p));
    out.renderer = out.pages.length ? out.pages[0].renderer : '';
    process.stdout.write(JSON.stringify(out) + '\n');
  } finally {
    await browser.close();
  }
})().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + '\n');
  process.exit(1);
});
