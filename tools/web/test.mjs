#!/usr/bin/env node
// The browser test of the web build: Debian's chromium (headless, WebGL through SwiftShader) on a
// landscape phone with touch plays consent -> menu -> loading -> scene 1 through to the load of
// scene 2 by touch, and compares the canvas at four moments with the desktop build's picture of
// the same moment. It also checks the server's refusals, the page's address whitelist, its
// messages for a failed or damaged download and its portrait picture, renders scenes 2, 4 and 5's
// sounds (and a storm of taps) through the page's master stage, and prints the figures
// (download size, first frame, frame times, the sound's peak and level).
//
//   tools/web/test.mjs [--site build/web/site] [--game build/release/gloopworks] [--out build/web/test]
//
// Exit status 0 when everything passed (or, with a "SKIPPED: chromium cannot start" line, when
// chromium cannot be launched at all), 1 on any failure.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

import {
    decodePng,
    pictureDifference,
    pixelsApart,
    seamStrength,
    shiftedPicture,
    solidPicture,
    withLine,
} from './picture_compare.mjs';
import { serve } from './serve.mjs';
import { frameIntervals } from './frames.mjs';
import { pageWords } from './words.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const repo = path.resolve(here, '../..');
const options = {
    site: path.join(repo, 'build/web/site'),
    game: path.join(repo, 'build/release/gloopworks'),
    out: path.join(repo, 'build/web/test'),
};
for (let i = 2; i < process.argv.length; i += 2) {
    const key = process.argv[i].replace(/^--/, '');
    if (!(key in options) || i + 1 >= process.argv.length) {
        console.error('usage: test.mjs [--site DIR] [--game BINARY] [--out DIR]');
        process.exit(2);
    }
    options[key] = path.resolve(process.argv[i + 1]);
}

