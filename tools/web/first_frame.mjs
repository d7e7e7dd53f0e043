#!/usr/bin/env node
// Times the first frame of one or more built sites on the browser test's slow network (1.6 Mbit/s,
// 150 ms latency) on a DPR 3 phone, a fresh browser context each time, the sites taking turns so
// that the machine's load falls on each alike; and the menu's p95 frame at DPR 3 on the last
// run of each. Prints every run and the medians. A tool for figures, not part of ./run-tests.
//
//   tools/web/first_frame.mjs [--runs N] [--locale TAG] SITE_DIR [SITE_DIR ...]
import path from 'node:path';
import { chromium } from 'playwright-core';

import { frameIntervals, status, waitFor } from './frames.mjs';
import { serve } from './serve.mjs';

const kDpr3 = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const kSlow = { megabits: 1.6, latency: 150 };

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// The first frame's time from navigation on the slow network, and (with `frames`) the menu's rAF
// intervals over 3 s at full speed afterwards.
async function once(browser, url, locale, frames) {
    const context = await browser.newContext({ ...kDpr3, locale });
    const page = await context.newPage();
    try {
        const cdp = await context.newCDPSession(page);
        await cdp.send('Network.enable');
        const throughput = (kSlow.megabits * 1e6) / 8;
        await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: kSlow.latency, downloadThroughput: throughput, uploadThroughput: throughput });
        await page.goto(`${url}?seed=1`);
        const first = await waitFor(30, () => status(page), (s) => s.first_frame_ms > 0);
        const result = { first: first.first_frame_ms };
        if (frames) {
            await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
            await page.goto(`${url}?scene=mainmenu&seed=1`);
            const menu = await waitFor(30, () => status(page), (s) => s.scene === 'mainmenu');
            await waitFor(20, () => status(page), (s) => s.time >= menu.time + 5);
            result.p95 = (await frameIntervals(page, 3000)).p95;
        }
        return result;
    } finally {
        await context.close();
    }
}

async function main() {
    const args = process.argv.slice(2);
    let runs = 5;
    let locale = 'en-US';
    const sites = [];
    for (let i = 0; i < args.length; i++) {
        if (args[i] === '--runs') {
            runs = Number(args[++i]);
        } else if (args[i] === '--locale') {
            locale = args[++i];
        } else {
            sites.push(path.resolve(args[i]));
        }
    }
    if (sites.length === 0 || !(runs > 0)) {
        console.error('usage: first_frame.mjs [--runs N] [--locale TAG] SITE_DIR [SITE_DIR ...]');
        process.exit(2);
    }
    const servers = await Promise.all(sites.map((site) => serve(site)));
    const browser = await chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: ['--use-gl=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox', '--autoplay-policy=user-gesture-required'],
    });
    const results = sites.map(() => []);
    try {
        for (let run = 0; run < runs; run++) {
            for (let s = 0; s < sites.length; s++) {
                const r = await once(browser, servers[s].url, locale, run === runs - 1);
                results[s].push(r);
                console.log(`run ${run + 1} ${sites[s]}: first frame ${r.first.toFixed(0)} ms${r.p95 ? `, menu p95 ${r.p95.toFixed(1)} ms` : ''}`);
            }
        }
    } finally {
        await browser.close();
        servers.forEach(({ server }) => server.close());
    }
    sites.forEach((site, s) => {
        const firsts = results[s].map((r) => r.first);
        console.log(`${site}: median first frame ${median(firsts).toFixed(0)} ms over ${runs} runs (${firsts.map((f) => f.toFixed(0)).join(', ')})`);
    });
}

main().catch((e) => {
    console.error(e.message);
    process.exit(1);
});
