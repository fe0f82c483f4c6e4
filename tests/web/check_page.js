// SPDX-License-Identifier: MIT
// Opens the program's page in a headless browser through puppeteer-core
// (Debian's Chromium through its DevTools protocol, Debian's Firefox ESR
// through WebDriver BiDi) and checks it; what the canvas shows is compared
// with this machine's own picture by the native frame checker
// (tests/tools/check_frames.cpp).
//
//   node check_page.js checks SITE PAGE CHECK_FRAMES FOLDER
//     every check of the pages that scripts/web-test.sh makes, in Chromium
//     and in Firefox (the table in pageChecks below), each in a browser of
//     its own, one PASS or FAIL line each; where one fails, the page's
//     console above its FAIL line. SITE is the address of a server whose
//     root holds default/ and portable/ (the two builds), nowasm/ (the
//     default build without its .wasm) and zip/ (the zip unpacked); PAGE is
//     the default build's corvellasyne.html, opened as a file; CHECK_FRAMES
//     the frame checker; FOLDER takes the frames captured. Exit status: how
//     many checks failed, at most 100.
//
// One check at a time, for a run by hand:
//
//   node check_page.js BROWSER run URL FOLDER [no-webgl]
//     the canvas as the browser shows it, as often as it can be captured
//     until the 64th pass is drawn (FOLDER/refining-N.rgba, each a frame not
//     seen before), then the finished canvas (FOLDER/finished.rgba): raw
//     RGBA, 640 x 480, row by row; prints when the passes were drawn, from
//     the page's start. The status line must say the picture is finished,
//     and nothing may go wrong in the console or the network on the way.
//     no-webgl: Chromium with WebGL withheld;
//   node check_page.js BROWSER page URL
//     what the page's HTML says before any script runs (the status line,
//     a live region), the canvas's accessible name, and the icon;
//   node check_page.js BROWSER state URL
//     waits until the status line says finished or failed and prints that
//     state and its words, one line each;
//   node check_page.js BROWSER input URL
//     in a window shorter than the page: the wheel over the canvas scrolls
//     the page, and a key press reaches a listener on it, not cancelled;
//   node check_page.js BROWSER screens URL FOLDER
//     on a 360 x 640 phone the canvas fits its width with its shape kept; on
//     a screen of two device pixels to a CSS pixel every pixel of the
//     finished picture is a 2 x 2 block of one colour, the picture itself in
//     FOLDER/finished.rgba.
//
// BROWSER is chromium or firefox; CHROMIUM and FIREFOX name their programs
// (default /usr/bin/chromium and /usr/bin/firefox-esr). Exit status 0 when
// the page did what was asked, 1 with the reason otherwise.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pathToFileURL } = require('url');
const zlib = require('zlib');
const puppeteer = require('puppeteer-core');

const kWidth = 640;
const kHeight = 480;
const kPasses = 64;
const kPauseMs = 50;
// Generous: a loaded two-core machine with a software WebGL, or none.
const kLoadDeadlineMs = 120000;
const kRunDeadlineMs = 300000;
// Above every wait: a wait times out with its own message first.
const kProtocolTimeoutMs = kRunDeadlineMs + 60000;
// For what the browser does at once: a scroll, a listener called.
const kReactDeadlineMs = 30000;
// Wide enough for the canvas with the page's margins, one device pixel to
// a CSS pixel.
const kViewport = { width: 800, height: 640, deviceScaleFactor: 1 };

// The page's draws, timed from its start: each pass is shown by one draw of
// the texture with WebGL, by one putImageData with SDL's software renderer.
// Set up before the page's own scripts run; the drawing itself is the
// browser's own.
function watchDraws() {
    window.corvellasyneDraws = [];
    window.corvellasyneDrawnWith = [];
    const watch = (context, name, kind) => {
        const draw = context.prototype[name];
        context.prototype[name] = function (...args) {
            window.corvellasyneDraws.push(performance.now());
            if (!window.corvellasyneDrawnWith.includes(kind)) {
                window.corvellasyneDrawnWith.push(kind);
            }
            return draw.apply(this, args);
        };
    };
    for (const context of [WebGLRenderingContext, WebGL2RenderingContext]) {
        watch(context, 'drawArrays', 'WebGL');
        watch(context, 'drawElements', 'WebGL');
    }
    watch(CanvasRenderingContext2D, 'putImageData', 'the software renderer');
}

