// SPDX-License-Identifier: MIT
// The page checks' table (pageChecks below) and what each kind of check
// does with a browser of its own: the page opened (browsers.js), asked
// (page.js), its canvas held to this machine's picture by the frame checker
// (tests/tools/check_frames.cpp), its lines reported (report.js).
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { open } = require('./browsers');
const page = require('./page');

const kBrowsers = ['chromium', 'firefox'];
// Opened from a file: Chromium loads no WebAssembly from files, and the page
// says so with what to do instead; Firefox does, and the picture is drawn.
const kFromAFile = {
    chromium: { state: 'failed', words: ['opened from a file', 'python3 -m http.server'] },
    firefox: { state: 'finished', words: [] },
};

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
function wrongFrames(checker, check, frames, ...options) {
    if (frames.length === 0) {
        return 'no frame captured';
    }
    const result = spawnSync(checker, [check, ...frames, ...options], { encoding: 'utf8' });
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
async function refinement({ browser, what, url, noWebGl = false }, { checker, folder, report }) {
    const shown = await attempt(browser, { noWebGl }, (opened) => page.refine(opened, url, folder));
    if (shown.error === undefined) {
        report.passed(`${browser}, ${what}: finished, said so, and nothing amiss in the console ` +
            `(${shown.value})`);
    } else {
        report.failed(`${browser}, ${what}: the page: ${shown.error}`);
    }
    // The canvas as far as the page got.
    const finished = framesIn(folder, /^finished\.png$/);
    const wrongFinish = finished.length === 0 ? 'no finished canvas'
        : wrongFrames(checker, 'finished', finished);
    if (wrongFinish === null) {
        report.passed(`${browser}, ${what}: the finished canvas equals the native picture in ` +
            'every pixel');
    } else {
        report.failed(`${browser}, ${what}: the finished canvas: ${wrongFinish}`);
    }
    const wrongRefining = wrongFrames(checker, 'refining', framesIn(folder, /^refining-\d+\.png$/));
    if (wrongRefining === null) {
        report.passed(`${browser}, ${what}: the canvas shows the refinement pass by pass`);
    } else {
        report.failed(`${browser}, ${what}: the canvas during the refinement: ${wrongRefining}`);
    }
}

// The status line's last state must be `state`, its words holding each of
// `words`.
async function finalStatus({ browser, what, url, state: wanted, words }, { report }) {
    const shown = await attempt(browser, {}, (opened) => page.loadedState(opened, url));
    if (shown.error !== undefined) {
        report.failed(`${browser}, ${what}: the status line: ${shown.error}`);
        return;
    }
    const { state: said, text } = shown.value;
    const line = text.replace(/\n+$/, '').replaceAll('\n', ' ');
    if (said !== wanted) {
        report.failed(`${browser}, ${what}: the status line says ${said}: ${line}`);
        return;
    }
    const missing = words.find((word) => !text.includes(word));
    if (missing !== undefined) {
        report.failed(`${browser}, ${what}: the status line does not say "${missing}": ${line}`);
        return;
    }
    report.passed(`${browser}, ${what}: the status line says ${said}: ${line}`);
}

async function beforeScripts({ browser, url }, { report }) {
    const shown = await attempt(browser, {}, (opened) => page.beforeScripts(opened, url));
    if (shown.error === undefined) {
        report.passed(`${browser}: "Loading…" in a live region before any script, the canvas ` +
            'named, the icon');
    } else {
        report.failed(`${browser}: the page before its scripts, the canvas's name or the icon: ` +
            shown.error);
    }
}

async function pageInput({ browser, url }, { report }) {
    const shown = await attempt(browser, {}, (opened) => page.input(opened, url));
    if (shown.error === undefined) {
        report.passed(`${browser}: the wheel over the canvas scrolls the page, a key reaches it`);
    } else {
        report.failed(`${browser}: the page's wheel or keys: ${shown.error}`);
    }
}

async function otherScreens({ browser, url }, { checker, folder, report }) {
    const shown = await attempt(browser, {}, (opened) => page.screens(opened, url, folder));
    if (shown.error !== undefined) {
        report.failed(`${browser}: the canvas on a phone or at a device pixel ratio of 2: ` +
            shown.error);
        return;
    }
    const wrong = wrongFrames(checker, 'finished', framesIn(folder, /^finished-at-2\.png$/), '2');
    if (wrong === null) {
        report.passed(`${browser}: fits a phone with its shape; at ratio 2 crisp and the native ` +
            'picture');
    } else {
        report.failed(`${browser}: at a device pixel ratio of 2 the canvas is not the native ` +
            `picture, each pixel a 2 x 2 block of its colour: ${wrong}`);
    }
}

// Every check of a build's page, in the order they run, each named
// BROWSER.CASE and under its heading. The site serves the build at
// VARIANT/ (default or portable, its way of mapping pixels), the same
// without its .wasm at nowasm/ and the zip unpacked at zip/ (`needs` the
// zip made first); `page` is the build's corvellasyne.html, opened as a
// file. Of the portable build only the refinement is checked, in each
// browser: all else of the page is the same in both builds. In each browser
// the refinement (and in Chromium once more without WebGL; headless Firefox
// has none, so its runs are without it already), the page before its
// scripts, the status line when things go wrong, the page's input and
// other screens; then the page unpacked from the zip in each.
function pageChecks(variant, site, page) {
    const build = (name) => `${site}${name}/corvellasyne.html`;
    const checks = [];
    const add = (name, entry) => checks.push({ ...entry, name: `${entry.browser}.${name}` });
    for (const browser of kBrowsers) {
        add(`${variant}_build`, { heading: `${browser}: the ${variant} build`,
            check: refinement, browser, what: `${variant} build`, url: build(variant) });
        if (variant !== 'default') {
            continue;
        }
        if (browser === 'chromium') {
            add('without_webgl', { heading: 'chromium without WebGL: SDL\'s software renderer',
                check: refinement, browser, what: 'without WebGL', url: build(variant),
                noWebGl: true });
        }
        add('before_scripts', { heading: `${browser}: the page before its scripts, the ` +
            'canvas\'s name, the icon', check: beforeScripts, browser, url: build(variant) });
        const wentWrong = `${browser}: the status line when things go wrong`;
        add('missing_wasm', { heading: wentWrong, check: finalStatus, browser,
            what: 'a missing .wasm', url: build('nowasm'), state: 'failed',
            words: ['404', `${site}nowasm/corvellasyne.wasm`] });
        add('from_a_file', { heading: wentWrong, check: finalStatus, browser,
            what: 'opened from a file', url: page, ...kFromAFile[browser] });
        add('wheel_and_keys', { heading: `${browser}: the wheel and the keys are the page's`,
            check: pageInput, browser, url: build(variant) });
        add('screens', { heading: `${browser}: a phone's screen, and two device pixels to a ` +
            'CSS pixel', check: otherScreens, browser, url: build(variant) });
    }
    if (variant === 'default') {
        for (const browser of kBrowsers) {
            add('unpacked_zip', { heading: `${browser}: the page unpacked from the zip, served ` +
                'as a folder', check: refinement, browser, what: 'unpacked zip', url: `${site}zip/`,
                needs: 'zip' });
        }
    }
    return checks;
}

module.exports = { pageChecks };
