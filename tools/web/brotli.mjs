#!/usr/bin/env node
// Writes FILE.br, FILE compressed with Brotli at its best (quality 11, the largest window), beside
// each FILE named, unless the one there already holds FILE: tools/web/serve.mjs sends it to a
// browser that takes Brotli.
//
//   tools/web/brotli.mjs FILE...
import fs from 'node:fs';
import zlib from 'node:zlib';

for (const file of process.argv.slice(2)) {
    const data = fs.readFileSync(file);
    const out = `${file}.br`;
    try {
        if (zlib.brotliDecompressSync(fs.readFileSync(out)).equals(data)) {
            continue;
        }
    } catch {
        // none there, or not this file's: written below
    }
    const packed = zlib.brotliCompressSync(data, {
        params: {
            [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
            [zlib.constants.BROTLI_PARAM_LGWIN]: 24,
            [zlib.constants.BROTLI_PARAM_SIZE_HINT]: data.length,
        },
    });
    fs.writeFileSync(`${out}.tmp`, packed);
    fs.renameSync(`${out}.tmp`, out);
}
