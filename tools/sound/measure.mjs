#!/usr/bin/env node
// node tools/sound/measure.mjs FILE.raw [RATE] [CHANNELS]
// Figures of a capture made by SDL's disk audio driver (SDL_AUDIODRIVER=disk
// SDL_DISKAUDIOFILE=FILE.raw): the raw 32-bit float little-endian interleaved samples the game
// asked the device for (48000 Hz stereo unless told otherwise). Prints the peak, the samples
// above 0.9 of full scale and at full scale, the seconds that have any at full scale, and the RMS
// level of the whole capture and of its sounding part (blocks of 50 ms above -60 dBFS).
import { readFileSync } from "node:fs";

const [file, rateText = "48000", channelsText = "2"] = process.argv.slice(2);
if (!file) {
    console.error("usage: node tools/sound/measure.mjs FILE.raw [RATE] [CHANNELS]");
    process.exit(2);
}
const rate = Number(rateText);
const channels = Number(channelsText);
if (!(rate > 0) || !(channels > 0)) {
    console.error("measure: the rate and the channel count must be positive numbers");
    process.exit(2);
}
const bytes = readFileSync(file);
if (bytes.length % 4 !== 0) {
    console.error(`measure: ${file} is ${bytes.length} bytes, not whole 32-bit samples`);
    process.exit(1);
}
const samples = new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
const frameCount = Math.floor(samples.length / channels);
const db = (x) => (x > 0 ? 20 * Math.log10(x) : -Infinity);

let peak = 0;
let above09 = 0;
let full = 0;
let energy = 0;
const fullSeconds = new Set();
const block = Math.round(rate * 0.05) * channels;
let soundingEnergy = 0;
let soundingCount = 0;
for (let start = 0; start < samples.length; start += block) {
    const end = Math.min(samples.length, start + block);
    let blockEnergy = 0;
    for (let i = start; i < end; ++i) {
        const s = samples[i];
        const a = Math.abs(s);
        if (!Number.isFinite(s)) {
            console.error(`measure: sample ${i} is not a number`);
            process.exit(1);
        }
        peak = Math.max(peak, a);
        if (a > 0.9) ++above09;
        if (a >= 0.999) {
            ++full;
            fullSeconds.add(Math.floor(i / channels / rate));
        }
        blockEnergy += s * s;
    }
    energy += blockEnergy;
    if (blockEnergy / (end - start) > 1e-6) {
        soundingEnergy += blockEnergy;
        soundingCount += end - start;
    }
}
const figures = {
    seconds: +(frameCount / rate).toFixed(2),
    peak: +peak.toFixed(4),
    peak_dbfs: +db(peak).toFixed(2),
    samples_above_0_9: above09,
    samples_at_full_scale: full,
    seconds_with_full_scale: fullSeconds.size,
    rms_dbfs: +db(Math.sqrt(energy / Math.max(1, samples.length))).toFixed(2),
    sounding_rms_dbfs: +db(Math.sqrt(soundingEnergy / Math.max(1, soundingCount))).toFixed(2),
};
console.log(JSON.stringify(figures));
