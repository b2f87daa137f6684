// The game's background jobs, off the page's thread: a message {id, name,
// input} runs job_<name>(input) of the level module (brellows-gen.js) and is
// answered {id, ok, answer}. Jobs run one at a time, in the order they come.
// The page may first send {module: {js, wasm}}: the module's file names
// (content-hashed on the site); without it the plain names are used.
var ready = null;
function start(names) {
  names = names || {};
  try {
    importScripts(names.js || 'brellows-gen.js');
    ready = BrellowsGen({
      locateFile: function (file) { return /\.wasm$/.test(file) && names.wasm ? names.wasm : file; }
    });
  } catch (err) {
    ready = Promise.reject(err);
  }
}
self.onmessage = function (e) {
  var job = e.data;
  if (job && job.module !== undefined && job.id === undefined) {
    if (!ready) start(job.module);
    return;
  }
  if (!ready) start(null);
  ready.then(function (m) {
    var answer;
    try {
      answer = { id: job.id, ok: true, answer: m.ccall('job_' + job.name, 'string', ['string'], [job.input]) };
    } catch (err) {
      answer = { id: job.id, ok: false, answer: String(err) };
    }
    self.postMessage(answer);
  }, function (err) {
    self.postMessage({ id: job.id, ok: false, answer: 'no level module: ' + err });
  });
};