// The phone: a landscape 915 x 412 screen at two device pixels per CSS pixel, with touch.
const kPhone = { viewport: { width: 915, height: 412 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
// Mean absolute grid difference (0..255) below which two pictures show the same moment. Measured
// here: chromium and the desktop differ by 0.7 to 2.6 at the four moments, and two desktop
// pictures a quarter second apart by up to 1.5 (looping animations); scene 1 with and without its
// pop-up differs by 14, a wrong scene by 38 and more, a picture shifted by a tenth by 49, white or
// black by 55 and more. 6 leaves room for other rasterisers while any of those fails (the
// self-check below fails the run if one of them falls under it).
const kSameMoment = 6;
// The desktop reference: a window of the canvas's CSS size, a screenshot every quarter second.
const kReferenceWindow = '659x412';
const kReferenceStep = 0.25;
const kReferenceSeconds = 54;

const failures = [];
function check(condition, what) {
    if (!condition) {
        failures.push(what);
        console.log(`FAIL: ${what}`);
    }
    return condition;
}

// A speed target is a figure to read, not a failure: how fast a page draws depends on the machine
// and on what else it runs (a loaded two-core runner draws the DPR 3 menu at several times the
// quiet machine's frame time). bench/ holds the targets; this prints where the run stands.
function figure(withinTarget, what) {
    console.log(`${withinTarget ? 'within target' : 'OVER TARGET'}: ${what}`);
    return withinTarget;
}

function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

function run(file, args) {
    return new Promise((resolve) => {
        execFile(file, args, { maxBuffer: 64 << 20 }, (error, stdout, stderr) =>
            resolve({ status: error ? (error.code ?? 1) : 0, stdout, stderr }),
        );
    });
}

// ---- The server ------------------------------------------------------------------------------
async function checkServer(url) {
    const index = await fetch(url);
    check(index.status === 200 && (index.headers.get('content-type') || '').startsWith('text/html'), 'GET / serves the page');
    const wasm = await fetch(`${url}gloopworks.wasm`, { method: 'HEAD', headers: { 'Accept-Encoding': 'gzip' } });
    check(
        wasm.status === 200 && wasm.headers.get('content-type') === 'application/wasm' && wasm.headers.get('content-encoding') === 'gzip',
        'the wasm goes out gzip-compressed as application/wasm',
    );
    const wasmBr = await fetch(`${url}gloopworks.wasm`, { method: 'HEAD', headers: { 'Accept-Encoding': 'gzip, br' } });
    check(wasmBr.headers.get('content-encoding') === 'br' && Number(wasmBr.headers.get('content-length')) < Number(wasm.headers.get('content-length')),
        'to a browser that takes Brotli the wasm goes out as Brotli, smaller');
    const font = await fetch(`${url}font-NotoSansArabic-Regular.woff2`, { method: 'HEAD' });
    check(font.status === 200 && font.headers.get('content-type') === 'font/woff2', 'a script font goes out as font/woff2');
    for (const file of ['assets.first.pack.gz', 'assets.rest.pack.gz']) {
        const pack = await fetch(`${url}${file}`, { method: 'HEAD', headers: { 'Accept-Encoding': 'gzip' } });
        check(pack.status === 200 && !pack.headers.get('content-encoding'), `${file} goes out as it is`);
    }
    // Raw requests: fetch would normalise the dots away before sending.
    const http = await import('node:http');
    const raw = (method, target) =>
        new Promise((resolve) => {
            const request = http.request(url, { method, path: target }, (response) => {
                response.resume();
                resolve(response.statusCode);
            });
            request.on('error', () => resolve(-1));
            request.end();
        });
    for (const target of ['/../../../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/..%2fserve.mjs', '/.hidden', '/nothing.js']) {
        check((await raw('GET', target)) === 404, `GET ${target} is refused with 404`);
    }
    check((await raw('POST', '/index.html')) === 405, 'POST is refused with 405');
}

// ---- The desktop's pictures --------------------------------------------------------------------
// One desktop run of the same flow (autoplay from a fresh consent, seed 1) with a trace and a
// screenshot every quarter second; the moments are picked from the trace afterwards. Kept while
// the game and its assets are unchanged.
async function desktopReference() {
    const dir = path.join(options.out, 'reference');
    const newest = (p) => {
        const s = fs.statSync(p);
        return s.isDirectory() ? Math.max(s.mtimeMs, ...fs.readdirSync(p).map((n) => newest(path.join(p, n)))) : s.mtimeMs;
    };
    const gameStat = fs.statSync(options.game);
    const stamp = JSON.stringify({
        game: [gameStat.size, gameStat.mtimeMs],
        assets: newest(path.join(path.dirname(options.game), 'assets')),
        window: kReferenceWindow,
        step: kReferenceStep,
        seconds: kReferenceSeconds,
    });
    const stampFile = path.join(dir, 'stamp.json');
    const picksFile = path.join(dir, 'moments.json');
    if (fs.existsSync(stampFile) && fs.readFileSync(stampFile, 'utf8') === stamp && fs.existsSync(picksFile)) {
        const picks = JSON.parse(fs.readFileSync(picksFile, 'utf8'));
        if (Object.values(picks).every((f) => fs.existsSync(f))) {
            return picks;
        }
    }
    fs.rmSync(dir, { recursive: true, force: true });
    fs.mkdirSync(dir, { recursive: true });
    const args = ['-a', '-s', '-screen 0 1280x800x24', options.game, '--seed', '1', '--autoplay',
        '--prefs', path.join(dir, 'fresh-prefs.json'), '--window', kReferenceWindow,
        '--seconds', String(kReferenceSeconds), '--trace', path.join(dir, 'trace.jsonl')];
    for (let t = kReferenceStep; t < kReferenceSeconds - 0.5; t += kReferenceStep) {
        args.push('--screenshot-at', `${t.toFixed(2)}:${path.join(dir, `${t.toFixed(2)}.png`)}`);
    }
    const result = await run('xvfb-run', args);
    if (result.status !== 0) {
        throw new Error(`the desktop reference run failed (${result.status}): ${result.stderr.slice(-2000)}`);
    }
    const picks = pickMoments(dir);
    // Only the four moments stay.
    for (const name of fs.readdirSync(dir)) {
        if (name.endsWith('.png') && !Object.values(picks).includes(path.join(dir, name))) {
            fs.rmSync(path.join(dir, name));
        }
    }
    fs.writeFileSync(picksFile, JSON.stringify(picks, null, 1));
    fs.writeFileSync(stampFile, stamp);
    return picks;
}

function pickMoments(dir) {
    const times = fs
        .readdirSync(dir)
        .filter((n) => /^\d+\.\d+\.png$/.test(n))
        .map((n) => Number(n.slice(0, -4)))
        .sort((a, b) => a - b);
    const events = fs
        .readFileSync(path.join(dir, 'trace.jsonl'), 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((line) => JSON.parse(line));
    const sceneStart = (name) => events.find((e) => e.ev === 'scene' && e.name === name)?.t;
    const press = (object) => events.find((e) => e.ev === 'press' && e.object === object)?.t;
    const file = (t) => path.join(dir, `${t.toFixed(2)}.png`);
    const atOrAfter = (t) => times.find((x) => x >= t - 1e-9);
    const before = (t) => [...times].reverse().find((x) => x < t - 0.05);
    const pick = (what, t, choose) => {
        if (t === undefined || Number.isNaN(t)) {
            throw new Error(`the desktop reference run never reached ${what}`);
        }
        const shot = choose(t);
        if (shot === undefined) {
            throw new Error(`the desktop reference has no screenshot for ${what}`);
        }
        return file(shot);
    };
    return {
        consent: pick('the consent screen', sceneStart('consent') + kMoments.consent, atOrAfter),
        menu: pick('the menu', sceneStart('mainmenu') + kMoments.menu, atOrAfter),
        scene1Start: pick('scene 1', sceneStart('scene1') + kMoments.scene1Start, atOrAfter),
        scene1Done: pick('the Next tap of scene 1', press('Next'), before),
    };
}

// The moments, in seconds of game time after the scene started: the consent screen before any
// touch, the menu once its buttons have slid in, scene 1 once its pop-up has grown (before OK).
// "Scene 1 done" is when the Next button has landed and stood still, just before its tap.
const kMoments = { consent: 1.0, menu: 5.0, scene1Start: 1.05 };

// ---- The game in the page ----------------------------------------------------------------------
async function status(page) {
    return JSON.parse(await page.evaluate(() => window.gloopPage.module.ccall('gloop_status', 'string', [], [])));
}

async function objectRect(page, name) {
    return JSON.parse(
        await page.evaluate((n) => window.gloopPage.module.ccall('gloop_object_rect', 'string', ['string'], [n]), name),
    );
}

// Polls until test(value) holds; fails with what after `seconds` of real time.
async function waitFor(what, seconds, probe, test = (v) => v) {
    const end = Date.now() + seconds * 1000;
    let last;
    while (Date.now() < end) {
        last = await probe();
        if (test(last)) {
            return last;
        }
        await sleep(40);
    }
    throw new Error(`timed out after ${seconds} s waiting for ${what} (last: ${JSON.stringify(last)})`);
}

async function waitForScene(page, scene, seconds) {
    return waitFor(`scene "${scene}"`, seconds, () => status(page), (s) => s.scene === scene);
}

async function waitForTime(page, time, seconds) {
    return waitFor(`game time ${time.toFixed(2)}`, seconds, () => status(page), (s) => s.time >= time);
}

// The object's rectangle once it is shown, active and its centre has stood still for `still`
// seconds of game time.
async function settledRect(page, name, seconds, still = 0.3) {
    let since = null;
    let previous = null;
    return waitFor(`"${name}" to be shown and still`, seconds, async () => {
        const rect = await objectRect(page, name);
        const s = await status(page);
        // The centre: many controls pulse in size while they wait for a touch.
        const centre = (r) => [r.x + r.w / 2, r.y + r.h / 2];
        const same = previous?.found && rect.found &&
            centre(rect).every((v, i) => Math.abs(v - centre(previous)[i]) < 1);
        if (!rect.found || !rect.active || rect.w <= 0 || !same) {
            since = s.time;
        }
        previous = rect;
        return { rect, ok: rect.found && rect.active && rect.w > 0 && s.time - since >= still };
    }, (v) => v.ok).then((v) => v.rect);
}

// Taps the object until `done` holds, as a child taps again a control that did not answer yet
// (one may still be waiting for its entrance to finish before it takes touches).
async function tapUntil(page, name, what, seconds, done) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
        await tap(page, await settledRect(page, name, Math.max(1, (end - Date.now()) / 1000)));
        const answered = Date.now() + 1500;
        while (Date.now() < answered) {
            if (await done()) {
                return;
            }
            await sleep(40);
        }
        if (Date.now() > end) {
            throw new Error(`tapping "${name}" never led to ${what}`);
        }
    }
}

async function canvasOrigin(page) {
    const box = await page.locator('#canvas').boundingBox();
    return { x: box.x, y: box.y };
}

async function tap(page, rect) {
    const origin = await canvasOrigin(page);
    await page.touchscreen.tap(origin.x + rect.x + rect.w / 2, origin.y + rect.y + rect.h / 2);
}

// One finger from the centre of `from` to the centre of `to`, as a child drags: down, a short
// arc over half a second, a moment held over the target, up.
async function drag(cdp, origin, from, to) {
    const start = { x: origin.x + from.x + from.w / 2, y: origin.y + from.y + from.h / 2 };
    const end = { x: origin.x + to.x + to.w / 2, y: origin.y + to.y + to.h / 2 };
    const touch = (type, points) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: points });
    await touch('touchStart', [{ x: start.x, y: start.y, id: 1 }]);
    await sleep(60);
    const steps = 8;
    for (let i = 1; i <= steps; i++) {
        const f = i / steps;
        const arc = Math.sin(Math.PI * f) * 40;
        await touch('touchMove', [{ x: start.x + (end.x - start.x) * f, y: start.y + (end.y - start.y) * f - arc, id: 1 }]);
        await sleep(30);
    }
    await sleep(160);
    await touch('touchEnd', []);
}

