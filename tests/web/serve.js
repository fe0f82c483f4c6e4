// SPDX-License-Identifier: MIT
// A static web server for the page checks: serves folders on 127.0.0.1, on
// a port the system picks, each under a path of its own, a folder's files
// that are withheld answered 404 as if they were not there. By hand, one
// folder at the root (it prints the address it serves once listening):
//
//   node serve.js ROOT
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript',
    '.png': 'image/png',
    // Browsers compile a module while it downloads only with this type.
    '.wasm': 'application/wasm',
};

// The file that `name`, a request's path, stands for under `routes`
// ({'/prefix/': { folder, withheld: [file names] }}), or null.
function fileFor(routes, name) {
    for (const [prefix, { folder, withheld = [] }] of Object.entries(routes)) {
        if (!name.startsWith(prefix)) {
            continue;
        }
        const root = path.resolve(folder);
        let file = path.join(root, path.normalize(name.slice(prefix.length)));
        if (file === root || file.endsWith(path.sep)) {
            file = path.join(root, 'index.html');
        }
        // path.normalize keeps a name inside the root; check anyway.
        if (!file.startsWith(root + path.sep) || withheld.includes(path.basename(file))) {
            return null;
        }
        return file;
    }
    return null;
}

// Listens; resolves to { address, close } once it does, the address ending
// in a slash.
function serve(routes) {
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
        const file = fileFor(routes, name);
        if (file === null) {
            response.writeHead(404).end();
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
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(0, '127.0.0.1', () => resolve({
            address: `http://127.0.0.1:${server.address().port}/`,
            // The browser may hold its connections open: no waiting for them.
            close: () => {
                server.closeAllConnections();
                server.close();
            },
        }));
    });
}

module.exports = { serve };

if (require.main === module) {
    serve({ '/': { folder: process.argv[2] || '.' } }).then(({ address }) => console.log(address));
    process.on('SIGTERM', () => process.exit(0));
}
