#!/usr/bin/env node
// Serves the web build (build/web/site) on 127.0.0.1 only, on a free port it prints:
//
//   tools/web/serve.mjs [--root DIR] [--port N]
//
// GET and HEAD only; only files inside the site folder. The page and the game's code go out
// compressed from the copy made at build time: Brotli (.br) when the browser accepts it (a fifth
// smaller than gzip for the wasm: a slow network's first frame waits for those bytes), else gzip
// (.gz) when it accepts that; the asset
// pack is already gzip and goes out as it is, as binary, so the page counts its compressed bytes.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

const kTypes = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.txt': 'text/plain; charset=utf-8',
    '.woff2': 'font/woff2',
};
// Files sent from their precompressed copy when the browser accepts it.
const kPrecompressed = new Set(['.html', '.css', '.js', '.wasm']);

function contentType(file) {
    if (file.endsWith('.gz')) {
        return 'application/octet-stream';
    }
    return kTypes[path.extname(file)] || 'application/octet-stream';
}

// The file a request path names inside root, or null for anything that is not plainly a file
// of the site: a path that leaves the folder, a hidden name, a symbolic link out, a directory.
export function resolveInside(root, requestPath) {
    let decoded;
    try {
        decoded = decodeURIComponent(requestPath);
    } catch {
        return null;
    }
    if (decoded.includes('\0') || decoded.includes('\\')) {
        return null;
    }
    if (decoded.endsWith('/')) {
        decoded += 'index.html';
    }
    const parts = decoded.split('/').filter((p) => p !== '');
    if (parts.some((p) => p === '..' || p.startsWith('.'))) {
        return null;
    }
    const realRoot = fs.realpathSync(root);
    const candidate = path.join(realRoot, ...parts);
    let real;
    try {
        real = fs.realpathSync(candidate);
    } catch {
        return null;
    }
    if (!real.startsWith(realRoot + path.sep) || !fs.statSync(real).isFile()) {
        return null;
    }
    return real;
}

// "gzip" in Accept-Encoding with a weight above zero.
function accepts(request, encoding) {
    return (request.headers['accept-encoding'] || '').split(',').some((item) => {
        const [coding, ...params] = item.trim().toLowerCase().split(';');
        const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
        return coding.trim() === encoding && (!q || Number(q.slice(2)) > 0);
    });
}

export function createServer(root) {
    return http.createServer((request, response) => {
        const send = (status, text, headers = {}) => {
            response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
            response.end(request.method === 'HEAD' ? undefined : `${text}\n`);
        };
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            send(405, 'Method not allowed', { Allow: 'GET, HEAD' });
            return;
        }
        const url = new URL(request.url, 'http://127.0.0.1');
        const file = resolveInside(root, url.pathname);
        if (!file) {
            send(404, 'Not found');
            return;
        }
        const headers = {
            'Content-Type': contentType(file),
            'Cache-Control': 'no-cache',
            'X-Content-Type-Options': 'nosniff',
        };
        let body = file;
        const ext = path.extname(file);
        if (kPrecompressed.has(ext)) {
            headers.Vary = 'Accept-Encoding';
            if (accepts(request, 'br') && fs.existsSync(`${file}.br`)) {
                body = `${file}.br`;
                headers['Content-Encoding'] = 'br';
            } else if (accepts(request, 'gzip') && fs.existsSync(`${file}.gz`)) {
                body = `${file}.gz`;
                headers['Content-Encoding'] = 'gzip';
            }
        }
        let size;
        try {
            size = fs.statSync(body).size;
        } catch {
            send(404, 'Not found');
            return;
        }
        headers['Content-Length'] = String(size);
        response.writeHead(200, headers);
        if (request.method === 'HEAD') {
            response.end();
            return;
        }
        const stream = fs.createReadStream(body);
        stream.on('error', () => response.destroy());
        stream.pipe(response);
    });
}

// Starts serving root on 127.0.0.1 at port (0: a free one); resolves to the server and its address.
export function serve(root, port = 0) {
    if (!fs.existsSync(path.join(root, 'index.html'))) {
        throw new Error(`${root} has no index.html: build the site first (tools/web/build)`);
    }
    const server = createServer(root);
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            const { port: bound } = server.address();
            resolve({ server, url: `http://127.0.0.1:${bound}/` });
        });
    });
}

async function main() {
    const here = path.dirname(new URL(import.meta.url).pathname);
    let root = path.resolve(here, '../../build/web/site');
    let port = 0;
    const argv = process.argv.slice(2);
    for (let i = 0; i < argv.length; i += 2) {
        if (argv[i] === '--root' && i + 1 < argv.length) {
            root = path.resolve(argv[i + 1]);
        } else if (argv[i] === '--port' && /^\d+$/.test(argv[i + 1] || '')) {
            port = Number(argv[i + 1]);
        } else {
            console.error('usage: serve.mjs [--root DIR] [--port N]');
            process.exit(2);
        }
    }
    try {
        const { url } = await serve(root, port);
        console.log(`Serving ${root} at ${url} (Ctrl-C stops)`);
    } catch (e) {
        console.error(`serve: ${e.message}`);
        process.exit(1);
    }
    process.on('SIGINT', () => process.exit(0));
    process.on('SIGTERM', () => process.exit(0));
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
    main();
}