// The objects scene 1 lets the child drag onto the belt, in the scene file's order.
function scene1Items() {
    const scene = JSON.parse(fs.readFileSync(path.join(repo, 'assets/scenes/scene1.json'), 'utf8'));
    const names = [];
    const walk = (objects) => {
        for (const o of objects || []) {
            if ((o.components || []).some((c) => c.type === 'DragScene1')) {
                names.push(o.name);
            }
            walk(o.children);
        }
    };
    walk(scene.objects);
    return names;
}

async function shoot(page, name) {
    const file = path.join(options.out, `web_${name}.png`);
    await page.locator('#canvas').screenshot({ path: file });
    return file;
}

async function playThrough(browser, url) {
    const context = await browser.newContext(kPhone);
    const page = await context.newPage();
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(e.message));
    const fetched = [];
    page.on('requestfinished', async (request) => {
        const sizes = await request.sizes().catch(() => null);
        if (sizes && request.url().startsWith('http')) {
            fetched.push({ url: request.url(), bytes: sizes.responseBodySize + sizes.responseHeadersSize });
        }
    });
    const shots = {};
    try {
        await page.goto(`${url}?seed=1&unknown=--ads&scene=`, { waitUntil: 'load' });
        await waitFor('the game to start', 30, () => page.evaluate(() => window.gloopPage.ready || window.gloopPage.problem));
        const problem = await page.evaluate(() => window.gloopPage.problem);
        if (!check(!problem, `the game starts (page says: ${problem})`)) {
            return null;
        }
        const args = await page.evaluate(() => window.gloopPage.module.arguments);
        check(JSON.stringify(args) === JSON.stringify(['--seed', '1']), `only whitelisted parameters become flags (got ${JSON.stringify(args)})`);
        check(await page.locator('#loading').isHidden(), 'the loading bar is gone once the game runs');

        const consent = await waitForScene(page, 'consent', 20);
        await waitForTime(page, consent.time + kMoments.consent, 20);
        shots.consent = await shoot(page, 'consent');
        const inScene = (scene) => async () => (await status(page)).scene === scene;
        // The play button a child takes: Continue asks a grown-up first.
        await tapUntil(page, 'notnow', 'the menu', 10, inScene('mainmenu'));

        const menu = await status(page);
        await waitForTime(page, menu.time + kMoments.menu, 20);
        shots.menu = await shoot(page, 'menu');
        await tapUntil(page, 'play', 'the loading screen', 15, inScene('loading'));
        const scene1 = await waitForScene(page, 'scene1', 40);
        await waitForTime(page, scene1.time + kMoments.scene1Start, 20);
        shots.scene1Start = await shoot(page, 'scene1_start');
        // A phone's browser may take the WebGL context away and give it back: the game must draw
        // again (the scene 1 done moment below is compared with the desktop's after this).
        const lost = await page.evaluate(async () => {
            const ext = document.querySelector('#canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
            if (!ext) {
                return false;
            }
            ext.loseContext();
            await new Promise((resolve) => setTimeout(resolve, 300));
            ext.restoreContext();
            return true;
        });
        check(lost, 'the browser can take the WebGL context away and give it back (WEBGL_lose_context)');
        await waitFor('the game to draw again after a lost context', 10, () =>
            page.evaluate(() => window.gloopPage.log.some((line) => line.includes('the WebGL context is back'))));
        // The pop-up shrinks away in 1.15 s after the tap.
        const tappedOk = await status(page);
        await tapUntil(page, 'OkBtn', 'the pop-up going', 10, async () => {
            const popUp = await objectRect(page, 'PopUp');
            return !popUp.found || !popUp.active || (await status(page)).time > tappedOk.time + 1.3;
        });
        await waitFor('the pop-up to go', 10, () => objectRect(page, 'PopUp'), (r) => !r.found || !r.active);

        const cdp = await context.newCDPSession(page);
        const origin = await canvasOrigin(page);
        const belt = await objectRect(page, 'BeltCollider');
        check(belt.found, 'scene 1 has its belt');
        for (const item of scene1Items()) {
            const rect = await objectRect(page, item);
            if (rect.found && rect.active) {
                await drag(cdp, origin, rect, belt);
                await sleep(250);
            }
        }
        await settledRect(page, 'Next', 20, 0.6);
        shots.scene1Done = await shoot(page, 'scene1_done');
        await tapUntil(page, 'Next', 'scene 2', 10, inScene('scene2'));
        const figures = { ...(await status(page)), marks: await page.evaluate(() => window.gloopPage.marks) };
        check(pageErrors.length === 0, `no script errors in the page (${pageErrors.join('; ')})`);
        await sleep(200); // the last sizes arrive asynchronously
        return { shots, figures, fetched };
    } catch (e) {
        check(false, `playing through by touch: ${e.message}`);
        await page.screenshot({ path: path.join(options.out, 'web_failure.png') }).catch(() => {});
        const log = await page.evaluate(() => window.gloopPage.log.slice(-40)).catch(() => []);
        if (log.length) {
            console.log(`The game's last log lines:\n  ${log.join('\n  ')}`);
        }
        return null;
    } finally {
        await context.close();
    }
}

async function checkPortrait(browser, url) {
    const context = await browser.newContext({ ...kPhone, viewport: { width: 412, height: 915 } });
    const page = await context.newPage();
    try {
        await page.goto(`${url}?seed=1`);
        await waitFor('the game to start in portrait', 30, () => page.evaluate(() => window.gloopPage.ready || window.gloopPage.problem));
        check(await page.locator('#turn').isVisible(), 'portrait shows the turn-your-phone picture');
        check(await page.evaluate(() => window.gloopPage.module.gloopPortrait === true), 'portrait sets Module.gloopPortrait');
        await page.screenshot({ path: path.join(options.out, 'web_portrait.png') });
        await page.setViewportSize(kPhone.viewport);
        await waitFor('landscape again', 5, () => page.evaluate(() => window.gloopPage.module.gloopPortrait === false));
        check(await page.locator('#turn').isHidden(), 'landscape hides the turn-your-phone picture');
        const box = await page.locator('#canvas').boundingBox();
        // 915 x 412 holds a 659 x 412 box of 16:10, centred: bars of 128 px each side.
        check(Math.abs(box.width - 659) <= 1 && box.height === 412 && Math.abs(box.x - 128) <= 1 && box.y === 0,
            `the canvas is the largest centred 16:10 box (got ${JSON.stringify(box)})`);
        const backing = await page.evaluate(() => { const c = document.getElementById("canvas"); return [c.width, c.height]; });
        // The device has 1318 x 824 pixels for it: capped at the game's native 1280 x 800.
        check(backing[0] === 1280 && backing[1] === 800, `the canvas has the device's pixels up to the native 1280 x 800 (got ${backing})`);
    } catch (e) {
        check(false, `portrait: ${e.message}`);
    } finally {
        await context.close();
    }
}

