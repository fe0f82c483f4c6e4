// SPDX-License-Identifier: MIT
// One of the web build's page checks (checks.js's table), run as a CTest
// test of that build (tests/web/CMakeLists.txt): the build's folder served
// on 127.0.0.1 by a server of this process's own, the page opened in a
// headless browser, its lines reported (report.js).
//
//   node page_check.js --list VARIANT
//     the checks of a build of that VARIANT (default or portable), one a
//     line: NAME BROWSER NEEDS (NEEDS: what must be made first, or -);
//   node page_check.js NAME --variant VARIANT --build FOLDER --zip FOLDER
//                      --frames FOLDER --checker CHECK_FRAMES
//     the check NAME of the build in FOLDER; the zip unpacked in --zip,
//     the frames captured into --frames (emptied first), held to this
//     machine's picture by the native frame checker CHECK_FRAMES.
//
// Exit status 0 when every line is a PASS, 1 when one is a FAIL, 77 when it
// cannot run here (the browser, puppeteer-core or the frame checker is
// missing), 2 for arguments it does not take.
'use strict';
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const { parseArgs } = require('util');
const { closeOnSignals, missing } = require('./browsers');
const { pageChecks } = require('./checks');
const { Report, cannotRun } = require('./report');
const { serve } = require('./serve');

function usage(why) {
    console.error(`page_check.js: ${why}; usage: page_check.js --list VARIANT, or ` +
        'page_check.js NAME --variant VARIANT --build FOLDER --zip FOLDER --frames FOLDER ' +
        '--checker CHECK_FRAMES');
    process.exit(2);
}

function isExecutable(file) {
    try {
        fs.accessSync(file, fs.constants.X_OK);
        return true;
    } catch {
        return false;
    }
}

async function check(name, { variant, build, zip, frames, checker }) {
    const placeholder = pageChecks(variant, 'http://site/', '').find((e) => e.name === name);
    if (placeholder === undefined) {
        usage(`no check ${name} for a ${variant} build`);
    }
    const unavailable = missing(placeholder.browser);
    if (unavailable !== null) {
        cannotRun(unavailable);
    }
    if (!checker || !isExecutable(checker)) {
        cannotRun(`no frame checker "${checker ?? ''}" (CORVELLASYNE_CHECK_FRAMES)`);
    }
    closeOnSignals();
    fs.rmSync(frames, { recursive: true, force: true });
    fs.mkdirSync(frames, { recursive: true });
    const server = await serve({
        [`/${variant}/`]: { folder: build },
        '/nowasm/': { folder: build, withheld: ['corvellasyne.wasm'] },
        '/zip/': { folder: zip },
    });
    const report = new Report();
    try {
        const page = pathToFileURL(path.resolve(build, 'corvellasyne.html')).href;
        const entry = pageChecks(variant, server.address, page).find((e) => e.name === name);
        report.heading(entry.heading);
        await entry.check(entry, { checker, folder: frames, report });
    } catch (error) {
        report.failed(`${name}: the page check stopped: ${error.message}`);
    } finally {
        server.close();
    }
    process.exit(report.exitStatus());
}

async function main() {
    const { values, positionals } = parseArgs({
        allowPositionals: true,
        options: Object.fromEntries(['list', 'variant', 'build', 'zip', 'frames', 'checker']
            .map((option) => [option, { type: 'string' }])),
    });
    if (values.list !== undefined) {
        for (const entry of pageChecks(values.list, 'http://site/', '')) {
            console.log(`${entry.name} ${entry.browser} ${entry.needs ?? '-'}`);
        }
        return;
    }
    const absent = ['variant', 'build', 'zip', 'frames'].filter((key) => !values[key]);
    if (positionals.length !== 1 || absent.length > 0) {
        usage(absent.length > 0 ? `no --${absent[0]}` : 'one check is run at a time');
    }
    await check(positionals[0], values);
}

main().catch((error) => {
    console.error(`page_check: ${error.message}`);
    process.exit(1);
});
