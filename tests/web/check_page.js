// SPDX-License-Identifier: MIT
// Opens the program's page in Debian's Chromium, headless, through
// puppeteer-core, and records what the canvas shows (scripts/web-test.sh
// compares it with this machine's picture):
//
//   node check_page.js run URL FOLDER
//     the canvas as the browser shows it, as often as it can be captured
//     until the 64th pass is drawn (FOLDER/refining-N.rgba, each a frame not
//     seen before), then the finished canvas (FOLDER/finished.rgba): raw
//     RGBA, 640 x 480, row by row; prints when the passes were drawn, from
//     the page's start;
//   node check_page.js nowebgl URL
//     with WebGL withheld from the page, waits for the program to end and
//     prints its exit status and the page's line of output.
//
// CHROMIUM names the browser (default /usr/bin/chromium). Exit status 0 when
// the page did what was asked, 1 with the reason otherwise.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const kWidth = 640;
const kHeight = 480;
const kPasses = 64;
const kPauseMs = 50;
// Generous: a loaded two-core machine with a software WebGL.
const kLoadDeadlineMs = 120000;
const kRunDeadlineMs = 300000;

// The page's draws, timed from its start: each pass is shown by one draw of
// the texture. Set up before the page's own scripts run; the drawing itself
// is WebGL's own.
function watchDraws() {
    window.corvellasyneDraws = [];
    for (const context of [WebGLRenderingContext, WebGL2RenderingContext]) {
        for (const name of ['drawArrays', 'drawElements']) {
            const draw = context.prototype[name];
            context.prototype[name] = function (...args) {
                window.corvellasyneDraws.push(performance.now());
                return draw.apply(this, args);
            };
        }
    }
}

// A PNG as Chromium writes its screenshots (8 bits per channel, RGB or RGBA,
// not interlaced) into raw RGBA.
function decodePng(png) {
    let offset = 8;
    let width = 0;
    let height = 0;
    let channels = 0;
    const data = [];
    while (offset < png.length) {
        const length = png.readUInt32BE(offset);
        const type = png.toString('latin1', offset + 4, offset + 8);
        const body = png.subarray(offset + 8, offset + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            const colourType = body[9];
            if (body[8] !== 8 || body[12] !== 0 || (colourType !== 2 && colourType !== 6)) {
                throw new Error(`unexpected PNG: depth ${body[8]}, colour type ${colourType}`);
            }
            channels = colourType === 6 ? 4 : 3;
        } else if (type === 'IDAT') {
            data.push(body);
        }
        offset += 12 + length;
    }
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let i = 0; i < stride; ++i) {
            const left = i >= channels ? rows[y * stride + i - channels] : 0;
            const up = y > 0 ? rows[(y - 1) * stride + i] : 0;
            const upLeft = y > 0 && i >= channels ? rows[(y - 1) * stride + i - channels] : 0;
            let predicted = 0;
            if (filter === 1) {
                predicted = left;
            } else if (filter === 2) {
                predicted = up;
            } else if (filter === 3) {
                predicted = (left + up) >> 1;
            } else if (filter === 4) {
                const p = left + up - upLeft;
                const pa = Math.abs(p - left);
                const pb = Math.abs(p - up);
                const pc = Math.abs(p - upLeft);
                predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
            }
            rows[y * stride + i] = (line[i] + predicted) & 0xff;
        }
    }
    if (channels === 4) {
        return { width, height, rgba: rows };
    }
    const rgba = Buffer.alloc(width * height * 4);
    for (let p = 0; p < width * height; ++p) {
        rows.copy(rgba, p * 4, p * 3, p * 3 + 3);
        rgba[p * 4 + 3] = 0xff;
    }
    return { width, height, rgba };
}

async function launch(extraFlags) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'corvellasyne-chromium-'));
    const flags = ['--headless', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
        // Colours as the page gives them, whatever this machine's display.
        '--force-color-profile=srgb', ...extraFlags];
    // Chromium's sandbox refuses to run as root.
    if (process.getuid?.() === 0) {
        flags.push('--no-sandbox');
    }
    const browser = await puppeteer.launch({
        executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
        headless: true,
        ignoreDefaultArgs: true,
        args: [...flags, 'about:blank'],
        // Wide enough for the canvas with the page's margins, one device
        // pixel to a CSS pixel.
        defaultViewport: { width: 800, height: 640, deviceScaleFactor: 1 },
    });
    const close = async () => {
        await browser.close();
        fs.rmSync(profile, { recursive: true, force: true });
    };
    return { browser, close };
}

