#!/usr/bin/env node
// Writes the web build's asset packs: everything the page puts into the game's file system, in two
// gzip files. The first holds what the consent screen, the menu and the loading screen need, so
// that they draw while the second (the production scenes' pictures and every sound) streams in.
//
//   tools/web/pack.mjs --assets build/release/assets --game build/release/gloopworks
//                      [--sources assets] [--site build/web/site]
//
// writes SITE/assets.first.pack.gz, SITE/assets.rest.pack.gz and one SITE/font-FAMILY-WEIGHT.woff2
// per weight of each script font the catalogues name. A pack is "GLOOPPACK1\n" and then,
// for each file in path order, a u32 little-endian path length, the path (UTF-8, relative,
// "/"-separated), a u32 little-endian data length and the data. The first holds asset-list.txt (the
// native build's catalog, from `gloopworks --asset-list`), the scenes, the prefabs, the catalogues
// of messages (lang/), Comfortaa as WOFF2 cut down to the Latin letters and the letters of the
// catalogues drawn in it, and the pictures of the scenes up to the loading screen as their SVG
// sources (the browser rasterises them); the second the production scenes' pictures and every
// sound as Ogg Vorbis encoded from the native build's WAV. The script fonts (Arabic, Devanagari,
// Japanese, Chinese: as the native build already cut them to the characters their catalogue
// uses) are files of their own: the page fetches the one of the language it starts in beside the
// first pack, and the others after the second. The same inputs give the same bytes.
//
// Only what the checkout names goes in: the catalogues of SOURCES/lang and the fonts their
// X-Font lines name, so that files a newer checkout left in the build's assets folder (another
// catalogue, its font) stay out.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

import { kWebPrefix, parsePo } from './words.mjs';

export const kPackMagic = 'GLOOPPACK1\n';
// Vorbis quality 4 (about 128 kbit/s for stereo, less for these mono sounds): no audible hiss or
// smearing on the synthesised clicks and chimes, where quality 2 and below blur the attacks.
const kOggQuality = '4';
const kFonts = ['fonts/Comfortaa-Bold.ttf', 'fonts/Comfortaa-Regular.ttf'];
// What the game writes in Comfortaa beyond its catalogues: printable ASCII, Latin-1, dashes, quotes,
// the bullet and the ellipsis. The whole fonts (Cyrillic, Greek, Vietnamese too) are four times the
// size; the letters of the catalogues drawn in Comfortaa (Turkish, Russian) are added to these.
const kFontUnicodes = 'U+0020-007E,U+00A0-00FF,U+2013-2014,U+2018-201F,U+2022,U+2026';
export const kFirstPack = 'assets.first.pack.gz';
export const kRestPack = 'assets.rest.pack.gz';
// A script font's file in the site: font-FAMILY-WEIGHT.woff2.
export const kFontSiteFile = /^font-[A-Za-z]+-(Bold|Regular)\.woff2$/;
export function fontSiteFile(family, weight) {
    return `font-${family}-${weight}.woff2`;
}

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
        site: path.resolve(here, '../../build/web/site'),
    };
    for (let i = 0; i < argv.length; i++) {
        const key = argv[i].replace(/^--/, '');
        if (!(key in options) || i + 1 >= argv.length || argv[i].indexOf('--') !== 0) {
            fail(`usage: pack.mjs --assets DIR --game BINARY [--sources DIR] [--site DIR] (at '${argv[i]}')`);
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

// The characters of the catalogues (.po files of `langDir`) whose X-Font is Comfortaa or unset, as
// pyftsubset's --unicodes list.
export function comfortaaUnicodes(langDir) {
    const points = new Set();
    for (const file of fs.readdirSync(langDir).filter((f) => f.endsWith('.po')).sort()) {
        const text = fs.readFileSync(path.join(langDir, file), 'utf8');
        const font = /"X-Font: *([^\\"]*)/.exec(text);
        if (font && font[1].trim() !== 'Comfortaa') {
            continue;
        }
        for (const ch of text) {
            const cp = ch.codePointAt(0);
            if (cp > 0xff) {
                points.add(cp);
            }
        }
    }
    return [...points].sort((a, b) => a - b).map((cp) => `U+${cp.toString(16).toUpperCase().padStart(4, '0')}`);
}