// A PNG as the browsers write their screenshots (8 bits per channel, RGB or
// RGBA, not interlaced) into raw RGBA.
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

// The browsers open now, closed also when the checks are ended early; and
// Chromium's profiles of ours not yet removed, which may be a browser's
// still starting then.
const openBrowsers = new Set();
const profiles = new Set();

// Retried: a Chromium just killed may still be writing to it.
function removeProfile(profile) {
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
    profiles.delete(profile);
}

async function launchChromium(extraFlags) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'corvellasyne-chromium-'));
    profiles.add(profile);
    const flags = ['--headless', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
        // Colours as the page gives them, whatever this machine's display.
        '--force-color-profile=srgb', ...extraFlags];
    // Chromium's sandbox refuses to run as root.
    if (process.getuid?.() === 0) {
        flags.push('--no-sandbox');
    }
    let browser;
    try {
        browser = await puppeteer.launch({
            executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
            headless: true,
            ignoreDefaultArgs: true,
            args: [...flags, 'about:blank'],
            defaultViewport: kViewport,
            protocolTimeout: kProtocolTimeoutMs,
        });
    } catch (error) {
        removeProfile(profile);
        throw error;
    }
    return { browser, close: async () => {
        try {
            await browser.close();
        } finally {
            removeProfile(profile);
        }
    } };
}

// Firefox in a profile of puppeteer's making, removed when it closes.
// Headless, it gives no WebGL: the page draws with SDL's software renderer.
async function launchFirefox() {
    const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
        headless: true,
        defaultViewport: kViewport,
        protocolTimeout: kProtocolTimeoutMs,
        extraPrefsFirefox: {
            // No updates, studies or other requests of its own.
            'app.update.enabled': false,
            'network.captive-portal-service.enabled': false,
        },
    });
    return { browser, close: () => browser.close() };
}

// The browser BROWSER with a page on which whatever goes wrong is recorded
// in `troubles`: a console error, an uncaught error, a request that fails
// or is answered with an error; its draws are watched. Each of the page's
// console messages goes to `onConsole` as a line.
async function open(name, { noWebGl = false, onConsole = (line) => console.error(line) } = {}) {
    if (name !== 'chromium' && name !== 'firefox') {
        throw new Error(`no browser named ${name}`);
    }
    if (noWebGl && name !== 'chromium') {
        throw new Error('WebGL is withheld by Chromium\'s switches alone');
    }
    const { browser, close: closeBrowser } = name === 'chromium'
        ? await launchChromium(noWebGl ? ['--disable-webgl', '--disable-webgl2'] : [])
        : await launchFirefox();
    const close = async () => {
        openBrowsers.delete(close);
        await closeBrowser();
    };
    openBrowsers.add(close);
    try {
        const page = (await browser.pages())[0];
        const troubles = [];
        page.on('console', (message) => {
            onConsole(`page: ${message.text()}`);
            if (message.type() === 'error') {
                troubles.push(`console error: ${message.text()}`);
            }
        });
        page.on('pageerror', (error) => troubles.push(`page error: ${error.message}`));
        page.on('requestfailed', (request) => troubles.push(
            `request failed: ${request.url()} (${request.failure()?.errorText})`));
        page.on('response', (response) => {
            if (response.status() >= 400) {
                troubles.push(`${response.url()} answered ${response.status()}`);
            }
        });
        await page.evaluateOnNewDocument(watchDraws);
        return { name, noWebGl, page, troubles, close };
    } catch (error) {
        await close();
        throw error;
    }
}

function sleep(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
}

async function canvasClip(page) {
    return page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        const box = canvas.getBoundingClientRect();
        return { x: box.x, y: box.y, width: box.width, height: box.height,
            pixelWidth: canvas.width, pixelHeight: canvas.height };
    });
}

async function capture(browser, clip) {
    const png = await browser.page.screenshot({
        clip: { x: clip.x, y: clip.y, width: clip.width, height: clip.height }, type: 'png',
        // The DevTools protocol alone has this (a faster PNG).
        ...(browser.name === 'chromium' ? { optimizeForSpeed: true } : {}),
    });
    return decodePng(Buffer.from(png));
}

