// Compares two screenshots of the game the way a person glancing at both would: each is averaged
// down to a coarse grid and the grids' mean absolute difference is taken. Two rasterisers (the
// browser's WebGL, the desktop's SDL renderer) never agree pixel for pixel: edges, gradients and
// text anti-aliasing differ, and looping animations stand a little apart. Averaged over cells of
// about 40 x 40 pixels those differences nearly vanish, while a blank, black, shifted or different
// picture still changes most cells by a lot.
import zlib from 'node:zlib';

export const kGridWidth = 32;
export const kGridHeight = 20;

// Decodes an 8-bit, non-interlaced PNG (grey, grey+alpha, RGB or RGBA) into RGBA pixels.
export function decodePng(buffer) {
    const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
    if (buffer.length < 8 || signature.some((b, i) => buffer[i] !== b)) {
        throw new Error('not a PNG file');
    }
    let width = 0;
    let height = 0;
    let colorType = -1;
    const idat = [];
    for (let at = 8; at + 8 <= buffer.length; ) {
        const length = buffer.readUInt32BE(at);
        const type = buffer.toString('latin1', at + 4, at + 8);
        const data = buffer.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = data.readUInt32BE(0);
            height = data.readUInt32BE(4);
            const depth = data[8];
            colorType = data[9];
            if (depth !== 8 || data[12] !== 0 || ![0, 2, 4, 6].includes(colorType)) {
                throw new Error(`unsupported PNG (depth ${depth}, colour type ${colorType}, interlace ${data[12]})`);
            }
        } else if (type === 'IDAT') {
            idat.push(data);
        } else if (type === 'IEND') {
            break;
        }
        at += 12 + length;
    }
    if (!width || !height || idat.length === 0) {
        throw new Error('PNG without a header or pixels');
    }
    const channels = { 0: 1, 2: 3, 4: 2, 6: 4 }[colorType];
    const stride = width * channels;
    const raw = zlib.inflateSync(Buffer.concat(idat));
    if (raw.length < (stride + 1) * height) {
        throw new Error('PNG pixels cut short');
    }
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = rows.subarray(y * stride, (y + 1) * stride);
        const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : null;
        for (let x = 0; x < stride; x++) {
            const a = x >= channels ? out[x - channels] : 0;
            const b = up ? up[x] : 0;
            const c = up && x >= channels ? up[x - channels] : 0;
            let value = line[x];
            if (filter === 1) {
                value += a;
            } else if (filter === 2) {
                value += b;
            } else if (filter === 3) {
                value += (a + b) >> 1;
            } else if (filter === 4) {
                const p = a + b - c;
                const pa = Math.abs(p - a);
                const pb = Math.abs(p - b);
                const pc = Math.abs(p - c);
                value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            } else if (filter !== 0) {
                throw new Error(`bad PNG filter ${filter}`);
            }
            out[x] = value & 0xff;
        }
    }
    const rgba = new Uint8Array(width * height * 4);
    for (let i = 0; i < width * height; i++) {
        const s = i * channels;
        const grey = channels <= 2;
        rgba[i * 4] = rows[s];
        rgba[i * 4 + 1] = grey ? rows[s] : rows[s + 1];
        rgba[i * 4 + 2] = grey ? rows[s] : rows[s + 2];
        rgba[i * 4 + 3] = channels === 2 ? rows[s + 1] : channels === 4 ? rows[s + 3] : 255;
    }
    return { width, height, rgba };
}

// The picture averaged over a kGridWidth x kGridHeight grid of equal cells: RGB per cell.
export function toGrid({ width, height, rgba }) {
    const grid = new Float64Array(kGridWidth * kGridHeight * 3);
    const counts = new Float64Array(kGridWidth * kGridHeight);
    for (let y = 0; y < height; y++) {
        const gy = Math.min(kGridHeight - 1, Math.floor((y * kGridHeight) / height));
        for (let x = 0; x < width; x++) {
            const gx = Math.min(kGridWidth - 1, Math.floor((x * kGridWidth) / width));
            const cell = gy * kGridWidth + gx;
            const p = (y * width + x) * 4;
            grid[cell * 3] += rgba[p];
            grid[cell * 3 + 1] += rgba[p + 1];
            grid[cell * 3 + 2] += rgba[p + 2];
            counts[cell] += 1;
        }
    }
    for (let cell = 0; cell < counts.length; cell++) {
        for (let c = 0; c < 3; c++) {
            grid[cell * 3 + c] /= Math.max(1, counts[cell]);
        }
    }
    return grid;
}

