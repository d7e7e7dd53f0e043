// What the browser tools read of a running page: its frames as the browser paces them, and the
// game's own status.

// The rAF intervals of the page over `ms`, as the browser paces the game's frames.
export async function frameIntervals(page, ms) {
    const intervals = await page.evaluate((span) => new Promise((resolve) => {
        const out = [];
        let last = null;
        const end = performance.now() + span;
        const tick = (now) => {
            if (last !== null) {
                out.push(now - last);
            }
            last = now;
            if (now < end) {
                requestAnimationFrame(tick);
            } else {
                resolve(out);
            }
        };
        requestAnimationFrame(tick);
    }), ms);
    const sorted = [...intervals].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
    return { p50: at(0.5), p95: at(0.95), count: sorted.length };
}

// The game's own account of itself (`gloop_status`).
export async function status(page) {
    return JSON.parse(await page.evaluate(() => window.gloopPage.module.ccall('gloop_status', 'string', [], [])));
}

// Asks `probe` every 40 ms until `test` holds of its answer, for at most `seconds`.
export async function waitFor(seconds, probe, test) {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
        const value = await probe().catch(() => null);
        if (value && test(value)) {
            return value;
        }
        await new Promise((r) => setTimeout(r, 40));
    }
    throw new Error(`timed out after ${seconds} s`);
}
