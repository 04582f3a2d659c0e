// The preview page: the atlas's facts and pages (a JSON value in the page), its texture with
// glyph metrics on hover, text laid out by the rules of font/text/layout.hpp and drawn with
// WebGL by the rules of font/text/raster.hpp, and a summary. Plain script, no build step.
'use strict';

(async function () {
  const atlas = JSON.parse(document.getElementById('atlas-data').textContent);
  const $ = (id) => document.getElementById(id);
  const REGULAR = 0;
  const FACE_NAMES = ['regular', 'bold', 'italic', 'bold-italic'];
  const distanceField = ['sdf', 'msdf', 'mtsdf'].includes(atlas.mode);
  const bitmapMode = ['mono', 'aa', 'color'].includes(atlas.mode);

  // ---- facts ----

  function glyphOf(a) {
    return { code: a[0], rendered: a[1] === 1, slot: a[2], xbearing: a[3], ybearing: a[4],
             width: a[5], height: a[6], advance64: a[7] };
  }
  const faces = atlas.faces.map((f, t) => {
    const glyphs = new Map();
    for (const a of f.glyphs) glyphs.set(a[0], glyphOf(a));
    const kerning = new Map();
    for (const [l, r, v] of f.kerning) kerning.set(l * 0x110000 + r, v);
    return Object.assign({}, f, { typeface: t, glyphs, kerning, pairs: f.kerning });
  });
  const nochar = atlas.nochar ? glyphOf(atlas.nochar) : null;
  const boxes = atlas.boxes.map((b) => ({ x: b[0], y: b[1], w: b[2], h: b[3], page: b[4] }));

  // ---- layout: font/text/layout.hpp's rules, step for step ----

  const UNIT = 64;  // pen units per atlas pixel
  const PEN_LIMIT = 2 ** 60;
  const f32 = Math.fround;

  // Whole pixels of a 26.6 value, halves away from zero.
  function wholePixels(v64) {
    return v64 >= 0 ? Math.floor((v64 + 32) / 64) : -Math.floor((-v64 + 32) / 64);
  }
  const clampPen = (p) => Math.max(-PEN_LIMIT, Math.min(PEN_LIMIT, p));

  function penUnits(cx, v64) { return cx.whole ? wholePixels(v64) * UNIT : v64; }

  // The glyph that draws c and its face: the chosen face's, else regular's.
  function resolveGlyph(cx, c) {
    const tries = cx.face === REGULAR ? [REGULAR] : [cx.face, REGULAR];
    for (const f of tries) {
      const g = faces[f].glyphs.get(c);
      if (g && g.rendered) return [g, f];
    }
    return [null, -1];
  }

  function glyphItem(cx, c) {
    const it = { kind: c === 32 ? 'space' : 'glyph', face: -1, slot: -1, advance: 0, kern: 0,
                 xoffset: 0, yoffset: 0, code: c };
    let [g, face] = resolveGlyph(cx, c);
    if (g) {
      it.face = face;
      it.slot = g.slot;
      it.advance = penUnits(cx, g.advance64);
    } else {
      it.advance = cx.spaceAdvance;
      if (c !== 32 && nochar) {
        g = nochar;
        it.slot = g.slot;
        face = cx.face;
        if (g.advance64 > 0) it.advance = penUnits(cx, g.advance64);
      }
    }
    if (!g || g.width <= 0 || g.height <= 0) it.slot = -1;
    if (it.slot >= 0) {
      it.xoffset = (g.xbearing - atlas.padding) * UNIT;
      it.yoffset = (cx.faces[face].base - g.ybearing - atlas.padding) * UNIT;
    }
    return it;
  }

  // Characters after lookup; control codes other than tab and line ends are dropped.
  function collect(cx, text) {
    const items = [];
    const codes = Array.from(text, (s) => {
      const c = s.codePointAt(0);
      return c >= 0xd800 && c <= 0xdfff ? 0xfffd : c;  // a lone surrogate
    });
    for (let i = 0; i < codes.length; i++) {
      const c = codes[i];
      let it;
      if (c === 13 || c === 10) {
        if (c === 13 && codes[i + 1] === 10) i++;
        it = { kind: 'line_end', face: -1, slot: -1, advance: 0, kern: 0 };
      } else if (c === 9) {
        it = { kind: 'tab', face: -1, slot: -1, advance: 0, kern: 0 };
      } else if (c < 32 || c === 127) {
        continue;
      } else {
        it = glyphItem(cx, c);
        const prev = items.length ? items[items.length - 1] : null;
        if (cx.kerning && prev && prev.face >= 0 && prev.face === it.face)
          it.kern = penUnits(cx, faces[it.face].kerning.get(prev.code * 0x110000 + c) || 0);
      }
      items.push(it);
    }
    return items;
  }

  function step(rules, it, pen, first) {
    if (it.kind === 'tab') {
      if (rules.tabStop <= 0) return pen;
      return clampPen((Math.floor(pen / rules.tabStop) + 1) * rules.tabStop);
    }
    return clampPen(pen + (first ? 0 : it.kern) + it.advance);
  }

  const passes = (rules, pen) => rules.width > 0 && (pen / 64) * rules.scale > rules.width;

  // The first line of items [s, b) and where the next starts.
  function nextLine(rules, items, s, b) {
    let pen = 0, contentAdvance = 0, breakAdvance = 0;
    let contentEnd = s, breakEnd = -1, breakNext = -1;
    for (let i = s; i < b; i++) {
      const it = items[i];
      const after = step(rules, it, pen, i === s);
      if (it.kind === 'space' || it.kind === 'tab') {
        if (contentEnd > s) {
          breakEnd = contentEnd;
          breakAdvance = contentAdvance;
          breakNext = i + 1;
        }
        pen = after;
        continue;
      }
      if (passes(rules, after) && contentEnd > s) {
        if (breakEnd >= 0)
          return { line: { begin: s, end: breakEnd, advance: breakAdvance }, next: breakNext };
        return { line: { begin: s, end: i, advance: pen }, next: i };
      }
      pen = after;
      contentEnd = i + 1;
      contentAdvance = pen;
    }
    return { line: { begin: s, end: b, advance: pen }, next: b };
  }

  function breakLines(rules, items) {
    const lines = [];
    let s = 0;
    while (s < items.length) {
      let e = s;
      while (e < items.length && items[e].kind !== 'line_end') e++;
      let p = s;
      do {
        const r = nextLine(rules, items, p, e);
        lines.push(r.line);
        p = r.next;
      } while (p < e);
      s = e + 1;
    }
    return lines;
  }

  // Lays out text; options as layout_options (sizePx, width, align, typeface, kerning,
  // tabSpaces). Returns placed glyphs in output pixels and, for the overlay, every line's box
  // and pen positions; or {error}.
  function layout(text, o) {
    const cx = { faces: atlas.faces.map((f) => ({ base: wholePixels(f.ascender64),
                                                  lineHeight: wholePixels(f.lineheight64) })),
                 kerning: o.kerning, rules: { scale: 1, width: f32(o.width), tabStop: 0 } };
    const want = o.typeface;
    cx.face = want >= 0 && want < 4 && atlas.faces[want].has_ranges ? want : REGULAR;
    if (cx.faces[cx.face].lineHeight <= 0) return { error: 'the atlas has no line height' };
    if (o.sizePx > 0) {
      if (atlas.em64 <= 0) return { error: 'the atlas records no size to scale from' };
      cx.rules.scale = (f32(o.sizePx) * 64) / atlas.em64;
    }
    cx.whole = bitmapMode && cx.rules.scale === 1;
    const [space] = resolveGlyph(cx, 32);
    cx.spaceAdvance = space ? penUnits(cx, space.advance64) : atlas.space_width * UNIT;
    if (cx.spaceAdvance > 0)
      cx.rules.tabStop = o.tabSpaces > PEN_LIMIT / cx.spaceAdvance ? PEN_LIMIT
                                                                   : cx.spaceAdvance * o.tabSpaces;
    const items = collect(cx, text);
    const lines = breakLines(cx.rules, items);
    const scale = cx.rules.scale;
    const out = (units) => (units / UNIT) * scale;
    let widest = 0;
    for (const l of lines) widest = Math.max(widest, l.advance);
    const width = o.width > 0 ? f32(o.width) : f32(out(widest));
    const lh = cx.faces[cx.face].lineHeight;
    const glyphs = [], boxesOut = [];
    lines.forEach((l, k) => {
      const room = width - out(l.advance);
      let off = o.align === 'center' ? Math.floor(room / 2)
                : o.align === 'right' ? Math.floor(room) : 0;
      off = off > 0 ? off : 0;
      const pens = [];
      let pen = 0;
      for (let i = l.begin; i < l.end; i++) {
        const it = items[i];
        const first = i === l.begin;
        pens.push(off + out(pen + (first ? 0 : it.kern)));
        if (it.slot >= 0 && it.slot < boxes.length) {
          const src = boxes[it.slot];
          glyphs.push({ x: f32(off + out(pen + (first ? 0 : it.kern) + it.xoffset)),
                        y: f32((k * lh + it.yoffset / UNIT) * scale),
                        w: f32(src.w * scale), h: f32(src.h * scale), source: src, slot: it.slot });
        }
        pen = step(cx.rules, it, pen, first);
      }
      pens.push(off + out(pen));
      boxesOut.push({ x: off, y: k * lh * scale, w: out(l.advance),
                      base: cx.faces[cx.face].base * scale, pens });
    });
    return { glyphs, lines: lines.length, width, lineHeight: f32(lh * scale), scale: f32(scale),
             lineBoxes: boxesOut };
  }

  // ---- pages ----

  function decodeBase64(s) {
    const bin = atob(s);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  async function inflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  // A page as RGBA bytes: one-channel pages white with the value in alpha, as stored.
  async function loadPage(p) {
    const raw = await inflate(decodeBase64(p.deflated));
    const n = p.width * p.height;
    if (raw.length !== n * p.channels) throw new Error('a page of the wrong size');
    const rgba = new Uint8Array(4 * n);
    for (let i = 0; i < n; i++) {
      if (p.channels === 1) {
        rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 255;
        rgba[4 * i + 3] = raw[i];
      } else {
        const c = p.channels;
        rgba[4 * i] = raw[c * i];
        rgba[4 * i + 1] = raw[c * i + 1];
        rgba[4 * i + 2] = raw[c * i + 2];
        rgba[4 * i + 3] = c === 4 ? raw[c * i + 3] : 255;
      }
    }
    return { width: p.width, height: p.height, channels: p.channels, rgba };
  }

  if (typeof DecompressionStream === 'undefined') {
    $('text-error').textContent = 'This browser cannot inflate the pages (no DecompressionStream).';
    return;
  }
  const pages = await Promise.all(atlas.pages.map(loadPage));

  // Colour atlases: a glyph whose pixels are all white takes the text colour.
  function allWhite(box) {
    const p = pages[box.page];
    if (!p) return false;
    for (let y = box.y; y < box.y + box.h; y++)
      for (let x = box.x; x < box.x + box.w; x++) {
        const i = 4 * (y * p.width + x);
        if (p.rgba[i + 3] > 0 && (p.rgba[i] < 255 || p.rgba[i + 1] < 255 || p.rgba[i + 2] < 255))
          return false;
      }
    return true;
  }
  const tinted = atlas.mode === 'color' ? boxes.map(allWhite) : boxes.map(() => true);

  // ---- WebGL ----

  const VERTEX = `#version 300 es
in vec2 corner;            // 0 or 1 in x and y
in vec4 quad;              // output pixels: x, y, w, h
in vec4 rect;              // texels: x, y, w, h
in float tint;
uniform vec2 canvasSize;
uniform vec2 shift;        // output pixels (the shadow's offset)
flat out vec4 vRect;
flat out vec4 vQuad;       // x, y and texels per output pixel
flat out float vTint;
void main() {
  vec2 p = quad.xy + shift + corner * quad.zw;
  gl_Position = vec4(p.x / canvasSize.x * 2.0 - 1.0, 1.0 - p.y / canvasSize.y * 2.0, 0.0, 1.0);
  vRect = rect;
  vQuad = vec4(quad.xy + shift, rect.z / quad.z, rect.w / quad.w);
  vTint = tint;
}`;

  // Each channel bilinear between the four texels round the pixel's centre, texels outside the
  // glyph's rectangle 0, the median taken after: raster.hpp's sampling. A quad that lands
  // unscaled on whole pixels reads its texels exactly.
  const FRAGMENT = `#version 300 es
precision highp float;
precision highp int;
uniform highp sampler2D page;
uniform int kind;          // 0 bitmap, 1 one-channel distance, 2 median of RGB, 3 colour
uniform bool trueAlpha;    // mtsdf: alpha holds the true distance, which effects far out use
uniform int pass;          // 0 text, 1 shadow
uniform float canvasHeight;
uniform float ramp;        // output pixels of distance per texture level
uniform vec4 color;        // straight alpha
uniform float outlineWidth;
uniform vec4 outlineColor;
uniform float softness;
uniform vec4 shadowColor;
flat in vec4 vRect;
flat in vec4 vQuad;
flat in float vTint;
out vec4 fragColor;
vec4 texel(ivec2 ij) {
  if (ij.x < 0 || ij.y < 0 || ij.x >= int(vRect.z) || ij.y >= int(vRect.w)) return vec4(0.0);
  return texelFetch(page, ivec2(vRect.xy) + ij, 0);
}
vec4 premultiplied(ivec2 ij) { vec4 t = texel(ij); return vec4(t.rgb * t.a, t.a); }
float median(vec3 v) { return max(min(v.r, v.g), min(max(v.r, v.g), v.b)); }
void main() {
  vec2 p = vec2(gl_FragCoord.x, canvasHeight - gl_FragCoord.y);
  vec2 uv = (p - vQuad.xy) * vQuad.zw - 0.5;
  vec2 ij = floor(uv);
  vec2 f = uv - ij;
  ivec2 i = ivec2(ij);
  vec4 s = mix(mix(texel(i), texel(i + ivec2(1, 0)), f.x),
               mix(texel(i + ivec2(0, 1)), texel(i + ivec2(1, 1)), f.x), f.y);
  if (kind == 0) {
    float a = color.a * s.a;
    fragColor = vec4(color.rgb * a, a);
    return;
  }
  if (kind == 3 && vTint > 0.5) {  // a white glyph of a colour atlas: text, tinted
    float a = color.a * s.a;
    fragColor = vec4(color.rgb * a, a);
    return;
  }
  if (kind == 3) {
    // Its own colours, interpolated premultiplied so that transparent texels lend no black.
    vec4 q = mix(mix(premultiplied(i), premultiplied(i + ivec2(1, 0)), f.x),
                 mix(premultiplied(i + ivec2(0, 1)), premultiplied(i + ivec2(1, 1)), f.x), f.y);
    fragColor = q * color.a;
    return;
  }
  float value = (kind == 2 ? median(s.rgb) : s.a) * 255.0;
  float d = (value - 128.0) * ramp;   // signed distance in output pixels, inside positive
  // Away from the outline the median of three channels is no distance; mtsdf's alpha is.
  float far = trueAlpha ? (s.a * 255.0 - 128.0) * ramp : d;
  if (pass == 1) {
    float a = shadowColor.a * clamp((far + outlineWidth) / max(softness, 1.0) + 0.5, 0.0, 1.0);
    fragColor = vec4(shadowColor.rgb * a, a);
    return;
  }
  float fill = color.a * clamp(d + 0.5, 0.0, 1.0);
  vec4 outColor = vec4(color.rgb * fill, fill);
  if (outlineWidth > 0.0) {
    float o = outlineColor.a * clamp(far + outlineWidth + 0.5, 0.0, 1.0);
    outColor += vec4(outlineColor.rgb * o, o) * (1.0 - fill);
  }
  fragColor = outColor;
}`;

  const glCanvas = $('gl');
  const gl = glCanvas.getContext('webgl2', { premultipliedAlpha: true, preserveDrawingBuffer: true,
                                              antialias: false, alpha: true });
  const renderer = gl ? setupGL(gl) : null;

  function compile(gl, type, source) {
    const s = gl.createShader(type);
    gl.shaderSource(s, source);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
    return s;
  }

  function setupGL(gl) {
    const prog = gl.createProgram();
    gl.attachShader(prog, compile(gl, gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(prog, compile(gl, gl.FRAGMENT_SHADER, FRAGMENT));
    gl.linkProgram(prog);
    if (!gl.getProgramParameter(prog, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(prog));
    const loc = (n) => gl.getUniformLocation(prog, n);
    const u = {};
    for (const n of ['page', 'kind', 'trueAlpha', 'pass', 'canvasHeight', 'canvasSize', 'shift', 'ramp', 'color',
                     'outlineWidth', 'outlineColor', 'softness', 'shadowColor'])
      u[n] = loc(n);
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    const textures = pages.map((p) => {
      const t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, p.width, p.height, 0, gl.RGBA, gl.UNSIGNED_BYTE,
                    p.rgba);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      return t;
    });
    const vao = gl.createVertexArray();
    gl.bindVertexArray(vao);
    const corners = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, corners);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1]),
                  gl.STATIC_DRAW);
    const cornerLoc = gl.getAttribLocation(prog, 'corner');
    gl.enableVertexAttribArray(cornerLoc);
    gl.vertexAttribPointer(cornerLoc, 2, gl.FLOAT, false, 0, 0);
    const instances = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, instances);
    const stride = 9 * 4;
    [['quad', 4, 0], ['rect', 4, 16], ['tint', 1, 32]].forEach(([name, n, at]) => {
      const l = gl.getAttribLocation(prog, name);
      gl.enableVertexAttribArray(l);
      gl.vertexAttribPointer(l, n, gl.FLOAT, false, stride, at);
      gl.vertexAttribDivisor(l, 1);
    });
    return { prog, u, textures, vao, instances };
  }

  const hexColor = (s, a) => [parseInt(s.slice(1, 3), 16) / 255, parseInt(s.slice(3, 5), 16) / 255,
                              parseInt(s.slice(5, 7), 16) / 255, a];

  // Draws laid-out glyphs into the canvas, which takes the image's size: the layout's box
  // plus the margin (raster.hpp's image_size).
  function draw(laid, o) {
    const w = Math.ceil(laid.width) + 2 * o.margin;
    const h = Math.ceil(laid.lines * laid.lineHeight) + 2 * o.margin;
    glCanvas.width = Math.max(w, 1);
    glCanvas.height = Math.max(h, 1);
    const r = renderer, u = r.u;
    gl.viewport(0, 0, glCanvas.width, glCanvas.height);
    const bg = o.background;
    gl.clearColor(bg[0] * bg[3], bg[1] * bg[3], bg[2] * bg[3], bg[3]);
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.ONE, gl.ONE_MINUS_SRC_ALPHA);
    gl.useProgram(r.prog);
    gl.bindVertexArray(r.vao);
    gl.uniform2f(u.canvasSize, glCanvas.width, glCanvas.height);
    gl.uniform1f(u.canvasHeight, glCanvas.height);
    gl.uniform1i(u.page, 0);
    const kind = atlas.mode === 'color' ? 3 : !distanceField ? 0 : atlas.mode === 'sdf' ? 1 : 2;
    gl.uniform1i(u.kind, kind);
    gl.uniform1i(u.trueAlpha, atlas.mode === 'mtsdf' ? 1 : 0);
    gl.uniform1f(u.ramp, (Math.max(atlas.spread, 1) * laid.scale) / 128);
    gl.uniform4fv(u.color, o.color);
    gl.uniform1f(u.outlineWidth, distanceField ? o.outline : 0);
    gl.uniform4fv(u.outlineColor, o.outlineColor);
    gl.uniform1f(u.softness, o.softness);
    gl.uniform4fv(u.shadowColor, o.shadowColor);
    for (const pass of distanceField && o.shadow ? [1, 0] : [0]) {
      gl.uniform1i(u.pass, pass);
      gl.uniform2f(u.shift, pass === 1 ? o.shadowX : 0, pass === 1 ? o.shadowY : 0);
      // In text order, as the rasterizer composites them; each run on one page is one call.
      let k = 0;
      while (k < laid.glyphs.length) {
        const page = laid.glyphs[k].source.page;
        let e = k;
        while (e < laid.glyphs.length && laid.glyphs[e].source.page === page) e++;
        if (page >= 0 && page < r.textures.length) {
          const data = new Float32Array(9 * (e - k));
          for (let i = k; i < e; i++) {
            const g = laid.glyphs[i], s = g.source, at = 9 * (i - k);
            data.set([g.x + o.margin, g.y + o.margin, g.w, g.h, s.x, s.y, s.w, s.h,
                      tinted[g.slot] ? 1 : 0], at);
          }
          gl.bindBuffer(gl.ARRAY_BUFFER, r.instances);
          gl.bufferData(gl.ARRAY_BUFFER, data, gl.STREAM_DRAW);
          gl.activeTexture(gl.TEXTURE0);
          gl.bindTexture(gl.TEXTURE_2D, r.textures[page]);
          // Blending follows primitive order within a call: overlaps composite in text order.
          gl.drawArraysInstanced(gl.TRIANGLES, 0, 6, e - k);
        }
        k = e;
      }
    }
  }

  // ---- the text section ----

  const state = { laid: null, options: null };

  function readOptions() {
    const scale = parseFloat($('scale').value);
    const em = atlas.em64 / 64;
    return {
      sizePx: scale === 1 ? 0 : em * scale,
      width: Math.max(0, parseFloat($('width').value) || 0),
      align: $('align').value,
      typeface: parseInt($('face').value, 10),
      kerning: $('kerning').checked,
      tabSpaces: 4,
      margin: Math.max(0, Math.floor(parseFloat($('margin').value) || 0)),
      color: hexColor($('color').value, 1),
      background: $('transparent').checked ? [0, 0, 0, 0] : hexColor($('background').value, 1),
      outline: parseFloat($('outline').value),
      outlineColor: hexColor($('outline-color').value, 1),
      shadow: $('shadow').checked,
      shadowX: parseFloat($('shadow-x').value) || 0,
      shadowY: parseFloat($('shadow-y').value) || 0,
      softness: parseFloat($('softness').value),
      shadowColor: hexColor($('shadow-color').value, 0.8),
    };
  }

  function drawMarks(laid, o) {
    const c = $('marks');
    c.width = glCanvas.width;
    c.height = glCanvas.height;
    c.style.width = glCanvas.width + 'px';
    c.style.height = glCanvas.height + 'px';
    const ctx = c.getContext('2d');
    ctx.clearRect(0, 0, c.width, c.height);
    if (!$('overlay').checked) return;
    ctx.save();
    ctx.translate(o.margin, o.margin);
    for (const b of laid.lineBoxes) {
      ctx.strokeStyle = 'rgba(80,160,255,0.9)';
      ctx.strokeRect(b.x + 0.5, b.y + 0.5, Math.max(b.w - 1, 0), laid.lineHeight - 1);
      ctx.strokeStyle = 'rgba(80,160,255,0.5)';
      ctx.beginPath();
      ctx.moveTo(b.x, b.y + b.base + 0.5);
      ctx.lineTo(b.x + b.w, b.y + b.base + 0.5);
      ctx.stroke();
      ctx.fillStyle = 'rgba(255,60,140,0.9)';
      for (const x of b.pens) ctx.fillRect(Math.round(x) - 0.5, b.y + b.base - 3, 1, 6);
    }
    ctx.restore();
  }

  function update() {
    const o = readOptions();
    const em = (o.sizePx || atlas.em64 / 64).toFixed(2);
    $('scale-label').textContent = $('scale').value + 'x (' + em + ' px)';
    $('outline-label').textContent = $('outline').value + ' px';
    if (!renderer) {
      $('text-error').textContent = 'This browser offers no WebGL 2: the text cannot be drawn.';
      return;
    }
    const laid = layout($('text').value, o);
    if (laid.error) {
      $('text-error').textContent = laid.error;
      return;
    }
    $('text-error').textContent = '';
    state.laid = laid;
    state.options = o;
    draw(laid, o);
    drawMarks(laid, o);
  }

  // ---- the texture section ----

  const owners = boxes.map(() => []);  // slot -> [{face, glyph}]
  faces.forEach((f, t) => f.glyphs.forEach((g) => {
    if (g.rendered && g.slot >= 0 && g.slot < owners.length)
      owners[g.slot].push({ face: t, glyph: g });
  }));
  if (nochar && nochar.slot >= 0 && nochar.slot < owners.length)
    owners[nochar.slot].push({ face: -1, glyph: nochar });

  function pageImage(p) {
    const img = new ImageData(p.width, p.height);
    img.data.set(p.rgba);
    // mtsdf keeps a distance in alpha: shown opaque, so the three colour channels show.
    if (atlas.mode === 'mtsdf') for (let i = 3; i < img.data.length; i += 4) img.data[i] = 255;
    return img;
  }

  function showPage() {
    const p = pages[parseInt($('page').value, 10) || 0];
    if (!p) return;
    const zoom = parseInt($('zoom').value, 10);
    const one = $('page-1x');
    one.width = p.width;
    one.height = p.height;
    one.getContext('2d').putImageData(pageImage(p), 0, 0);
    const z = $('page-zoom');
    z.width = p.width;
    z.height = p.height;
    z.style.width = p.width * zoom + 'px';
    z.style.height = p.height * zoom + 'px';
    z.getContext('2d').putImageData(pageImage(p), 0, 0);
  }

  const faceName = (f) => [f.family, f.style].filter(Boolean).join(' ');
  const hex = (c) => 'U+' + c.toString(16).toUpperCase().padStart(4, '0');
  const px = (v64) => (v64 / 64).toFixed(v64 % 64 === 0 ? 0 : 2);

  function describeKerning(face, code) {
    const out = [];
    for (const [l, r, v] of faces[face].pairs)
      if (l === code || r === code)
        out.push(String.fromCodePoint(l) + String.fromCodePoint(r) + ' ' + px(v));
    if (!out.length) return 'none';
    return out.length > 40 ? out.slice(0, 40).join(', ') + ', and ' + (out.length - 40) + ' more'
                           : out.join(', ');
  }

  function describe(slot) {
    const b = boxes[slot];
    const lines = [];
    for (const { face, glyph: g } of owners[slot]) {
      const f = face >= 0 ? faces[face] : faces[REGULAR];
      const base = wholePixels(f.ascender64);
      const name = face >= 0 ? FACE_NAMES[face] + ' (' + faceName(f) + ')'
                             : 'the box drawn for missing characters';
      const what = face >= 0 ? hex(g.code) + ' "' + String.fromCodePoint(g.code) + '"'
                             : 'no-char box';
      const offset = (g.xbearing - atlas.padding) + ',' + (base - g.ybearing - atlas.padding);
      lines.push(what + '  face ' + name + '\n' +
                 'rect ' + b.x + ',' + b.y + ' ' + b.w + 'x' + b.h + ' page ' + b.page +
                 '  offset ' + offset + '  advance ' + px(g.advance64) + '\n' +
                 (face >= 0 ? 'kerning ' + describeKerning(face, g.code) : ''));
    }
    return lines.join('\n');
  }

  // The glyph under texel (x, y) of the shown page: the rectangle holding it, the one whose
  // ink holds it first (neighbours may share padding).
  function slotAt(x, y) {
    const page = parseInt($('page').value, 10) || 0;
    let best = -1;
    for (let s = 0; s < boxes.length; s++) {
      const b = boxes[s];
      if (b.page !== page || !owners[s].length || x < b.x || y < b.y || x >= b.x + b.w ||
          y >= b.y + b.h)
        continue;
      const p = atlas.padding;
      const inInk = x >= b.x + p && y >= b.y + p && x < b.x + b.w - p && y < b.y + b.h - p;
      if (inInk) return s;
      if (best < 0) best = s;
    }
    return best;
  }

  function hover(stage, zoom, e) {
    const r = stage.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) / zoom), y = Math.floor((e.clientY - r.top) / zoom);
    const s = slotAt(x, y);
    for (const id of ['stage-1x', 'stage-zoom']) {
      const box = $(id).querySelector('.box');
      const z = id === 'stage-1x' ? 1 : parseInt($('zoom').value, 10);
      if (s < 0) { box.style.display = 'none'; continue; }
      const b = boxes[s];
      Object.assign(box.style, { display: 'block', left: b.x * z + 'px', top: b.y * z + 'px',
                                 width: Math.max(b.w * z, 2) + 'px',
                                 height: Math.max(b.h * z, 2) + 'px' });
    }
    $('glyph-info').textContent = s < 0 ? '\u00a0' : describe(s);
  }

  // ---- the summary ----

  function ranges(codes) {
    const out = [];
    for (let i = 0; i < codes.length; i++) {
      let j = i;
      while (j + 1 < codes.length && codes[j + 1] === codes[j] + 1) j++;
      out.push(i === j ? hex(codes[i]) : hex(codes[i]) + '-' + hex(codes[j]));
      i = j;
    }
    return out;
  }

  function summary() {
    const rows = [];
    const present = faces.filter((f) => f.present);
    rows.push(['file', atlas.source.name + ' (' + atlas.source.format + ')']);
    rows.push(['faces', present.map((f) => FACE_NAMES[f.typeface] + ': ' +
                                           (faceName(f) || 'unnamed')).join('; ')]);
    rows.push(['size', 'em ' + px(atlas.em64) + ' px; line height ' +
                       present.map((f) => px(f.lineheight64)).join(', ') + ' px']);
    rows.push(['mode', atlas.mode + (distanceField ? ', spread ' + atlas.spread + ' px' : '') +
                       ', padding ' + atlas.padding + ' px']);
    let count = 0, pairs = 0;
    const missing = [];
    for (const f of faces) {
      for (const g of f.glyphs.values()) g.rendered ? count++ : missing.push(g.code);
      pairs += f.pairs.length;
    }
    rows.push(['glyphs', String(count) + (nochar ? ' and a box for missing characters' : '')]);
    const m = [...new Set(missing)].sort((a, b) => a - b);
    rows.push(['missing code points',
               !atlas.source.missing_known ? 'not known (the file does not record them)'
               : m.length ? m.length + ': ' + ranges(m).join(' ') : 'none']);
    rows.push(['texture', pages.map((p) => p.width + 'x' + p.height).join(', ') + ' (' +
               pages.length + (pages.length === 1 ? ' page' : ' pages') + '), ' +
               (100 * atlas.occupancy).toFixed(1) + '% covered by glyph rectangles']);
    rows.push(['kerning pairs', String(pairs)]);
    const body = $('summary');
    for (const [k, v] of rows) {
      const tr = body.insertRow();
      tr.insertCell().textContent = k;
      tr.insertCell().textContent = v;
    }
  }

  // ---- wiring ----

  $('title').textContent = atlas.source.name;
  summary();
  FACE_NAMES.forEach((n, t) => {
    const o = new Option(n + (atlas.faces[t].has_ranges ? '' : ' (absent: regular)'), String(t));
    $('face').add(o);
  });
  pages.forEach((p, i) => $('page').add(new Option(String(i), String(i))));
  // Zooms that keep the zoomed page within what browsers lay out comfortably.
  const widest = Math.max(1, ...pages.map((p) => Math.max(p.width, p.height)));
  for (const o of [...$('zoom').options]) if (widest * parseInt(o.value, 10) > 32768) o.remove();
  if (!$('zoom').options.length) $('zoom').add(new Option('1', '1'));
  $('field-controls').style.display = distanceField ? '' : 'none';
  $('outline').max = String(Math.max(atlas.spread, 1));
  for (const el of document.querySelectorAll('.controls input, .controls select, textarea'))
    el.addEventListener('input', update);
  $('page').addEventListener('input', showPage);
  $('zoom').addEventListener('input', showPage);
  for (const id of ['stage-1x', 'stage-zoom']) {
    const stage = $(id);
    stage.addEventListener('mousemove', (e) =>
      hover(stage, id === 'stage-1x' ? 1 : parseInt($('zoom').value, 10), e));
  }
  showPage();
  update();

  // For scripted checks: set controls by id and redraw; read the text canvas's pixels
  // (RGBA, top row first) as the GPU drew them.
  window.qovPreview = {
    set(values) {
      for (const [id, v] of Object.entries(values)) {
        const el = $(id);
        if (el.type === 'checkbox') el.checked = !!v;
        else el.value = String(v);
      }
      update();
      return { width: glCanvas.width, height: glCanvas.height };
    },
    pixels() {
      const w = glCanvas.width, h = glCanvas.height;
      const rgba = new Uint8Array(4 * w * h);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
      let s = '';
      for (let y = h - 1; y >= 0; y--)
        for (let x = 0; x < 4 * w; x++) s += String.fromCharCode(rgba[4 * w * y + x]);
      return { width: w, height: h, rgba: btoa(s) };
    },
  };
})();
