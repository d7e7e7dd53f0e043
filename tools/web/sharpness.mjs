#!/usr/bin/env node
// How sharp the page looks at a phone's DPR 3 (844 x 390: a 624 x 390 canvas, 1872 x 1170 device
// pixels) with its backing store at a few widths: scene 1 held by its pause panel, the canvas
// drawn at each width and read back at the device's pixels, against the full 1872 x 1170 store.
// Prints per width the edge energy (mean luminance step between neighbouring device pixels) as a
// share of the full store's, and the mean absolute difference per channel (0..255). A tool for
// choosing the backing store's cap (web/loader.js), not part of ./run-tests.
//
//   tools/web/sharpness.mjs [--out DIR] [SITE_DIR] [WIDTH ...]   (--out: keeps the pictures)
import path from 'node:path';
import { chromium } from 'playwright-core';

import { status, waitFor } from './frames.mjs';
import { decodePng } from './picture_compare.mjs';
import { serve } from './serve.mjs';

const kDpr3 = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

// Waits until no frame has been drawn for 400 ms.
async function stillness(page) {
    await waitFor(10, async () => {
        const drawn = (await status(page)).drawn;
        await sleep(400);
        return (await status(page)).drawn === drawn;
    }, (still) => still);
}

function luminance({ rgba }, i) {
    return 0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2];
}

function edgeEnergy(picture) {
    const { width, height } = picture;
    let sum = 0;
    for (let y = 0; y + 1 < height; y++) {
        for (let x = 0; x + 1 < width; x++) {
            const i = (y * width + x) * 4;
            const here = luminance(picture, i);
            sum += Math.abs(luminance(picture, i + 4) - here) + Math.abs(luminance(picture, i + width * 4) - here);
        }
    }
    return sum / ((width - 1) * (height - 1));
}

function meanDifference(a, b) {
    let sum = 0;
    for (let i = 0; i < a.rgba.length; i += 4) {
        for (let k = 0; k < 3; k++) {
            sum += Math.abs(a.rgba[i + k] - b.rgba[i + k]);
        }
    }
    return sum / ((a.rgba.length / 4) * 3);
}

async function main() {
    const args = process.argv.slice(2);
    let out = null;
    if (args[0] === '--out') {
        out = path.resolve(args[1]);
        args.splice(0, 2);
    }
    const site = path.resolve(args[0] || 'build/web/site');
    const widths = args.slice(1).map(Number);
    if (widths.length === 0) {
        widths.push(1040, 1280, 1440, 1600);
    }
    const { server, url } = await serve(site);
    const browser = await chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox', '--autoplay-policy=user-gesture-required'],
    });
    try {
        const context = await browser.newContext(kDpr3);
        const page = await context.newPage();
        await page.goto(`${url}?scene=scene1&seed=1`);
        const start = await waitFor(40, () => status(page), (s) => s.scene === 'scene1');
        await waitFor(20, () => status(page), (s) => s.time > start.time + 3);
        await page.keyboard.press('Escape'); // the pause panel holds the scene
        const shots = [];
        for (const width of [1872, ...widths]) {
            await page.evaluate((w) => {
                const canvas = document.getElementById('canvas');
                canvas.width = w;
                canvas.height = Math.round((w * 10) / 16);
            }, width);
            await sleep(200);
            await stillness(page);
            const file = out ? { path: path.join(out, `sharpness_${width}.png`) } : {};
            shots.push({ width, picture: decodePng(await page.locator('#canvas').screenshot(file)) });
        }
        const full = shots[0].picture;
        const fullEnergy = edgeEnergy(full);
        for (const { width, picture } of shots) {
            console.log(`backing ${width} x ${Math.round((width * 10) / 16)} (${(width / 1280).toFixed(2)} x native): ` +
                `edge energy ${((100 * edgeEnergy(picture)) / fullEnergy).toFixed(1)} % of the full store's, ` +
                `mean difference ${meanDifference(picture, full).toFixed(2)} (read back at ${picture.width} x ${picture.height})`);
        }
        await context.close();
    } finally {
        await browser.close();
        server.close();
    }
}

main().catch((e) => {
    console.error(e.message);
    process.exit(1);
});