// Waits until the page has drawn `count` times, polling every `pollMs`;
// fails at once if the page says the program failed.
async function waitForDraws(page, count, pollMs) {
    await page.waitForFunction((wanted) => window.corvellasyneDraws.length >= wanted ||
        document.getElementById('status')?.dataset.state === 'failed',
    { timeout: kRunDeadlineMs, polling: pollMs }, count);
    const drawn = await page.evaluate(() => window.corvellasyneDraws.length);
    if (drawn < count) {
        throw new Error(`${drawn} draws, then: ${await page.evaluate(
            () => document.getElementById('status').textContent)}`);
    }
}

// The status line's state and words once it says finished or failed.
async function finalState(page, deadlineMs) {
    if (!await page.evaluate(() => document.getElementById('status') !== null)) {
        throw new Error('the page has no status line');
    }
    try {
        await page.waitForFunction(() => ['finished', 'failed'].includes(
            document.getElementById('status')?.dataset.state),
        { timeout: deadlineMs, polling: 50 });
    } catch (error) {
        const words = await page.evaluate(() => document.getElementById('status')?.textContent);
        throw new Error(`the status line says neither finished nor failed after ` +
            `${deadlineMs / 1000} s: ${JSON.stringify(words)} (${error.message})`);
    }
    return page.evaluate(() => {
        const status = document.getElementById('status');
        return { state: status.dataset.state, text: status.textContent };
    });
}

function noTroubles(browser) {
    if (browser.troubles.length > 0) {
        throw new Error(`on the page: ${browser.troubles.join('; ')}`);
    }
}

// Prints how the page drew, and gives it: WebGL, the software renderer, or
// both.
async function run(browser, url, folder) {
    const { page } = browser;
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
    await waitForDraws(page, 1, 10);
    const seen = new Set();
    let draws = 0;
    while (draws < kPasses) {
        if (Date.now() > end) {
            throw new Error(`${draws} passes drawn after ${kRunDeadlineMs / 1000} s`);
        }
        const frame = await capture(browser, clip);
        const key = frame.rgba.toString('base64');
        if (!seen.has(key)) {
            fs.writeFileSync(path.join(folder, `refining-${seen.size}.rgba`), frame.rgba);
            seen.add(key);
        }
        draws = await page.evaluate(() => window.corvellasyneDraws.length);
    }
    // The last pass is drawn; the browser shows it at its next frame.
    await sleep(1000);
    fs.writeFileSync(path.join(folder, 'finished.rgba'), (await capture(browser, clip)).rgba);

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
    const drawnWith = await page.evaluate(() => window.corvellasyneDrawnWith);
    console.log(`drawn with ${drawnWith.join(' and ')}`);
    if (browser.noWebGl && drawnWith.includes('WebGL')) {
        throw new Error('drawn with WebGL, which was withheld');
    }
    const { state, text } = await finalState(page, kReactDeadlineMs);
    console.log(`status: ${text}`);
    if (state !== 'finished') {
        throw new Error(`the status line says ${state}, not finished`);
    }
    noTroubles(browser);
    return drawnWith.join(' and ');
}

async function pageBeforeScripts(browser, url) {
    const { page } = browser;
    await page.goto(url, { timeout: kLoadDeadlineMs });
    // The page's HTML as it arrives, parsed by the browser without running
    // any of its scripts.
    const before = await page.evaluate(async () => {
        const html = await (await fetch(location.href)).text();
        const status = new DOMParser().parseFromString(html, 'text/html')
            .getElementById('status');
        return status && { text: status.textContent, role: status.getAttribute('role'),
            live: status.getAttribute('aria-live') };
    });
    if (!before || !before.text.startsWith('Loading')) {
        throw new Error(`before any script the status line says ${JSON.stringify(before?.text)}`);
    }
    if (before.role !== 'status' || before.live !== 'polite') {
        throw new Error(`the status line is not a live region (role ${before.role}, ` +
            `aria-live ${before.live})`);
    }
    console.log(`before any script: "${before.text}", a live region`);

    // The canvas's name as assistive technology gets it: Chromium's
    // accessibility tree; Firefox's is not open to WebDriver BiDi, so its
    // role and label as written.
    let image;
    if (browser.name === 'chromium') {
        const canvas = await page.$('#canvas');
        image = await page.accessibility.snapshot({ root: canvas, interestingOnly: false });
    } else {
        image = await page.evaluate(() => {
            const canvas = document.getElementById('canvas');
            return { role: canvas.getAttribute('role'), name: canvas.getAttribute('aria-label') };
        });
    }
    if (!image || !['img', 'image'].includes(image.role) || !/Mandelbrot/.test(image.name)) {
        throw new Error(`the canvas is ${JSON.stringify(image)} to assistive technology`);
    }
    console.log(`the canvas: ${image.role} "${image.name}"`);

    const icon = await page.evaluate(async () => {
        const link = document.querySelector('link[rel="icon"]');
        if (!link) {
            return null;
        }
        const response = await fetch(link.href);
        return { status: response.status, type: response.headers.get('Content-Type') };
    });
    if (!icon || icon.status !== 200 || icon.type !== 'image/png') {
        throw new Error(`the page's icon: ${JSON.stringify(icon)}`);
    }
    await finalState(browser.page, kRunDeadlineMs);
    noTroubles(browser);
}

