// SPDX-License-Identifier: MIT
// What the page checks ask of the program's page in an opened browser
// (browsers.js): each function loads the page and throws, with the reason,
// where the page does not do what it should. The canvas is saved as the
// browser's own PNG screenshots, for the frame checker
// (tests/tools/check_frames.cpp) to hold to this machine's picture.
'use strict';
const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { kLoadDeadlineMs, kRunDeadlineMs, kViewport } = require('./browsers');

const kWidth = 640;
const kHeight = 480;
const kPasses = 64;
const kPauseMs = 50;
// For what the browser does at once: a scroll, a listener called.
const kReactDeadlineMs = 30000;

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

// The canvas as the browser shows it, a PNG.
async function capture(browser, clip) {
    const png = await browser.page.screenshot({
        clip: { x: clip.x, y: clip.y, width: clip.width, height: clip.height }, type: 'png',
        // The DevTools protocol alone has this (a faster PNG).
        ...(browser.name === 'chromium' ? { optimizeForSpeed: true } : {}),
    });
    return Buffer.from(png);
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

// The canvas as the browser shows it, as often as it can be captured until
// the 64th pass is drawn (FOLDER/refining-N.png, each a frame not seen
// before), then the finished canvas (FOLDER/finished.png); prints when the
// passes were drawn, from the page's start. The status line must say the
// picture is finished, and nothing may go wrong in the console or the
// network on the way. Gives how the page drew: WebGL, the software
// renderer, or both.
async function refine(browser, url, folder) {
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
    // first: before it the canvas shows the page behind it. The browser
    // writes the same pixels as the same PNG.
    const end = Date.now() + kRunDeadlineMs;
    await waitForDraws(page, 1, 10);
    const seen = new Set();
    let draws = 0;
    while (draws < kPasses) {
        if (Date.now() > end) {
            throw new Error(`${draws} passes drawn after ${kRunDeadlineMs / 1000} s`);
        }
        const frame = await capture(browser, clip);
        const key = crypto.createHash('sha256').update(frame).digest('hex');
        if (!seen.has(key)) {
            fs.writeFileSync(path.join(folder, `refining-${seen.size}.png`), frame);
            seen.add(key);
        }
        draws = await page.evaluate(() => window.corvellasyneDraws.length);
    }
    // The last pass is drawn; the browser shows it at its next frame.
    await sleep(1000);
    fs.writeFileSync(path.join(folder, 'finished.png'), await capture(browser, clip));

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

// What the page's HTML says before any script runs (the status line, a
// live region), the canvas's accessible name, and the icon.
async function beforeScripts(browser, url) {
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

// The status line's state and words once it says finished or failed.
async function loadedState(browser, url) {
    await browser.page.goto(url, { timeout: kLoadDeadlineMs });
    return finalState(browser.page, kRunDeadlineMs);
}

// In a window shorter than the page: the wheel over the canvas scrolls the
// page, and a key press reaches a listener on it, not cancelled.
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

// On a 360 x 640 phone the canvas fits its width with its shape kept; on a
// screen of two device pixels to a CSS pixel the finished canvas, as those
// device pixels, is saved as FOLDER/finished-at-2.png, for the frame
// checker to hold each pixel of the picture to a 2 x 2 block of its colour.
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
    fs.writeFileSync(path.join(folder, 'finished-at-2.png'),
        await capture(browser, await canvasClip(page)));
    noTroubles(browser);
}

module.exports = { refine, beforeScripts, loadedState, input, screens };