// The font families the catalogues (.po files of `langDir`) name in their X-Font lines but
// Comfortaa, each with the catalogues that draw in it, as [family, [file, ...]] sorted.
export function scriptFamilies(langDir) {
    const families = new Map(); // family -> the catalogues' files that draw in it
    for (const file of fs.readdirSync(langDir).filter((f) => f.endsWith('.po')).sort()) {
        const font = /"X-Font: *([^\\"]*)/.exec(fs.readFileSync(path.join(langDir, file), 'utf8'));
        const family = font ? font[1].trim() : 'Comfortaa';
        if (family !== 'Comfortaa') {
            if (!/^[A-Za-z]+$/.test(family)) {
                throw new Error(`${file}: X-Font "${family}" is not a font family name of letters`);
            }
            families.set(family, [...(families.get(family) || []), file]);
        }
    }
    return [...families.entries()].sort();
}

// The font cut down to kFontUnicodes and `extra`, as WOFF2 (all its layout features kept).
function subsetFont(ttf, scratch, extra) {
    const out = path.join(scratch, 'font.woff2');
    const unicodes = [kFontUnicodes, ...extra].join(',');
    try {
        execFileSync('pyftsubset', [ttf, `--unicodes=${unicodes}`, '--layout-features=*', '--flavor=woff2',
            `--output-file=${out}`], { stdio: ['ignore', 'ignore', 'pipe'] });
    } catch (e) {
        fail(`pyftsubset ${ttf} failed (tools/ensure-deps.sh installs fonttools): ${(e.stderr || e.message).toString().trim()}`);
    }
    return fs.readFileSync(out);
}

