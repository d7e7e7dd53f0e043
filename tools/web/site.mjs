#!/usr/bin/env node
// Finishes the web site after the packs and the game's code are in it: the page with its words
// (tools/web/words.mjs: the catalogues' "web." keys as a table, English written in), the home-screen icons,
// drawn from the menu's slime man on the menu's wall colour (rsvg-convert), and the service
// worker, whose cache is named by a digest of every file it keeps, so a new build replaces the
// old cache in one step and an unchanged build keeps it.
//
//   tools/web/site.mjs --site build/web/site --sources assets --page web
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

import { kFontSiteFile } from './pack.mjs';
import { fillPage, pageWords } from './words.mjs';

// The sizes phones and the install prompt ask for (Android: 192 and 512, iOS: 180).
export const kIconSizes = [180, 192, 512];
// Everything the page fetches, kept by the worker for an offline launch.
export const kSiteFiles = [
    'index.html', 'loader.js', 'style.css', 'manifest.webmanifest', 'gloopworks.js', 'gloopworks.wasm',
    'assets.first.pack.gz', 'assets.rest.pack.gz', ...kIconSizes.map((s) => `icon-${s}.png`),
];

function fail(message) {
    console.error(`site: ${message}`);
    process.exit(1);
}

function parseArgs(argv) {
    const options = { site: null, sources: null, page: null };
    for (let i = 0; i < argv.length; i += 2) {
        const key = (argv[i] || '').replace(/^--/, '');
        if (!(key in options) || i + 1 >= argv.length) {
            fail(`usage: site.mjs --site DIR --sources DIR --page DIR (at '${argv[i]}')`);
        }
        options[key] = path.resolve(argv[i + 1]);
    }
    if (!options.site || !options.sources || !options.page) {
        fail('--site, --sources and --page are needed');
    }
    return options;
}

// The icon's SVG: the slime man in the middle 60 % (inside the circle a launcher may cut a
// "maskable" icon to), on a full square of the menu's wall colour.
export function iconSvg(man) {
    const open = /<svg\b[^>]*>/.exec(man);
    const viewBox = open && /viewBox="([^"]+)"/.exec(open[0]);
    if (!viewBox) {
        throw new Error('the slime man\'s SVG has no viewBox');
    }
    const [, , w, h] = viewBox[1].split(/[\s,]+/).map(Number);
    const inner = man.slice(open.index + open[0].length, man.lastIndexOf('</svg>'));
    const box = 600;
    const width = (box * w) / Math.max(w, h);
    const height = (box * h) / Math.max(w, h);
    return `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="1000" height="1000" viewBox="0 0 1000 1000">
<defs><linearGradient id="icon-wall" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#e4d8ff"/><stop offset="1" stop-color="#ffe2ef"/></linearGradient></defs>
<rect width="1000" height="1000" fill="url(#icon-wall)"/>
<svg x="${(1000 - width) / 2}" y="${(1000 - height) / 2 + 20}" width="${width}" height="${height}" viewBox="${viewBox[1]}">${inner}</svg>
</svg>
`;
}

function main() {
    const options = parseArgs(process.argv.slice(2));
    const man = path.join(options.sources, 'art', 'mainmenu', 'man.svg');
    if (!fs.existsSync(man)) {
        fail(`${man} is missing`);
    }
    const svg = path.join(options.site, 'icon.svg');
    fs.writeFileSync(svg, iconSvg(fs.readFileSync(man, 'utf8')));
    for (const size of kIconSizes) {
        const out = path.join(options.site, `icon-${size}.png`);
        execFileSync('rsvg-convert', ['-w', String(size), '-h', String(size), '-o', `${out}.tmp`, svg]);
        fs.renameSync(`${out}.tmp`, out);
    }
    fs.rmSync(svg);

    let page;
    try {
        page = fillPage(fs.readFileSync(path.join(options.page, 'index.html'), 'utf8'), pageWords(path.join(options.sources, 'lang')));
    } catch (e) {
        fail(e.message);
    }
    fs.writeFileSync(path.join(options.site, 'index.html'), page);

    // The script fonts pack.mjs wrote (it removes those no catalogue names any more).
    const fonts = fs.readdirSync(options.site).filter((f) => kFontSiteFile.test(f)).sort();
    const files = [...kSiteFiles, ...fonts];
    const digest = crypto.createHash('sha256');
    for (const file of files) {
        const full = path.join(options.site, file);
        if (!fs.existsSync(full)) {
            fail(`${full} is missing`);
        }
        digest.update(file).update('\0').update(fs.readFileSync(full));
    }
    const template = fs.readFileSync(path.join(options.page, 'sw.js'), 'utf8');
    if (!template.includes("'@VERSION@'") || !template.includes('[/* @FILES@ */]')) {
        fail('web/sw.js lacks its @VERSION@ or @FILES@ mark');
    }
    const version = digest.digest('hex').slice(0, 16);
    const worker = template
        .replace("'@VERSION@'", JSON.stringify(version))
        .replace('[/* @FILES@ */]', JSON.stringify(['./', ...files]));
    fs.writeFileSync(path.join(options.site, 'sw.js'), worker);
    console.log(`site: icons ${kIconSizes.join(', ')}; worker cache version ${version}`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === new URL(import.meta.url).pathname) {
    main();
}
