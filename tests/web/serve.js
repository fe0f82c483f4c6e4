// SPDX-License-Identifier: MIT
// A static web server for the browser checks (scripts/web-test.sh): serves
// the files under ROOT on 127.0.0.1, on a port the system picks, and prints
// the address it serves once it is listening.
//
//   node serve.js ROOT
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const root = path.resolve(process.argv[2] || '.');
const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.png': 'image/png',
    // Browsers compile a module while it downloads only with this type.
    '.wasm': 'application/wasm',
};

const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    let file = path.join(root, path.normalize(name));
    if (file.endsWith(path.sep)) {
        file = path.join(file, 'index.html');
    }
    // path.normalize keeps a name inside the root; check anyway.
    if (!file.startsWith(root + path.sep)) {
        response.writeHead(403).end();
        return;
    }
    fs.readFile(file, (error, data) => {
        if (error) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, {
            'Content-Type': types[path.extname(file)] || 'application/octet-stream',
            'Cache-Control': 'no-store',
        });
        response.end(data);
    });
});
server.listen(0, '127.0.0.1', () => {
    console.log(`http://127.0.0.1:${server.address().port}/`);
});
// The browser may hold its connections open: no waiting for them.
process.on('SIGTERM', () => process.exit(0));