// The catalogue without the page's own words ("web." keys: the page has them, the game never
// shows them) and without comments that stand alone, entry by entry (entries stand between
// blank lines).
export function withoutPageWords(poText) {
    return poText
        .split(/\n(?:[ \t]*\n)+/)
        .filter((entry) => !new RegExp(`^msgid "${kWebPrefix.replace('.', '\\.')}`, 'm').test(entry))
        .filter((entry) => !/^(#[^\n]*(\n|$))+$/.test(entry)) // their heading, a comment alone
        .join('\n\n')
        .replace(/\n*$/, '\n');
}

// The characters the game draws in a catalogue's font: those of its messages but the page's own
// ("web." keys: the browser draws them in its own font), and printable ASCII.
export function gameText(poText, file) {
    let text = ' !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~';
    for (const [key, message] of parsePo(poText, file)) {
        if (!key.startsWith(kWebPrefix)) {
            text += key + message;
        }
    }
    return text;
}

// The font as WOFF2, cut to the characters of `text` (the native build cut it to its whole
// catalogue, the page's words too), its layout features all kept.
function compressFont(font, scratch, text) {
    const out = path.join(scratch, 'font.woff2');
    const textFile = path.join(scratch, 'text.txt');
    fs.writeFileSync(textFile, text);
    try {
        execFileSync('pyftsubset', [font, `--text-file=${textFile}`, '--layout-features=*', '--flavor=woff2',
            '--notdef-outline', `--output-file=${out}`], { stdio: ['ignore', 'ignore', 'pipe'] });
    } catch (e) {
        fail(`pyftsubset ${font} failed (tools/ensure-deps.sh installs fonttools): ${(e.stderr || e.message).toString().trim()}`);
    }
    return fs.readFileSync(out);
}

// The scenes a child reaches only through Play and the loading screen: those the manifest lists
// after "loading".
export function productionScenes(manifestText) {
    const scenes = JSON.parse(manifestText).scenes;
    const loading = Array.isArray(scenes) ? scenes.indexOf('loading') : -1;
    if (loading < 0) {
        throw new Error('the scene manifest lists no "loading" scene');
    }
    return new Set(scenes.slice(loading + 1));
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

    let later;
    try {
        later = productionScenes(fs.readFileSync(path.join(options.assets, 'scenes', 'manifest.json'), 'utf8'));
    } catch (e) {
        fail(`scenes/manifest.json: ${e.message}`);
    }
    const first = [['asset-list.txt', Buffer.from(listText, 'utf8')]];
    const rest = [];
    for (const dir of ['scenes', 'prefabs']) {
        for (const file of filesUnder(path.join(options.assets, dir))) {
            first.push([`${dir}/${file}`, fs.readFileSync(path.join(options.assets, dir, file))]);
        }
    }
    // The catalogues of this checkout only (see above).
    const langSources = path.join(options.sources, 'lang');
    for (const file of filesUnder(langSources).filter((f) => f.endsWith('.po'))) {
        const built = path.join(options.assets, 'lang', file);
        if (!fs.existsSync(built)) {
            fail(`${built} is missing (the native build copies ${path.join(langSources, file)})`);
        }
        first.push([`lang/${file}`, Buffer.from(withoutPageWords(fs.readFileSync(built, 'utf8')), 'utf8')]);
    }
    let families;
    try {
        families = scriptFamilies(langSources);
    } catch (e) {
        fail(e.message);
    }
    // Each weight of each script font: its file in the build's assets (TrueType or OpenType).
    const scriptFonts = [];
    for (const [family, catalogues] of families) {
        for (const weight of ['Regular', 'Bold']) {
            const file = ['ttf', 'otf'].map((ext) => path.join(options.assets, 'fonts', `${family}-${weight}.${ext}`)).find((f) => fs.existsSync(f));
            if (!file) {
                fail(`the catalogues name the font ${family}, but ${options.assets}/fonts has no ${family}-${weight}.ttf or .otf`);
            }
            scriptFonts.push([fontSiteFile(family, weight), file, catalogues.map((po) => path.join(langSources, po))]);
        }
    }
    for (const name of catalog.pictures) {
        const svg = path.join(options.sources, 'art', `${name}.svg`);
        if (!fs.existsSync(svg)) {
            fail(`picture ${name} has no source ${svg}`);
        }
        (later.has(name.split('/')[0]) ? rest : first).push([`art/${name}.svg`, fs.readFileSync(svg)]);
    }
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'gloop-pack-'));
    let soundBytes = 0;
    let fontBytes = 0;
    try {
        const extra = comfortaaUnicodes(langSources);
        for (const font of kFonts) {
            const file = path.join(options.assets, font);
            if (!fs.existsSync(file)) {
                fail(`${file} is missing`);
            }
            first.push([font.replace(/\.ttf$/, '.woff2'), subsetFont(file, scratch, extra)]);
        }
        // As WOFF2, cut to what the game draws in them.
        fs.mkdirSync(options.site, { recursive: true });
        for (const [siteFile, file, catalogues] of scriptFonts) {
            let text = '';
            try {
                for (const po of catalogues) {
                    text += gameText(fs.readFileSync(po, 'utf8'), po);
                }
            } catch (e) {
                fail(e.message);
            }
            const woff2 = compressFont(file, scratch, text);
            const out = path.join(options.site, siteFile);
            fs.writeFileSync(`${out}.tmp`, woff2);
            fs.renameSync(`${out}.tmp`, out);
            fontBytes += woff2.length;
        }
        // A font an earlier build wrote that no catalogue names now would be kept offline for ever.
        const written = new Set(scriptFonts.map(([siteFile]) => siteFile));
        for (const file of fs.readdirSync(options.site)) {
            if (kFontSiteFile.test(file) && !written.has(file)) {
                fs.rmSync(path.join(options.site, file));
            }
        }
        for (const name of catalog.sounds) {
            const wav = path.join(options.assets, 'sounds', `${name}.wav`);
            if (!fs.existsSync(wav)) {
                fail(`sound ${name} has no ${wav}`);
            }
            const ogg = encodeOgg(wav, scratch);
            soundBytes += ogg.length;
            rest.push([`sounds/${name}.ogg`, ogg]);
        }
    } finally {
        fs.rmSync(scratch, { recursive: true, force: true });
    }

    fs.mkdirSync(options.site, { recursive: true });
    const sizes = [];
    for (const [file, entries] of [[kFirstPack, first], [kRestPack, rest]]) {
        entries.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
        const packed = encodePack(entries);
        const out = path.join(options.site, file);
        const temp = `${out}.tmp`;
        fs.writeFileSync(temp, packed);
        fs.renameSync(temp, out);
        const raw = entries.reduce((sum, [, data]) => sum + data.length, 0);
        sizes.push(`${file} ${entries.length} files, ${(raw / 1024).toFixed(0)} KiB -> ${(packed.length / 1024).toFixed(0)} KiB gzip`);
    }
    console.log(
        `pack: ${catalog.pictures.length} pictures, ${catalog.sounds.length} sounds ` +
            `(${(soundBytes / 1024).toFixed(0)} KiB of Ogg Vorbis q${kOggQuality}): ${sizes.join('; ')}; ` +
            `${scriptFonts.length} script font files, ${(fontBytes / 1024).toFixed(0)} KiB`,
    );
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
    main();
}