// A pack that cannot be had, or arrives damaged, gives the child's grown-up a message and a way
// to try again instead of a page that loads for ever: in the parents' language, the browser's
// (Arabic, right to left) or the one kept in the game's preferences (Japanese, over an English
// browser), as the catalogues' "web." words say it.
async function checkBadDownloads(browser, url) {
    const words = pageWords(path.join(repo, 'assets/lang')).languages;
    // The message's words up to its first {argument}.
    const opening = (code, key) => words[code].words[key].split('{')[0];
    const keptJapanese = () => localStorage.setItem('gloopworks.prefs', JSON.stringify({ Language: 'ja' }));
    const cases = [
        ['a missing pack', (route) => route.fulfill({ status: 404, body: 'Not found' }),
            { locale: 'ar', lang: 'ar', dir: 'rtl', text: words.ar.words.download_http.replace('{status}', '404'), retry: words.ar.words.retry }],
        ['a pack that is not gzip', (route) => route.fulfill({ status: 200, body: Buffer.from('not gzip at all') }),
            { locale: 'en-US', kept: keptJapanese, lang: 'ja', dir: 'ltr', text: opening('ja', 'damaged'), retry: words.ja.words.retry }],
        ['a pack cut short', async (route) => {
            const response = await route.fetch();
            const body = await response.body();
            const { gzipSync, gunzipSync } = await import('node:zlib');
            await route.fulfill({ status: 200, body: gzipSync(gunzipSync(body).subarray(0, 5000)) });
        }, { locale: 'en-US', lang: 'en', dir: 'ltr', text: opening('en', 'damaged'), retry: words.en.words.retry }],
    ];
    for (const [what, handler, expected] of cases) {
        const context = await browser.newContext({ ...kPhone, locale: expected.locale });
        const page = await context.newPage();
        try {
            if (expected.kept) {
                await page.addInitScript(expected.kept);
            }
            await page.route('**/assets.first.pack.gz', handler);
            await page.goto(`${url}`);
            const text = await waitFor(`the message for ${what}`, 20, () => page.evaluate(() => window.gloopPage.problem));
            const shown = await page.evaluate(() => ({
                lang: document.documentElement.lang,
                dir: document.documentElement.dir,
                retry: document.getElementById('problem-retry').textContent,
            }));
            check(text.startsWith(expected.text) && shown.lang === expected.lang && shown.dir === expected.dir && shown.retry === expected.retry &&
                (await page.locator('#problem').isVisible()) && (await page.locator('#problem-retry').isVisible()),
                `${what} shows a message with a retry in ${expected.lang} (got "${text}", ${JSON.stringify(shown)})`);
        } catch (e) {
            check(false, `${what}: ${e.message}`);
        } finally {
            await context.close();
        }
    }
}

// A script font that comes late (here: the kept language's, refused once, so that it comes with
// the others after the second pack): the game starts with its texts in a fallback and draws them
// again in their own font when it arrives, none left behind; the page says nothing is wrong.
async function checkLateFont(browser, url) {
    const context = await browser.newContext({ ...kPhone, locale: 'en-US' });
    const page = await context.newPage();
    try {
        await page.addInitScript(() => localStorage.setItem('gloopworks.prefs', JSON.stringify({ Language: 'ja' })));
        let refused = 0;
        // Refused at the start, then held back 3 s, so that the consent screen shows before it.
        await page.route('**/font-NotoSansJP-*.woff2', async (route) => {
            if (refused++ < 2) {
                return route.fulfill({ status: 503, body: '' });
            }
            await sleep(3000);
            return route.continue();
        });
        await startGame(page, `${url}?seed=1`);
        const consent = await waitForScene(page, 'consent', 20);
        const early = await waitFor('texts drawn in a fallback', 10, () => status(page), (s) => s.fallback_texts > 0);
        check(refused === 2 && early.fallback_texts > 0, `a language whose font has not come draws its texts in a fallback (${early.fallback_texts}, consent at ${consent.time.toFixed(2)} s)`);
        await waitFor('the other fonts', 30, () => page.evaluate(() => window.gloopPage.marks.fonts ?? null), (t) => t !== null);
        const late = await waitFor('texts drawn again in their font', 5, () => status(page), (s) => s.fallback_texts === 0 && s.drawn > early.drawn);
        check(late.fallback_texts === 0 && !(await page.evaluate(() => window.gloopPage.problem)),
            `once the font comes, every text is drawn again in it (${late.fallback_texts} left in a fallback)`);
    } catch (e) {
        check(false, `a font that comes late: ${e.message}`);
    } finally {
        await context.close();
    }
}

// ---- On a phone for real ---------------------------------------------------------------------
// A landscape phone at DPR 3, and the slow mobile network whose first frame must come within 3 s.
const kDpr3 = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const kSlow = { megabits: 1.6, latency: 150 };
const kSlowFirstFrameMs = 3000;
const kFrameP95Ms = 20;
// Canvases' worth of pixels the DPR 3 menu fills a frame (cleared or under a quad's box, in the
// boxes drawn again). Measured: 0.31 drawn box by box, 2.36 drawn whole.
const kMenuFillLimit = 1;
// The held menu drawn box by box against drawn whole (measured: 0 pixels apart at all; with the
// boxes of where quads were left out, 56,085 of 2,190,240 apart by over 8): pictures made again
// may land in other places of the texture pages, which may move smooth sampling by a rounding.
const kRedrawTolerance = 8;
const kRedrawApartShare = 0.0005;
// A line where tiles meet stronger than this is a seam: with the pages' edge rings the scenes'
// joins measure 0.1 to 3.3; without them (the empty page bled in) 6.4 (the road) and 45 (the
// belt) at 1010 x 631, where the tiles stand at fractions of a pixel.
const kSeamLimit = 5;

async function drawnFrames(page) {
    return (await status(page)).drawn;
}

async function startGame(page, address, seconds = 30) {
    await page.goto(address);
    await waitFor('the game to start', seconds, () => page.evaluate(() => window.gloopPage?.ready || window.gloopPage?.problem));
    const problem = await page.evaluate(() => window.gloopPage.problem);
    if (problem) {
        throw new Error(`the page says: ${problem}`);
    }
}