async function loadedState(browser, url) {
    await browser.page.goto(url, { timeout: kLoadDeadlineMs });
    return finalState(browser.page, kRunDeadlineMs);
}

async function state(browser, url) {
    const result = await loadedState(browser, url);
    console.log(result.state);
    console.log(result.text);
}

async function input(browser, url) {
    const { page } = browser;
    // Shorter than the page: the page can scroll.
    await page.setViewport({ width: kViewport.width, height: 300, deviceScaleFactor: 1 });
    await page.goto(url, { timeout: kLoadDeadlineMs });
    // SDL listens once the program has its window, before the first pass.
    await waitForDraws(page, 1, 50);

    const clip = await canvasClip(page);
    await page.mouse.move(clip.x + clip.width / 2, clip.y + 100);
    await page.mouse.wheel({ deltaY: 120 });
    try {
        await page.waitForFunction(() => window.scrollY > 0, { timeout: kReactDeadlineMs });
    } catch {
        throw new Error('the wheel over the canvas did not scroll the page');
    }
    console.log(`the wheel over the canvas scrolled the page by ${await page.evaluate(
        () => window.scrollY)} pixels`);

    // Listening after SDL has: its handler, were it on the page, would
    // have cancelled the key first.
    await page.evaluate(() => {
        window.corvellasyneKeys = [];
        window.addEventListener('keydown', (event) => {
            window.corvellasyneKeys.push({ key: event.key, cancelled: event.defaultPrevented });
        });
    });
    await page.keyboard.press('ArrowDown');
    try {
        await page.waitForFunction(() => window.corvellasyneKeys.length > 0,
            { timeout: kReactDeadlineMs });
    } catch {
        throw new Error('a key press did not reach the page');
    }
    const keys = await page.evaluate(() => window.corvellasyneKeys);
    if (keys[0].key !== 'ArrowDown' || keys[0].cancelled) {
        throw new Error(`the page got the key as ${JSON.stringify(keys[0])}`);
    }
    console.log('a key press reached the page, not cancelled');
    noTroubles(browser);
}

