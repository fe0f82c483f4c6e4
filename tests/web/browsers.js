// SPDX-License-Identifier: MIT
// The browsers the page checks open, headless, through puppeteer-core:
// Debian's Chromium through its DevTools protocol, Debian's Firefox ESR
// through WebDriver BiDi; CHROMIUM and FIREFOX name other programs. Each
// opened browser is closed, and Chromium's profile of ours removed, also
// when the checks are ended early by a signal.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');

// Generous: a loaded two-core machine with a software WebGL, or none.
const kLoadDeadlineMs = 120000;
const kRunDeadlineMs = 300000;
// Above every wait: a wait times out with its own message first.
const kProtocolTimeoutMs = kRunDeadlineMs + 60000;
// Wide enough for the canvas with the page's margins, one device pixel to
// a CSS pixel.
const kViewport = { width: 800, height: 640, deviceScaleFactor: 1 };

const kPrograms = {
    chromium: () => process.env.CHROMIUM || '/usr/bin/chromium',
    firefox: () => process.env.FIREFOX || '/usr/bin/firefox-esr',
};

// The browsers open now, closed also when the checks are ended early; and
// Chromium's profiles of ours not yet removed, which may be a browser's
// still starting then.
const openBrowsers = new Set();
const profiles = new Set();

// Why the browser `name` cannot be opened on this machine, or null.
function missing(name) {
    if (!(name in kPrograms)) {
        return `no browser named ${name}`;
    }
    try {
        fs.accessSync(kPrograms[name](), fs.constants.X_OK);
    } catch {
        return `${kPrograms[name]()} is not installed`;
    }
    try {
        require.resolve('puppeteer-core');
    } catch {
        return 'puppeteer-core is not found (NODE_PATH names the node_modules folder it is in)';
    }
    return null;
}

// Retried: a Chromium just killed may still be writing to it.
function removeProfile(profile) {
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
    profiles.delete(profile);
}

async function launchChromium(puppeteer, extraFlags) {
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
            executablePath: kPrograms.chromium(),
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
async function launchFirefox(puppeteer) {
    const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: kPrograms.firefox(),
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

// The browser `name` with a page on which whatever goes wrong is recorded
// in `troubles`: a console error, an uncaught error, a request that fails
// or is answered with an error; its draws are watched. Each of the page's
// console messages goes to `onConsole` as a line.
async function open(name, { noWebGl = false, onConsole = (line) => console.error(line) } = {}) {
    if (missing(name) !== null) {
        throw new Error(missing(name));
    }
    if (noWebGl && name !== 'chromium') {
        throw new Error('WebGL is withheld by Chromium\'s switches alone');
    }
    const puppeteer = require('puppeteer-core');
    const { browser, close: closeBrowser } = name === 'chromium'
        ? await launchChromium(puppeteer, noWebGl ? ['--disable-webgl', '--disable-webgl2'] : [])
        : await launchFirefox(puppeteer);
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

// Ended early (CTest's time limit, an interrupt): the open browser closed
// and its profile removed, then the end, however long closing takes. A
// browser still starting is killed by puppeteer as the process exits; its
// profile is removed after that, by a listener added last.
function closeOnSignals() {
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
        process.on(signal, () => {
            process.on('exit', () => [...profiles].forEach(removeProfile));
            setTimeout(() => process.exit(1), 10000).unref();
            Promise.allSettled([...openBrowsers].map((close) => close()))
                .then(() => process.exit(1));
        });
    }
}

module.exports = {
    kLoadDeadlineMs, kRunDeadlineMs, kViewport, missing, open, closeOnSignals,
};