// Consent -> menu -> Play -> loading -> scene 1, by touch.
async function playToScene1(page) {
    const inScene = (scene) => async () => (await status(page)).scene === scene;
    await waitForScene(page, 'consent', 20);
    await tapUntil(page, 'notnow', 'the menu', 10, inScene('mainmenu'));
    await tapUntil(page, 'play', 'the loading screen', 15, inScene('loading'));
    await waitForScene(page, 'scene1', 40);
}

async function checkPhoneForReal(browser, url) {
    const context = await browser.newContext(kDpr3);
    const page = await context.newPage();
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(e.message));
    const result = {};
    try {
        // First visit on a slow network: the first screens draw from the first pack.
        const cdp = await context.newCDPSession(page);
        await cdp.send('Network.enable');
        const throughput = (kSlow.megabits * 1e6) / 8;
        await cdp.send('Network.emulateNetworkConditions', {
            offline: false, latency: kSlow.latency, downloadThroughput: throughput, uploadThroughput: throughput,
        });
        await page.goto(`${url}?seed=1`);
        const first = await waitFor('the first frame on a slow network', 30, () => status(page).catch(() => null),
            (s) => s && s.first_frame_ms !== null && s.first_frame_ms > 0);
        result.slowFirstFrame = first.first_frame_ms;
        result.slowMarks = Object.entries(await page.evaluate(() => window.gloopPage.marks)).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
        figure(first.first_frame_ms <= kSlowFirstFrameMs,
            `first frame within ${kSlowFirstFrameMs} ms at ${kSlow.megabits} Mbit/s, ${kSlow.latency} ms (got ${first.first_frame_ms.toFixed(0)})`);
        await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

        // Installable: the manifest as chromium reads it, no installability errors, the worker in
        // control once the second pack is in.
        await waitFor('the second pack', 30, () => page.evaluate(() => window.gloopPage.rest), (r) => r !== 'waiting' && r !== 'loading');
        check(await page.evaluate(() => window.gloopPage.rest) === 'done', 'the second pack arrives and is taken');
        await waitFor('the service worker in control', 30, () => page.evaluate(() => !!navigator.serviceWorker.controller));
        const manifest = JSON.parse((await cdp.send('Page.getAppManifest')).data || '{}');
        const icons = (manifest.icons || []).map((i) => i.sizes);
        check(manifest.name === 'Gloopworks' && manifest.short_name === 'Gloopworks' && manifest.display === 'fullscreen' &&
            manifest.orientation === 'landscape' && manifest.theme_color && manifest.background_color &&
            icons.includes('192x192') && icons.includes('512x512'), `the manifest has the fields an install needs (got ${JSON.stringify(manifest)})`);
        for (const size of [192, 512]) {
            const got = await page.evaluate(async (s) => {
                const image = new Image();
                image.src = `icon-${s}.png`;
                await image.decode();
                return [image.naturalWidth, image.naturalHeight];
            }, size);
            check(got[0] === size && got[1] === size, `icon-${size}.png is ${size} x ${size} (got ${got})`);
        }
        const installability = await cdp.send('Page.getInstallabilityErrors').catch((e) => ({ failed: e.message }));
        // A test's browser context is always "incognito", which alone bars an install.
        const barred = (installability.installabilityErrors || []).filter((e) => e.errorId !== 'in-incognito');
        check(!installability.failed && barred.length === 0,
            `chromium finds the page installable (${JSON.stringify(installability)})`);

        // Offline: a reload plays from the worker's cache through to scene 1.
        await context.setOffline(true);
        await startGame(page, `${url}?seed=1`);
        await playToScene1(page);
        check(await page.evaluate(() => window.gloopPage.rest) === 'done', 'offline, the second pack comes from the cache');

        // The browser's back in a scene opens the pause panel, which holds game time; Escape
        // closes it again and time goes on.
        const beforeBack = await status(page);
        await page.evaluate(() => history.back());
        await sleep(300);
        const held = await status(page);
        await sleep(700);
        const stillHeld = await status(page);
        check(stillHeld.scene === 'scene1' && stillHeld.time === held.time && held.time - beforeBack.time < 0.5,
            `the browser's back in scene 1 holds the game (game time ${held.time.toFixed(2)} then ${stillHeld.time.toFixed(2)})`);

        await page.keyboard.press('Escape');
        await sleep(500);
        check((await status(page)).time > stillHeld.time, 'Escape closes the pause panel and the game goes on');

        // Progress kept: a reload while in scene 3 comes back to the menu offering to go on there.
        await startGame(page, `${url}?scene=scene3&seed=1`);
        const inScene3 = await waitForScene(page, 'scene3', 20);
        await waitForTime(page, inScene3.time + 0.2, 10); // the scene's start has stored it
        await startGame(page, `${url}?seed=1`);
        // Consent was not given (the play button went on without it), so the screen asks again.
        await waitForScene(page, 'consent', 20);
        await tapUntil(page, 'notnow', 'the menu', 10, async () => (await status(page)).scene === 'mainmenu');
        const offer = await waitFor('the offer to go on', 10, () => objectRect(page, 'GoOn'), (r) => r.found && r.active);
        check(offer.w > 100 && (await page.evaluate(() => window.gloopPage.log.some((l) => l.includes('offered to go on in "scene3"')))),
            `a reload in scene 3 offers to go on in scene 3 (the button ${offer.w} CSS pixels wide)`);

        // DPR 3: the backing store capped, the frames within budget while the menu's buttons
        // pulse and spin (every frame drawn); nothing drawn while portrait. Still offline.
        await startGame(page, `${url}?scene=mainmenu&seed=1`);
        const menu = await waitForScene(page, 'mainmenu', 20);
        result.backing = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
        check(result.backing[0] <= 1280 && result.backing[1] <= 800, `the backing store is capped at 1280 x 800 (got ${result.backing})`);
        await waitForTime(page, menu.time + kMoments.menu, 20);
        const beforeMeasure = await status(page);
        result.frames = await frameIntervals(page, 3000);
        const afterMeasure = await status(page);
        result.frames.drawn = afterMeasure.drawn - beforeMeasure.drawn;
        check(result.frames.drawn >= result.frames.count * 0.9, `the menu draws every frame while its buttons move (${result.frames.drawn} of ${result.frames.count})`);
        // Only around what moves: a whole redraw of the menu covers the canvas several times.
        result.frames.fill = (afterMeasure.filled_pixels - beforeMeasure.filled_pixels) /
            Math.max(1, result.frames.drawn) / (result.backing[0] * result.backing[1]);
        check(result.frames.fill <= kMenuFillLimit,
            `the menu draws again only around what moves (${result.frames.fill.toFixed(2)} canvases filled a frame, at most ${kMenuFillLimit})`);
        // With the page's clock held, every frame's list is the last one's and nothing is drawn:
        // the canvas made box by box must then be the one a whole redraw makes (a context lost
        // and given back draws all afresh).
        await page.evaluate(() => {
            const real = performance.now.bind(performance);
            const at = real();
            window.gloopRealNow = real;
            performance.now = () => at;
        });
        await waitFor('the menu to hold still', 10, async () => {
            const drawn = await drawnFrames(page);
            await sleep(400);
            return (await drawnFrames(page)) === drawn;
        });
        const partly = decodePng(await page.locator('#canvas').screenshot());
        const drawnHeld = await drawnFrames(page);
        await page.evaluate(() => window.gloopPage.module.gloopLoseContext.loseContext()); // the game asks for it back
        await waitFor('the held menu drawn again whole', 10, () => drawnFrames(page), (n) => n > drawnHeld);
        await sleep(200);
        const whole = decodePng(await page.locator('#canvas').screenshot());
        await page.evaluate(() => {
            performance.now = window.gloopRealNow;
        });
        const apart = pixelsApart(partly, whole, kRedrawTolerance);
        check(apart <= partly.width * partly.height * kRedrawApartShare,
            `the menu drawn box by box is the menu drawn whole (${apart} of ${partly.width * partly.height} pixels apart by over ${kRedrawTolerance})`);
        figure(result.frames.p95 <= kFrameP95Ms, `the menu at DPR 3: p95 frame within ${kFrameP95Ms} ms (got ${result.frames.p95.toFixed(1)})`);
        await page.setViewportSize({ width: kDpr3.viewport.height, height: kDpr3.viewport.width });
        await waitFor('portrait', 5, () => page.evaluate(() => window.gloopPage.module.gloopPortrait === true));
        await sleep(100);
        const before = await status(page);
        await sleep(1500);
        const after = await status(page);
        result.portraitDrawn = after.drawn - before.drawn;
        result.portraitFrames = after.frame - before.frame;
        check(result.portraitDrawn === 0 && result.portraitFrames > 0, `no frame drawn while portrait (drawn ${result.portraitDrawn} of ${result.portraitFrames})`);
        await page.setViewportSize(kDpr3.viewport);
        await waitFor('drawing again in landscape', 5, () => drawnFrames(page), (n) => n > after.drawn);

        // A context lost and given back in one go draws again.
        const drawnBefore = await drawnFrames(page);
        const backBefore = await page.evaluate(() => window.gloopPage.log.filter((l) => l.includes('the WebGL context is back')).length);
        await page.evaluate(() => {
            const ext = window.gloopPage.module.gloopLoseContext;
            ext.loseContext();
            try {
                ext.restoreContext(); // refused by a browser that has not yet said it was lost
            } catch (e) {
                // the same
            }
        });
        await waitFor('the game to draw again after a context lost and given back in one go', 10, async () =>
            (await page.evaluate(() => window.gloopPage.log.filter((l) => l.includes('the WebGL context is back')).length)) > backBefore &&
            (await drawnFrames(page)) > drawnBefore);
        // One that never comes back: a plain message with "Try again".
        await page.evaluate(() => {
            const ext = window.gloopPage.module.gloopLoseContext;
            ext.restoreContext = () => {};
            ext.loseContext();
        });
        const gone = await waitFor('the message for a context that never comes back', 15, () => page.evaluate(() => window.gloopPage.problem));
        check(/Try again/.test(gone) && (await page.locator('#problem-retry').isVisible()), `a context that never comes back says so with "Try again" (got "${gone}")`);
        check(pageErrors.length === 0, `no script errors on the phone (${pageErrors.join('; ')})`);
        return result;
    } catch (e) {
        check(false, `on a phone for real: ${e.message}`);
        await page.screenshot({ path: path.join(options.out, 'web_phone_failure.png') }).catch(() => {});
        const log = await page.evaluate(() => window.gloopPage.log.slice(-30)).catch(() => []);
        if (log.length) {
            console.log(`The game's last log lines:\n  ${log.join('\n  ')}`);
        }
        return null;
    } finally {
        await context.close();
    }
}

