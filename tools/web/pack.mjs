#!/usr/bin/env node
// Writes the web build's asset pack: everything the page puts into the game's file system, in one
// gzip file the page downloads with a progress bar.
//
//   tools/web/pack.mjs --assets build/release/assets --game build/release/gloopworks
//                      [--sources assets] [--out build/web/site/assets.pack.gz]
//
// The pack is "GLOOPPACK1\n" and then, for each file in path order, a u32 little-endian path length,
// the path (UTF-8, relative, "/"-separated), a u32 little-endian data length and the data. It holds
// asset-list.txt (the native build's catalog, from `gloopworks --asset-list`), the scenes, the
// prefabs, the catalogues of messages (lang/), the fonts (Comfortaa and the catalogues' script
// fonts, already cut to the characters the catalogues use), every picture as its SVG source (the browser rasterises it) and every
// sound as Ogg Vorbis encoded from the native build's WAV. The same inputs give the same bytes.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

export const kPackMagic = 'GLOOPPACK1\n';
// Vorbis quality 4 (about 128 kbit/s for stereo, less for these mono sounds): no audible hiss or
// smearing on the synthesised clicks and chimes, where quality 2 and below blur the attacks.
const kOggQuality = '4';
const kFonts = ['fonts/Comfortaa-Bold.ttf', 'fonts/Comfortaa-Regular.ttf'];
const kFontFile = /^[A-Za-z]+-(Bold|Regular)\.(ttf|otf)$/;

function fail(message) {
    console.error(`pack: ${message}`);
    process.exit(1);
}

function parseArgs(argv) {
    const here = path.dirname(new URL(import.meta.url).pathname);
    const options = {
        assets: null,
        game: null,
        sources: path.resolve(here, '../../assets'),
        out: path.resolve(here, '../../build/web/site/assets.pack.gz'),
    };
    for (let i = 0; i < argv.length; i++) {
        const key = argv[i].replace(/^--/, '');
        if (!(key in options) || i + 1 >= argv.length || argv[i].indexOf('--') !== 0) {
            fail(`usage: pack.mjs --assets DIR --game BINARY [--sources DIR] [--out FILE] (at '${argv[i]}')`);
        }
        options[key] = path.resolve(argv[++i]);
    }
    if (!options.assets || !options.game) {
        fail('--assets and --game are needed');
    }
    return options;
}

// Every regular file under dir (recursively), as sorted "/"-separated paths relative to dir.
function filesUnder(dir) {
    if (!fs.existsSync(dir) || !fs.statSync(dir).isDirectory()) {
        fail(`${dir} is not a directory`);
    }
    const out = [];
    const walk = (rel) => {
        for (const entry of fs.readdirSync(path.join(dir, rel), { withFileTypes: true })) {
            const child = rel ? `${rel}/${entry.name}` : entry.name;
            if (entry.isDirectory()) {
                walk(child);
            } else if (entry.isFile()) {
                out.push(child);
            }
        }
    };
    walk('');
    return out.sort();
}

// The catalog's lines: "picture NAME W H" and "sound NAME", checked so that a list the game would
// refuse is refused here, at build time.
export function parseAssetList(text) {
    const pictures = [];
    const sounds = [];
    text.split('\n').forEach((line, i) => {
        if (!line.trim()) {
            return;
        }
        const words = line.trim().split(/\s+/);
        if (words[0] === 'picture' && words.length === 4 && /^\d+$/.test(words[2]) && /^\d+$/.test(words[3])) {
            pictures.push(words[1]);
        } else if (words[0] === 'sound' && words.length === 2) {
            sounds.push(words[1]);
        } else {
            throw new Error(`asset list line ${i + 1} is neither "picture NAME W H" nor "sound NAME": ${line}`);
        }
    });
    return { pictures, sounds };
}

function assetList(game, assets) {
    try {
        return execFileSync(game, ['--asset-list', '--assets', assets], {
            encoding: 'utf8',
            stdio: ['ignore', 'pipe', 'pipe'],
        });
    } catch (e) {
        fail(`${game} --asset-list --assets ${assets} failed: ${(e.stderr || e.message).toString().trim()}`);
    }
}

