// What the browser test and the first-frame tool measure of a running page's frames.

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