// Mean absolute difference of two pictures' grids, in 0..255 levels per channel.
export function pictureDifference(a, b) {
    const ga = toGrid(a);
    const gb = toGrid(b);
    let sum = 0;
    for (let i = 0; i < ga.length; i++) {
        sum += Math.abs(ga[i] - gb[i]);
    }
    return sum / ga.length;
}

// Pictures the measure must tell apart from a real one.
export function solidPicture(width, height, [r, g, b]) {
    const rgba = new Uint8Array(width * height * 4);
    for (let i = 0; i < width * height; i++) {
        rgba.set([r, g, b, 255], i * 4);
    }
    return { width, height, rgba };
}

// The picture moved right by dx pixels, the uncovered strip black: a canvas drawn out of place.
export function shiftedPicture({ width, height, rgba }, dx) {
    const out = new Uint8Array(rgba.length);
    for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
            const from = x - dx;
            const p = (y * width + x) * 4;
            if (from >= 0 && from < width) {
                out.set(rgba.subarray((y * width + from) * 4, (y * width + from) * 4 + 4), p);
            } else {
                out.set([0, 0, 0, 255], p);
            }
        }
    }
    return { width, height, rgba: out };
}

// How strongly a thin vertical line stands out at column x (±2 columns) between rows y0 and y1:
// for each column, its luminance against the mean of the columns two to each side, averaged over
// the rows; the largest of those, 0..255. Where two copies of a tiled picture meet, a seam (the
// empty page or a neighbour bled in by smooth sampling) makes a line a few units to tens of units
// lighter or darker than both sides; the pictures' own content, averaged over many rows, does not.
export function seamStrength({ width, height, rgba }, x, y0, y1) {
    const lum = (px, py) => {
        const i = (py * width + px) * 4;
        return 0.299 * rgba[i] + 0.587 * rgba[i + 1] + 0.114 * rgba[i + 2];
    };
    const top = Math.max(0, Math.round(y0));
    const bottom = Math.min(height, Math.round(y1));
    let strongest = 0;
    for (let c = Math.round(x) - 2; c <= Math.round(x) + 2; c++) {
        if (c - 2 < 0 || c + 2 >= width || bottom <= top) {
            continue;
        }
        let sum = 0;
        for (let y = top; y < bottom; y++) {
            sum += lum(c, y) - (lum(c - 2, y) + lum(c + 2, y)) / 2;
        }
        strongest = Math.max(strongest, Math.abs(sum / (bottom - top)));
    }
    return strongest;
}

// A copy of the picture with a one-pixel line of `light` added (clamped) at column x: what a seam
// does, for the measure's own check.
export function withLine({ width, height, rgba }, x, light) {
    const out = new Uint8Array(rgba);
    for (let y = 0; y < height; y++) {
        for (let k = 0; k < 3; k++) {
            const i = (y * width + x) * 4 + k;
            out[i] = Math.max(0, Math.min(255, out[i] + light));
        }
    }
    return { width, height, rgba: out };
}

// How many pixels of two pictures of one size differ by more than `threshold` in some channel.
export function pixelsApart(a, b, threshold) {
    if (a.width !== b.width || a.height !== b.height) {
        return a.width * a.height;
    }
    let apart = 0;
    for (let i = 0; i < a.rgba.length; i += 4) {
        for (let k = 0; k < 3; k++) {
            if (Math.abs(a.rgba[i + k] - b.rgba[i + k]) > threshold) {
                apart++;
                break;
            }
        }
    }
    return apart;
}