// Where copies of a tiled picture meet (scene 2's belt, scene 8's road), at DPR 3 and at
// 1280 x 800, no thin line: the canvas read back, the joins found from the tiles' rectangles.
// rows: the part of the tiles' height measured, clear of what stands on them (scene 8's bus
// covers the road's upper three quarters where its first tiles meet).
const kTiles = {
    scene2: { joins: [['BeltLeft', 'belt'], ['belt', 'BeltRight']], rows: [0.2, 0.8] },
    scene8: { joins: [['Road1', 'Road2'], ['Road2', 'Road3'], ['Road3', 'Road4']], rows: [0.75, 0.95] },
};

async function checkSeams(browser, url) {
    const rows = [];
    // The measure itself: a planted one-pixel line of a tenth of full light must count as a seam.
    let planted = null;
    // 1010 x 631: 63.1 pixels a unit, so the tiles stand at fractions of a pixel, where smooth
    // sampling at their edges reaches half a texel beyond them.
    const devices = [
        [kDpr3, 'DPR 3'],
        [{ viewport: { width: 1280, height: 800 }, deviceScaleFactor: 1 }, '1280 x 800'],
        [{ viewport: { width: 1010, height: 631 }, deviceScaleFactor: 1 }, '1010 x 631'],
    ];
    for (const [device, label] of devices) {
        const context = await browser.newContext(device);
        const page = await context.newPage();
        try {
            for (const [scene, { joins, rows: band }] of Object.entries(kTiles)) {
                await startGame(page, `${url}?scene=${scene}&seed=1`);
                await waitForScene(page, scene, 20);
                await waitFor(`${scene}'s pictures`, 20, () => page.evaluate(() => window.gloopPage.module.gloopPicturesPending.size), (n) => n === 0);
                const dpr = device.deviceScaleFactor;
                // The tiles may move: a read-back counts only if their rectangles are the same before and after it.
                const rects = async () => Promise.all(joins.flat().map((name) => objectRect(page, name)));
                let shot = null;
                let found = null;
                for (let attempt = 0; attempt < 20 && !shot; attempt++) {
                    const a = await rects();
                    const file = path.join(options.out, `web_seams_${scene}_${dpr}.png`);
                    await page.locator('#canvas').screenshot({ path: file });
                    const b = await rects();
                    if (JSON.stringify(a) === JSON.stringify(b) && a.every((r) => r.found)) {
                        shot = decodePng(fs.readFileSync(file));
                        found = a;
                    } else {
                        await sleep(100);
                    }
                }
                if (!check(shot, `${scene} at ${label}: the tiles stand still for a read-back`)) {
                    continue;
                }
                const byName = Object.fromEntries(joins.flat().map((name, i) => [name, found[i]]));
                const k = shot.width / (await page.locator('#canvas').boundingBox()).width;
                for (const [left, right] of joins) {
                    const l = byName[left];
                    const r = byName[right];
                    // Only tiles that meet (within a pixel) make a join to measure.
                    if (Math.abs(l.x + l.w - r.x) > 1) {
                        rows.push([`${scene} ${left}|${right} at ${label}: apart by ${(r.x - l.x - l.w).toFixed(1)} px, not measured`, 0]);
                        continue;
                    }
                    const x = ((l.x + l.w + r.x) / 2) * k;
                    const top = Math.max(l.y, r.y);
                    const bottom = Math.min(l.y + l.h, r.y + r.h);
                    const y0 = (top + (bottom - top) * band[0]) * k;
                    const y1 = (top + (bottom - top) * band[1]) * k;
                    if (x < 3 || x > shot.width - 3 || y1 <= y0) {
                        continue; // off the canvas
                    }
                    const strength = seamStrength(shot, x, Math.max(0, y0), Math.min(shot.height, y1));
                    rows.push([`${scene} ${left}|${right} at ${label}`, strength]);
                    check(strength <= kSeamLimit, `${scene} at ${label}: no seam between ${left} and ${right} (strength ${strength.toFixed(1)}, limit ${kSeamLimit})`);
                    if (!planted) {
                        planted = seamStrength(withLine(shot, Math.round(x), 26), x, Math.max(0, y0), Math.min(shot.height, y1));
                    }
                }
            }
        } catch (e) {
            check(false, `seams at ${label}: ${e.message}`);
        } finally {
            await context.close();
        }
    }
    const measured = rows.filter(([what]) => !what.includes('not measured')).length;
    check(measured >= 1, `some join of scenes 2 and 8 was measured (${measured})`);
    if (planted !== null) {
        rows.push(['a planted line of 26 (the measure\'s check)', planted]);
        check(planted > kSeamLimit, `the measure finds a planted line (strength ${planted.toFixed(1)})`);
    }
    return rows;
}

