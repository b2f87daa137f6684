// A small static file server for the site, on 127.0.0.1 only. Like a
// production host it gzips what compresses (page, code, the asset bundles)
// and tells the browser how long to keep a file: one whose name carries its
// content's hash (brellows.1a2b3c4d5e.wasm) for a year, never asked again;
// the rest (the page, sw.js, manifest, icons) asked again each time with
// its ETag, which answers 304 when unchanged.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.json': 'application/json', '.ttf': 'font/ttf',
};

const HASHED = /\.[0-9a-f]{10}\.[A-Za-z0-9]+$/;
export const IMMUTABLE = 'public, max-age=31536000, immutable';

export const COMPRESSIBLE = new Set(['.html', '.js', '.wasm', '.data', '.webmanifest', '.json', '.ttf']);

// `onServed(urlPath, bytes)` hears each response body as sent (the benchmark
// counts what a visit moves).
export function serve(root, port = 0, { onServed } = {}) {
  root = path.resolve(root);
  const gzipped = new Map();  // file -> { mtime, body }
  const server = http.createServer((req, res) => {
    if (onServed) {
      const end = res.end.bind(res);
      res.end = (body, ...rest) => { onServed(req.url, body ? body.length : 0); return end(body, ...rest); };
    }
    let p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (p.endsWith('/')) p += 'index.html';
    const file = path.resolve(root, '.' + p);
    if (!file.startsWith(root + path.sep)) { res.writeHead(403); res.end(); return; }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) { res.writeHead(404); res.end('not found'); return; }
      const ext = path.extname(file);
      const gzip = COMPRESSIBLE.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
      const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}${gzip ? '-gz' : ''}"`;
      const headers = { 'Content-Type': TYPES[ext] || 'application/octet-stream',
                        'Cache-Control': HASHED.test(file) ? IMMUTABLE : 'no-cache', 'ETag': etag,
                        'Vary': 'Accept-Encoding' };
      if (req.headers['if-none-match'] === etag) { res.writeHead(304, headers); res.end(); return; }
      const cached = gzipped.get(file);
      if (gzip && cached && cached.mtime === st.mtimeMs) {
        res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip' });
        res.end(cached.body);
        return;
      }
      fs.readFile(file, (err2, data) => {
        if (err2) { res.writeHead(404); res.end('not found'); return; }
        if (!gzip) { res.writeHead(200, headers); res.end(data); return; }
        const body = zlib.gzipSync(data, { level: 9 });
        gzipped.set(file, { mtime: st.mtimeMs, body });
        res.writeHead(200, { ...headers, 'Content-Encoding': 'gzip' });
        res.end(body);
      });
    });
  });
  return new Promise((resolve) => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (process.argv[1] && process.argv[1].endsWith('serve.mjs')) {
  const root = process.argv[2] || '.';
  const port = Number(process.argv[3] || 8080);
  serve(root, port).then((s) => console.log(`serving ${root} at http://127.0.0.1:${s.address().port}/`));
}
