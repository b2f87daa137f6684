// The file-system calls made from outside the game's code (the page fills
// /assets from the bundles; the browser tests look for files), under quoted
// names, so that a closure-compiled glue keeps them.
Module['FS'] = {
  'mkdirTree': function (path) { return FS.mkdirTree(path); },
  'writeFile': function (path, data) { return FS.writeFile(path, data); },
  'analyzePath': function (path) { return { 'exists': FS.analyzePath(path).exists }; }
};