async function screens(browser, url, folder) {
    const { page } = browser;
    // A phone: Chromium lays a page out as a phone's browser does (at 980
    // CSS pixels unless it asks otherwise) when told it is one.
    const phone = { width: 360, height: 640, deviceScaleFactor: 1 };
    if (browser.name === 'chromium') {
        Object.assign(phone, { isMobile: true, hasTouch: true });
    }
    await page.setViewport(phone);
    await page.goto(url, { timeout: kLoadDeadlineMs });
    const shown = await page.evaluate(() => {
        const box = document.getElementById('canvas').getBoundingClientRect();
        return { left: box.left, right: box.right, width: box.width, height: box.height,
            window: window.innerWidth, page: document.documentElement.scrollWidth };
    });
    console.log(`at 360 x 640: the page ${shown.page} wide in a window ${shown.window} wide, ` +
        `the canvas shown at ${shown.width} x ${shown.height}`);
    if (shown.window !== phone.width) {
        throw new Error(`the page is laid out ${shown.window} CSS pixels wide on a phone ` +
            `${phone.width} wide`);
    }
    if (shown.left < 0 || shown.right > shown.window || shown.page > shown.window) {
        throw new Error('the canvas does not fit the phone\'s width');
    }
    if (Math.abs(shown.height - shown.width * kHeight / kWidth) > 1) {
        throw new Error('the canvas lost its shape');
    }

    // Two device pixels to a CSS pixel: the canvas at its 640 x 480 CSS
    // pixels is scaled to 1280 x 960.
    await page.setViewport({ ...kViewport, deviceScaleFactor: 2 });
    await page.goto(url, { timeout: kLoadDeadlineMs });
    await waitForDraws(page, kPasses, 50);
    // The last pass is drawn; the browser shows it at its next frame.
    await sleep(1000);
    const frame = await capture(browser, await canvasClip(page));
    if (frame.width !== 2 * kWidth || frame.height !== 2 * kHeight) {
        throw new Error(`at a device pixel ratio of 2 the canvas is ${frame.width} x ` +
            `${frame.height} device pixels`);
    }
    const picture = Buffer.alloc(kWidth * kHeight * 4);
    let smoothed = 0;
    for (let y = 0; y < kHeight; ++y) {
        for (let x = 0; x < kWidth; ++x) {
            const at = (dx, dy) => ((2 * y + dy) * frame.width + 2 * x + dx) * 4;
            const corner = frame.rgba.readUInt32BE(at(0, 0));
            if (frame.rgba.readUInt32BE(at(1, 0)) !== corner ||
                frame.rgba.readUInt32BE(at(0, 1)) !== corner ||
                frame.rgba.readUInt32BE(at(1, 1)) !== corner) {
                smoothed += 1;
            }
            picture.writeUInt32BE(corner, (y * kWidth + x) * 4);
        }
    }
    fs.writeFileSync(path.join(folder, 'finished.rgba'), picture);
    if (smoothed > 0) {
        throw new Error(`at a device pixel ratio of 2, ${smoothed} of the picture's pixels ` +
            'are not blocks of one colour: the canvas is smoothed');
    }
    console.log('at a device pixel ratio of 2 every pixel is a 2 x 2 block of one colour');
    noTroubles(browser);
}

// --- The checks scripts/web-test.sh makes ------------------------------------

const kBrowsers = ['chromium', 'firefox'];
// Opened from a file: Chromium loads no WebAssembly from files, and the page
// says so with what to do instead; Firefox does, and the picture is drawn.
const kFromAFile = {
    chromium: { state: 'failed', words: ['opened from a file', 'python3 -m http.server'] },
    firefox: { state: 'finished', words: [] },
};

let failures = 0;
function pass(text) {
    console.log(`PASS: ${text}`);
}
function fail(text) {
    console.log(`FAIL: ${text}`);
    failures += 1;
}

// Opens the browser `name`, hands it to `call` and closes it: what `call`
// gave as `value`, or the reason it failed as `error`. The page's console is
// shown only where it failed, before the reason.
async function attempt(name, options, call) {
    const pageSaid = [];
    try {
        const browser = await open(name, { ...options, onConsole: (line) => pageSaid.push(line) });
        try {
            return { value: await call(browser) };
        } finally {
            await browser.close();
        }
    } catch (error) {
        for (const line of pageSaid) {
            console.error(line);
        }
        return { error: error.message };
    }
}

// The frame checker on these frames: null where they are what it checks,
// else what it said of them. What it says of frames that are right is
// shown.
function wrongFrames(checker, check, frames) {
    if (frames.length === 0) {
        return 'no frame captured';
    }
    const result = spawnSync(checker, [check, ...frames], { encoding: 'utf8' });
    process.stdout.write(result.stdout ?? '');
    if (result.error) {
        return `${checker}: ${result.error.message}`;
    }
    if (result.status !== 0) {
        return result.stderr.trim().replaceAll('\n', '; ') ||
            `${checker} ended with status ${result.status}`;
    }
    return null;
}

function framesIn(folder, pattern) {
    return fs.existsSync(folder)
        ? fs.readdirSync(folder).filter((name) => pattern.test(name))
            .map((name) => path.join(folder, name))
        : [];
}