async function canvasClip(page) {
    return page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const box = canvas.getBoundingClientRect();
        return { x: box.x, y: box.y, width: box.width, height: box.height,
            pixelWidth: canvas.width, pixelHeight: canvas.height };
    });
}

async function capture(page, clip) {
    const png = await page.screenshot({ clip: { x: clip.x, y: clip.y, width: clip.width,
        height: clip.height }, type: 'png', optimizeForSpeed: true });
    return decodePng(Buffer.from(png));
}

async function run(url, folder) {
    const { browser, close } = await launch([]);
    try {
        const page = (await browser.pages())[0];
        page.on('console', (message) => console.error(`page: ${message.text()}`));
        page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
        await page.evaluateOnNewDocument(watchDraws);
        await page.goto(url, { timeout: kLoadDeadlineMs });
        const title = await page.title();
        const clip = await canvasClip(page);
        console.log(`title "${title}", canvas ${clip.pixelWidth} x ${clip.pixelHeight} ` +
            `shown at ${clip.width} x ${clip.height}`);
        if (clip.pixelWidth !== kWidth || clip.pixelHeight !== kHeight ||
            clip.width !== kWidth || clip.height !== kHeight) {
            throw new Error('the canvas is not 640 x 480 at its natural size');
        }

        // Every frame the browser shows while the passes come in, from the
        // first: before it the canvas shows the page behind it.
        const end = Date.now() + kRunDeadlineMs;
        await page.waitForFunction(() => window.corvellasyneDraws.length > 0,
            { timeout: kRunDeadlineMs, polling: 10 });
        const seen = new Set();
        let draws = 0;
        while (draws < kPasses) {
            if (Date.now() > end) {
                throw new Error(`${draws} passes drawn after ${kRunDeadlineMs / 1000} s`);
            }
            const frame = await capture(page, clip);
            const key = frame.rgba.toString('base64');
            if (!seen.has(key)) {
                fs.writeFileSync(path.join(folder, `refining-${seen.size}.rgba`), frame.rgba);
                seen.add(key);
            }
            draws = await page.evaluate(() => window.corvellasyneDraws.length);
        }
        // The last pass is drawn; the browser shows it at its next frame.
        await new Promise((resolve) => setTimeout(resolve, 1000));
        fs.writeFileSync(path.join(folder, 'finished.rgba'), (await capture(page, clip)).rgba);

        const times = await page.evaluate(() => window.corvellasyneDraws);
        const first = times[0];
        const last = times[kPasses - 1];
        console.log(`${seen.size} different frames captured during the refinement`);
        const perPass = (last - first) / (kPasses - 1);
        console.log(`${times.length} draws; first pass ${first.toFixed(0)} ms, last pass ` +
            `${last.toFixed(0)} ms, ${perPass.toFixed(1)} ms per pass`);
        // However fast the machine, every pass is followed by the pause.
        if (perPass < kPauseMs) {
            throw new Error(`the passes came faster than the ${kPauseMs} ms pause`);
        }
    } finally {
        await close();
    }
}

async function noWebGl(url) {
    const { browser, close } = await launch(['--disable-webgl', '--disable-webgl2']);
    try {
        const page = (await browser.pages())[0];
        page.on('console', (message) => console.error(`page: ${message.text()}`));
        await page.goto(url, { timeout: kLoadDeadlineMs });
        await page.waitForFunction(
            () => document.getElementById('output').dataset.exitStatus !== undefined,
            { timeout: kLoadDeadlineMs });
        const result = await page.evaluate(() => {
            const output = document.getElementById('output');
            return { status: output.dataset.exitStatus, text: output.textContent };
        });
        console.log(`status ${result.status}`);
        process.stdout.write(result.text);
    } finally {
        await close();
    }
}

async function main() {
    const [mode, url, folder] = process.argv.slice(2);
    if (mode === 'run' && url && folder) {
        await run(url, folder);
    } else if (mode === 'nowebgl' && url) {
        await noWebGl(url);
    } else {
        console.error('usage: check_page.js run URL FOLDER | nowebgl URL');
        process.exit(2);
    }
}

main().catch((error) => {
    console.error(`check_page: ${error.message}`);
    process.exit(1);
});
