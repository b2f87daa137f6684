// The game's background jobs, off the page's thread: a message {id, name,
// input} runs job_<name>(input) of the level module (brellows-gen.js) and is
// answered {id, ok, answer}. Jobs run one at a time, in the order they come.
// The page names the module's files (content-hashed) after '#'.
var names = {};
try { names = JSON.parse(decodeURIComponent(self.location.hash.slice(1)) || '{}'); } catch (e) { names = {}; }
importScripts(names.js || 'brellows-gen.js');
var ready = BrellowsGen({
  locateFile: function (file) { return /\.wasm$/.test(file) && names.wasm ? names.wasm : file; }
});
self.onmessage = function (e) {
  var job = e.data;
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