// The page's passes as they come and its finished canvas, each against
// this machine's picture, and the status line and console on the way.
async function refinement({ browser, what, url, noWebGl = false }, { checker, folder }) {
    const frames = path.join(folder, `frames-${browser}-${what.replaceAll(' ', '-')}`);
    fs.rmSync(frames, { recursive: true, force: true });
    fs.mkdirSync(frames, { recursive: true });
    const shown = await attempt(browser, { noWebGl }, (opened) => run(opened, url, frames));
    if (shown.error === undefined) {
        pass(`${browser}, ${what}: finished, said so, and nothing amiss in the console ` +
            `(${shown.value})`);
    } else {
        fail(`${browser}, ${what}: the page: ${shown.error}`);
    }
    // The canvas as far as the page got.
    const finished = framesIn(frames, /^finished\.rgba$/);
    const wrongFinish = finished.length === 0 ? 'no finished canvas'
        : wrongFrames(checker, 'finished', finished);
    if (wrongFinish === null) {
        pass(`${browser}, ${what}: the finished canvas equals the native picture in every pixel`);
    } else {
        fail(`${browser}, ${what}: the finished canvas: ${wrongFinish}`);
    }
    const wrongRefining = wrongFrames(checker, 'refining',
        framesIn(frames, /^refining-\d+\.rgba$/));
    if (wrongRefining === null) {
        pass(`${browser}, ${what}: the canvas shows the refinement pass by pass`);
    } else {
        fail(`${browser}, ${what}: the canvas during the refinement: ${wrongRefining}`);
    }
}

// The status line's last state must be `state`, its words holding each of
// `words`.
async function finalStatus({ browser, what, url, state: wanted, words }) {
    const shown = await attempt(browser, {}, (opened) => loadedState(opened, url));
    if (shown.error !== undefined) {
        fail(`${browser}, ${what}: the status line: ${shown.error}`);
        return;
    }
    const { state: said, text } = shown.value;
    const line = text.replace(/\n+$/, '').replaceAll('\n', ' ');
    if (said !== wanted) {
        fail(`${browser}, ${what}: the status line says ${said}: ${line}`);
        return;
    }
    const missing = words.find((word) => !text.includes(word));
    if (missing !== undefined) {
        fail(`${browser}, ${what}: the status line does not say "${missing}": ${line}`);
        return;
    }
    pass(`${browser}, ${what}: the status line says ${said}: ${line}`);
}

async function beforeScripts({ browser, url }) {
    const shown = await attempt(browser, {}, (opened) => pageBeforeScripts(opened, url));
    if (shown.error === undefined) {
        pass(`${browser}: "Loading…" in a live region before any script, the canvas named, ` +
            'the icon');
    } else {
        fail(`${browser}: the page before its scripts, the canvas's name or the icon: ` +
            shown.error);
    }
}

async function pageInput({ browser, url }) {
    const shown = await attempt(browser, {}, (opened) => input(opened, url));
    if (shown.error === undefined) {
        pass(`${browser}: the wheel over the canvas scrolls the page, a key reaches it`);
    } else {
        fail(`${browser}: the page's wheel or keys: ${shown.error}`);
    }
}

async function otherScreens({ browser, url }, { checker, folder }) {
    const pictures = path.join(folder, `screens-${browser}`);
    fs.mkdirSync(pictures, { recursive: true });
    const shown = await attempt(browser, {}, (opened) => screens(opened, url, pictures));
    if (shown.error !== undefined) {
        fail(`${browser}: the canvas on a phone or at a device pixel ratio of 2: ${shown.error}`);
        return;
    }
    const wrong = wrongFrames(checker, 'finished', framesIn(pictures, /^finished\.rgba$/));
    if (wrong === null) {
        pass(`${browser}: fits a phone with its shape; at ratio 2 crisp and the native picture`);
    } else {
        fail(`${browser}: at a device pixel ratio of 2 the canvas is not the native picture: ` +
            wrong);
    }
}