function encodeOgg(wav, scratch) {
    const out = path.join(scratch, 'sound.ogg');
    // A fixed stream serial number: oggenc picks a random one otherwise.
    execFileSync('oggenc', ['--quiet', '-q', kOggQuality, '--serial', '1', '-o', out, wav], {
        stdio: ['ignore', 'ignore', 'pipe'],
    });
    return fs.readFileSync(out);
}

export function encodePack(entries) {
    const parts = [Buffer.from(kPackMagic, 'utf8')];
    for (const [name, data] of entries) {
        const nameBytes = Buffer.from(name, 'utf8');
        const header = Buffer.alloc(4);
        header.writeUInt32LE(nameBytes.length);
        const size = Buffer.alloc(4);
        size.writeUInt32LE(data.length);
        parts.push(header, nameBytes, size, data);
    }
    // Node's gzip writes no time stamp or file name, so equal input gives equal output.
    return zlib.gzipSync(Buffer.concat(parts), { level: 9 });
}

function main() {
    const options = parseArgs(process.argv.slice(2));
    const listText = assetList(options.game, options.assets);
    let catalog;
    try {
        catalog = parseAssetList(listText);
    } catch (e) {
        fail(e.message);
    }
    if (catalog.pictures.length === 0) {
        fail(`the asset list of ${options.assets} names no picture`);
    }

    const entries = [['asset-list.txt', Buffer.from(listText, 'utf8')]];
    for (const dir of ['scenes', 'prefabs', 'lang']) {
        for (const file of filesUnder(path.join(options.assets, dir))) {
            entries.push([`${dir}/${file}`, fs.readFileSync(path.join(options.assets, dir, file))]);
        }
    }
    const scriptFonts = fs
        .readdirSync(path.join(options.assets, 'fonts'))
        .filter((f) => kFontFile.test(f) && !f.startsWith('Comfortaa-'))
        .sort()
        .map((f) => `fonts/${f}`);
    for (const font of [...kFonts, ...scriptFonts]) {
        const file = path.join(options.assets, font);
        if (!fs.existsSync(file)) {
            fail(`${file} is missing`);
        }
        entries.push([font, fs.readFileSync(file)]);
    }
    for (const name of catalog.pictures) {
        const svg = path.join(options.sources, 'art', `${name}.svg`);
        if (!fs.existsSync(svg)) {
            fail(`picture ${name} has no source ${svg}`);
        }
        entries.push([`art/${name}.svg`, fs.readFileSync(svg)]);
    }
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'gloop-pack-'));
    let soundBytes = 0;
    try {
        for (const name of catalog.sounds) {
            const wav = path.join(options.assets, 'sounds', `${name}.wav`);
            if (!fs.existsSync(wav)) {
                fail(`sound ${name} has no ${wav}`);
            }
            const ogg = encodeOgg(wav, scratch);
            soundBytes += ogg.length;
            entries.push([`sounds/${name}.ogg`, ogg]);
        }
    } finally {
        fs.rmSync(scratch, { recursive: true, force: true });
    }
    entries.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));

    const packed = encodePack(entries);
    fs.mkdirSync(path.dirname(options.out), { recursive: true });
    const temp = `${options.out}.tmp`;
    fs.writeFileSync(temp, packed);
    fs.renameSync(temp, options.out);
    const raw = entries.reduce((sum, [, data]) => sum + data.length, 0);
    console.log(
        `pack: ${entries.length} files (${catalog.pictures.length} pictures, ${catalog.sounds.length} sounds: ` +
            `${(soundBytes / 1024).toFixed(0)} KiB of Ogg Vorbis q${kOggQuality}), ` +
            `${(raw / 1024).toFixed(0)} KiB -> ${(packed.length / 1024).toFixed(0)} KiB gzip: ${options.out}`,
    );
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
    main();
}