function compareMoments(web, reference) {
    const rows = [];
    for (const moment of Object.keys(reference)) {
        const a = decodePng(fs.readFileSync(web[moment]));
        const b = decodePng(fs.readFileSync(reference[moment]));
        const difference = pictureDifference(a, b);
        rows.push([moment, difference]);
        check(difference < kSameMoment, `${moment}: the browser's picture matches the desktop's (difference ${difference.toFixed(1)}, limit ${kSameMoment})`);
    }
    // The measure itself: the matching pictures pass, these must not.
    const load = (file) => decodePng(fs.readFileSync(file));
    const menu = load(web.menu);
    const impostors = [
        ['menu vs white', menu, solidPicture(menu.width, menu.height, [255, 255, 255])],
        ['menu vs black', menu, solidPicture(menu.width, menu.height, [0, 0, 0])],
        ['menu vs the consent screen', menu, load(reference.consent)],
        ['menu vs itself shifted by 1/10', menu, shiftedPicture(load(reference.menu), Math.round(menu.width / 10))],
        ['scene 1 start vs scene 1 done', load(web.scene1Start), load(reference.scene1Done)],
    ];
    for (const [what, a, b] of impostors) {
        const difference = pictureDifference(a, b);
        rows.push([what, difference]);
        check(difference >= kSameMoment, `the measure tells apart ${what} (difference ${difference.toFixed(1)})`);
    }
    return rows;
}

// ---- The page's master stage -----------------------------------------------------------------
// The sounds a scene plays, at the times it plays them: the desktop build's own autoplay (its
// trace), headless. Looping clips (the "music" group of the build's sounds) play on until the
// same object plays again or the run ends.
const kSoundSeconds = 40;
async function sceneSounds(scene) {
    const trace = path.join(options.out, `sounds_${scene}.jsonl`);
    const result = await run(options.game, ['--headless', '--autoplay', '--scene', scene, '--seconds', String(kSoundSeconds), '--trace', trace]);
    if (result.status !== 0) {
        throw new Error(`the desktop build's autoplay of ${scene} failed: ${result.stderr.trim().split('\n').pop()}`);
    }
    const groups = new Map(
        fs.readFileSync(path.join(path.dirname(options.game), 'assets/sounds/groups.txt'), 'utf8')
            .split('\n').filter(Boolean).map((line) => line.split(' ')),
    );
    const events = [];
    const looping = new Map(); // object -> its looping event
    for (const line of fs.readFileSync(trace, 'utf8').split('\n').filter(Boolean)) {
        const e = JSON.parse(line);
        if (e.ev !== 'sound') {
            continue;
        }
        looping.get(e.object) && !e.one_shot && (looping.get(e.object).until = e.t);
        const loop = groups.get(e.clip) === 'music';
        const event = { clip: e.clip, t: e.t, loop, music: e.clip.startsWith('music_') };
        if (loop) {
            looping.set(e.object, event);
        }
        events.push(event);
    }
    return events;
}

// Renders `events` offline at 48 kHz through the page's own master chain, and straight into the
// output as the page did before it had one; returns the figures of both.
async function renderSounds(page, events, seconds) {
    return page.evaluate(async ({ events, seconds }) => {
        const figures = (buffer) => {
            let peak = 0;
            let above = 0;
            let energy = 0;
            let count = 0;
            for (let c = 0; c < buffer.numberOfChannels; ++c) {
                for (const s of buffer.getChannelData(c)) {
                    const a = Math.min(1, Math.abs(s)); // what a device's output clips to
                    peak = Math.max(peak, a);
                    above += a > 0.9 ? 1 : 0;
                    energy += a * a;
                    ++count;
                }
            }
            return { peak, above, rmsDb: 10 * Math.log10(energy / count) };
        };
        const buffers = window.gloopPage.module.gloopAudio.buffers;
        const render = async (withChain) => {
            const context = new OfflineAudioContext(2, Math.round(48000 * seconds), 48000);
            const chain = withChain ? window.gloopPage.masterChain(context) : null;
            for (const e of events) {
                const source = context.createBufferSource();
                source.buffer = buffers.get(e.clip);
                source.loop = e.loop;
                source.connect(chain ? (e.music ? chain.music : chain.input) : context.destination);
                source.start(e.t);
                if (e.until !== undefined) {
                    source.stop(e.until);
                }
            }
            return figures(await context.startRendering());
        };
        const missing = events.filter((e) => !buffers.get(e.clip)).map((e) => e.clip);
        return { missing, before: await render(false), after: await render(true) };
    }, { events, seconds });
}

