// SPDX-License-Identifier: MIT
// How a page check reports, as every check of the project does
// (scripts/harness/report.py): one PASS or FAIL line for each thing it
// checks, on standard output, under a "== " heading. CTest keeps them in its
// JUnit results file, from which the harness prints them; the exit status
// says only whether any failed, or that the check cannot run here.
'use strict';

// CTest counts the test as skipped (SKIP_RETURN_CODE), unless every test is
// required to run.
const kCannotRun = 77;

class Report {
    constructor() {
        this.failures = 0;
    }

    heading(text) {
        console.log(`== ${text}`);
    }

    passed(text) {
        console.log(`PASS: ${text}`);
    }

    failed(text) {
        console.log(`FAIL: ${text}`);
        this.failures += 1;
    }

    exitStatus() {
        return this.failures > 0 ? 1 : 0;
    }
}

// Says why the check cannot run on this machine and ends with kCannotRun.
function cannotRun(reason) {
    console.log(`cannot run here: ${reason}`);
    process.exit(kCannotRun);
}

module.exports = { Report, cannotRun };