// Every check, in the order they run, each under its heading: in each
// browser the refinement of both builds (and in Chromium once more without
// WebGL; headless Firefox has none, so its runs are without it already),
// the page before its scripts, the status line when things go wrong, the
// page's input and other screens; then the page unpacked from the zip in
// each.
function pageChecks(site, page) {
    const build = (name) => `${site}${name}/corvellasyne.html`;
    const checks = [];
    for (const browser of kBrowsers) {
        for (const variant of ['default', 'portable']) {
            checks.push({ heading: `${browser}: the ${variant} build`, check: refinement,
                browser, what: `${variant} build`, url: build(variant) });
        }
        if (browser === 'chromium') {
            checks.push({ heading: 'chromium without WebGL: SDL\'s software renderer',
                check: refinement, browser, what: 'without WebGL', url: build('default'),
                noWebGl: true });
        }
        checks.push({ heading: `${browser}: the page before its scripts, the canvas's name, ` +
            'the icon', check: beforeScripts, browser, url: build('default') });
        const wentWrong = `${browser}: the status line when things go wrong`;
        checks.push({ heading: wentWrong, check: finalStatus, browser, what: 'a missing .wasm',
            url: build('nowasm'), state: 'failed',
            words: ['404', `${site}nowasm/corvellasyne.wasm`] });
        checks.push({ heading: wentWrong, check: finalStatus, browser, what: 'opened from a file',
            url: pathToFileURL(path.resolve(page)).href, ...kFromAFile[browser] });
        checks.push({ heading: `${browser}: the wheel and the keys are the page's`,
            check: pageInput, browser, url: build('default') });
        checks.push({ heading: `${browser}: a phone's screen, and two device pixels to a CSS ` +
            'pixel', check: otherScreens, browser, url: build('default') });
    }
    for (const browser of kBrowsers) {
        checks.push({ heading: `${browser}: the page unpacked from the zip, served as a folder`,
            check: refinement, browser, what: 'unpacked zip', url: `${site}zip/` });
    }
    return checks;
}

async function checkPages(site, page, checker, folder) {
    // Ended early (CI's time limit, the script's cleanup): the open browser
    // closed and its profile removed, then the end, however long closing
    // takes. A browser still starting is killed by puppeteer as the process
    // exits; its profile is removed after that, by a listener added last.
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
        process.on(signal, () => {
            process.on('exit', () => [...profiles].forEach(removeProfile));
            setTimeout(() => process.exit(1), 10000).unref();
            Promise.allSettled([...openBrowsers].map((close) => close()))
                .then(() => process.exit(1));
        });
    }
    let heading;
    for (const entry of pageChecks(site, page)) {
        if (entry.heading !== heading) {
            heading = entry.heading;
            console.log(`== ${heading}`);
        }
        await entry.check(entry, { checker, folder });
    }
}

// --- What it is asked ------------------------------------------------------

const kModes = {
    run: { call: run, arguments: ['URL', 'FOLDER'], options: ['no-webgl'] },
    page: { call: pageBeforeScripts, arguments: ['URL'] },
    state: { call: state, arguments: ['URL'] },
    input: { call: input, arguments: ['URL'] },
    screens: { call: screens, arguments: ['URL', 'FOLDER'] },
};

function usage() {
    console.error('usage: check_page.js checks SITE PAGE CHECK_FRAMES FOLDER, or ' +
        'check_page.js chromium|firefox MODE ARGUMENT...; modes: ' +
        Object.entries(kModes).map(([key, value]) =>
            [key, ...value.arguments, ...(value.options ?? []).map((o) => `[${o}]`)]
                .join(' ')).join(' | '));
}

async function checkOnePage(name, modeName, rest) {
    const mode = kModes[modeName];
    const given = rest.slice(0, mode?.arguments.length);
    const options = rest.slice(mode?.arguments.length ?? 0);
    if (!name || !mode || given.length !== mode.arguments.length ||
        options.some((option) => !(mode.options ?? []).includes(option))) {
        usage();
        process.exit(2);
    }
    const browser = await open(name, { noWebGl: options.includes('no-webgl') });
    try {
        await mode.call(browser, ...given);
    } finally {
        await browser.close();
    }
}

async function main() {
    const [first, ...rest] = process.argv.slice(2);
    if (first !== 'checks') {
        await checkOnePage(first, rest[0], rest.slice(1));
        return;
    }
    if (rest.length !== 4) {
        usage();
        process.exit(2);
    }
    try {
        await checkPages(...rest);
    } catch (error) {
        fail(`the page checks stopped: ${error.message}`);
    }
    process.exit(Math.min(failures, 100));
}

main().catch((error) => {
    console.error(`check_page: ${error.message}`);
    process.exit(1);
});