async function checkMasterChain(browser, url) {
    const context = await browser.newContext(kPhone);
    const page = await context.newPage();
    const rows = [];
    try {
        await page.goto(`${url}?seed=1`, { waitUntil: 'load' });
        await waitFor('the game to start', 30, () => page.evaluate(() => window.gloopPage.ready || window.gloopPage.problem));
        const sounds = fs.readFileSync(path.join(path.dirname(options.game), 'assets/sounds/groups.txt'), 'utf8').split('\n').filter(Boolean).length;
        await waitFor('the sounds to be decoded', 30, () => page.evaluate((n) => window.gloopPage.module.gloopAudio.buffers.size >= n, sounds));
        for (const scene of ['scene2', 'scene4', 'scene5']) {
            const r = await renderSounds(page, await sceneSounds(scene), kSoundSeconds);
            rows.push([scene, r]);
            check(r.missing.length === 0, `${scene}: the page has every clip the scene plays (missing: ${r.missing.join(', ')})`);
            check(r.after.above === 0, `${scene}: through the master stage no sample is above 0.9 (${r.after.above}, peak ${r.after.peak.toFixed(3)})`);
            check(Math.abs(r.after.rmsDb - r.before.rmsDb) <= 6, `${scene}: the master stage keeps the level within 6 dB (${r.before.rmsDb.toFixed(1)} -> ${r.after.rmsDb.toFixed(1)} dBFS RMS)`);
        }
        // A storm of taps: every one-shot clip of scene 4 at once, twice a second, over its music.
        const storm = (await sceneSounds('scene4')).filter((e) => !e.loop).map((e) => e.clip);
        const events = [{ clip: 'music_game', t: 0, loop: true, music: true }];
        for (let t = 0; t < 10; t += 0.5) {
            for (const clip of new Set(storm)) {
                events.push({ clip, t, loop: false, music: false });
            }
        }
        const r = await renderSounds(page, events, 10);
        rows.push(['a storm of taps', r]);
        check(r.after.above === 0, `a storm of taps: through the master stage no sample is above 0.9 (${r.after.above}, peak ${r.after.peak.toFixed(3)})`);
    } catch (e) {
        check(false, `rendering the scenes' sounds through the master stage: ${e.message}`);
    } finally {
        await context.close();
    }
    return rows;
}

async function main() {
    fs.mkdirSync(options.out, { recursive: true });
    for (const file of ['index.html', 'loader.js', 'gloopworks.js', 'gloopworks.wasm', 'assets.first.pack.gz',
        'assets.rest.pack.gz', 'sw.js', 'manifest.webmanifest']) {
        if (!fs.existsSync(path.join(options.site, file))) {
            console.log(`FAIL: ${options.site} has no ${file}: build the site first (tools/web/build)`);
            process.exit(1);
        }
    }
    const { server, url } = await serve(options.site);
    const reference = desktopReference();
    reference.catch(() => {});
    let browser;
    try {
        try {
            browser = await chromium.launch({
                executablePath: '/usr/bin/chromium',
                headless: true,
                args: ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox', '--autoplay-policy=user-gesture-required'],
            });
        } catch (e) {
            console.log(`SKIPPED: chromium cannot start: ${e.message.split('\n')[0]}`);
            return 0;
        }
        await checkServer(url);
        const started = Date.now();
        const played = await playThrough(browser, url);
        const playSeconds = (Date.now() - started) / 1000;
        await checkPortrait(browser, url);
        await checkBadDownloads(browser, url);
        await checkLateFont(browser, url);
        const phone = await checkPhoneForReal(browser, url);
        const seams = await checkSeams(browser, url);
        const sound = await checkMasterChain(browser, url);
        console.log('Sound through the page\'s master stage (offline, 48 kHz; before: no master stage):');
        for (const [what, r] of sound) {
            const f = (x) => `peak ${x.peak.toFixed(3)}, ${x.above} samples above 0.9, ${x.rmsDb.toFixed(1)} dBFS RMS`;
            console.log(`  ${what.padEnd(16)} before: ${f(r.before)}; after: ${f(r.after)}`);
        }

        let referenceShotsFound = null;
        try {
            referenceShotsFound = await reference;
        } catch (e) {
            check(false, e.message);
        }
        if (played && referenceShotsFound) {
            const rows = compareMoments(played.shots, referenceShotsFound);
            console.log('Browser vs desktop (mean absolute difference on a 32 x 20 grid, 0..255):');
            for (const [what, d] of rows) {
                console.log(`  ${what.padEnd(32)} ${d.toFixed(1)}`);
            }
        }
        if (played) {
            const f = played.figures;
            const bytes = played.fetched.reduce((sum, r) => sum + r.bytes, 0);
            console.log(`Download: ${(bytes / 1048576).toFixed(2)} MiB compressed in ${played.fetched.length} requests`);
            for (const r of played.fetched.sort((a, b) => b.bytes - a.bytes).slice(0, 4)) {
                console.log(`  ${(r.bytes / 1024).toFixed(0).padStart(6)} KiB ${new URL(r.url).pathname}`);
            }
            const m = Object.entries(f.marks).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
            console.log(`First frame: ${f.first_frame_ms?.toFixed(0)} ms after navigation (page, ms: ${m})`);
            const ms = (v) => (typeof v === 'number' ? v.toFixed(1) : String(v));
            console.log(`Frame times: p50 ${ms(f.frame_ms_p50)} ms, p95 ${ms(f.frame_ms_p95)} ms, max ${ms(f.frame_ms_max)} ms over ${f.frame} frames`);
            console.log(`Played consent -> scene 2 by touch in ${playSeconds.toFixed(1)} s`);
            check(bytes > 0 && bytes <= 8 * 1048576, 'the download stays within 8 MiB');
        }
        if (phone) {
            const ms = (v) => v.toFixed(0);
            console.log(`Slow network (${kSlow.megabits} Mbit/s, ${kSlow.latency} ms): first frame ${ms(phone.slowFirstFrame)} ms (page, ms: ${phone.slowMarks})`);
            console.log(`DPR 3 (${kDpr3.viewport.width} x ${kDpr3.viewport.height}), backing ${phone.backing.join(' x ')}: menu frame p50 ${phone.frames.p50.toFixed(1)} ms, p95 ${phone.frames.p95.toFixed(1)} ms over ${phone.frames.count} frames (${phone.frames.drawn} drawn, ${phone.frames.fill.toFixed(2)} canvases filled a frame); drawn while portrait: ${phone.portraitDrawn} of ${phone.portraitFrames} frames`);
        }
        if (seams) {
            console.log('Seams where tiled pictures meet (strongest line, 0..255; limit ' + kSeamLimit + '):');
            for (const [what, strength] of seams) {
                console.log(`  ${what.padEnd(40)} ${strength.toFixed(1)}`);
            }
        }
    } finally {
        await browser?.close();
        server.close();
    }
    console.log(`Screenshots in ${options.out}`);
    if (failures.length) {
        console.log(`web test: ${failures.length} failed`);
        return 1;
    }
    console.log('web test: passed');
    return 0;
}

process.exit(await main());
