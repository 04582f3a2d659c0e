// Draws texts with pixi.js BitmapText in headless chromium from exported BMFont descriptors and
// writes what the canvas holds: one browser for every draw, pages served from disk.
// usage: node draw_pixi.js CACHE CHROMIUM JOB
//   CACHE     the folder npm installed pixi.js and puppeteer-core into (node_modules inside)
//   CHROMIUM  the browser to start
//   JOB       a JSON file: {"dir": D, "draws": [{"font": F, "text": T, "px": N, "x": X, "y": Y,
//             "width": W, "height": H, "out": O}, ...]}; F and O are names in D. Each draw puts
//             white text of em N at (X, Y) on a transparent W x H canvas and writes its alpha
//             to O as a binary PGM, top row first.
// Prints one JSON object: the pixi.js version, the WebGL renderer, and for each draw the
// distance field pixi.js read from the descriptor.
'use strict';
const fs = require('fs');
const path = require('path');

const [cache, chromium, jobFile] = process.argv.slice(2);
const job = JSON.parse(fs.readFileSync(jobFile, 'utf8'));
const modules = path.join(cache, 'node_modules');
const puppeteer = require(path.join(modules, 'puppeteer-core'));
const pixiScript = path.join(modules, 'pixi.js', 'dist', 'pixi.min.js');

// WebGL in software, chromium's SwiftShader behind ANGLE, even where a GPU is present, so that
// every machine draws the same pixels; no sandbox, which chromium refuses to start as root.
const flags = ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];

// The page's only origin; .invalid never resolves, and every request is answered from disk.
const origin = 'http://atlas.invalid';

function answer(request) {
  const url = new URL(request.url());
  if (url.origin !== origin) return request.abort();
  if (url.pathname === '/')
    return request.respond({ contentType: 'text/html',
                             body: '<!doctype html><script src="/pixi.min.js"></script>' });
  const file = url.pathname === '/pixi.min.js' ? pixiScript
                                                : path.join(job.dir, path.basename(url.pathname));
  if (!fs.existsSync(file)) return request.respond({ status: 404, body: '' });
  const type = file.endsWith('.png') ? 'image/png' : file.endsWith('.js') ? 'text/javascript'
                                                                           : 'text/plain';
  return request.respond({ contentType: type, body: fs.readFileSync(file) });
}

// Runs in the page: loads the descriptor, draws, reads the pixels back, forgets the font so the
// next draw's descriptor (same face name) is read afresh.
async function draw(d) {
  const app = window.app;
  app.renderer.resize(d.width, d.height);
  const font = await PIXI.Assets.load({ alias: d.font, src: '/' + d.font });
  const text = new PIXI.BitmapText({ text: d.text,
                                     style: { fontFamily: d.font, fontSize: d.px, fill: 0xffffff } });
  text.position.set(d.x, d.y);
  app.stage.addChild(text);
  app.render();
  const gl = app.renderer.gl;
  const rgba = new Uint8Array(d.width * d.height * 4);
  gl.readPixels(0, 0, d.width, d.height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
  app.stage.removeChild(text);
  text.destroy();
  await PIXI.Assets.unload(d.font);
  // GL rows run bottom-up; the alpha channel alone, top row first.
  let alpha = '';
  for (let y = d.height - 1; y >= 0; y--)
    for (let x = 0; x < d.width; x++) alpha += String.fromCharCode(rgba[4 * (y * d.width + x) + 3]);
  return { field: font.distanceField, alpha: btoa(alpha) };
}

(async () => {
  // A draw takes well under a second; a minute means something hangs, and the test says so.
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: flags,
                                           protocolTimeout: 60000 });
  try {
    const page = await browser.newPage();
    await page.setRequestInterception(true);
    page.on('request', answer);
    await page.goto(origin + '/');
    const renderer = await page.evaluate(async () => {
      // Pages load on the page's own thread: a worker's requests, answered from here, were
      // sometimes never delivered to it and the load hung.
      PIXI.Assets.setPreferences({ preferWorkers: false });
      window.app = new PIXI.Application();
      await window.app.init({ width: 1, height: 1, backgroundAlpha: 0, preference: 'webgl',
                              antialias: false, resolution: 1, preserveDrawingBuffer: true });
      const gl = window.app.renderer.gl;
      const info = gl.getExtension('WEBGL_debug_renderer_info');
      return gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER);
    });
    const result = { pixi: await page.evaluate(() => PIXI.VERSION), renderer, draws: [] };
    for (const d of job.draws) {
      const r = await page.evaluate(draw, d);
      const header = Buffer.from(`P5\n${d.width} ${d.height}\n255\n`);
      fs.writeFileSync(path.join(job.dir, d.out),
                       Buffer.concat([header, Buffer.from(r.alpha, 'base64')]));
      result.draws.push({ field: r.field });
    }
    process.stdout.write(JSON.stringify(result) + '\n');
  } finally {
    await browser.close();
  }
})().catch((e) => {
  process.stderr.write(String(e && e.stack ? e.stack : e) + '\n');
  process.exit(1);
});
