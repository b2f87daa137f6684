// The browser's own decoder for Ogg Vorbis clips (Web Audio's
// decodeAudioData), for the OpenAL backend's audio: brellows_decode_ogg
// starts a decode and reports its end through brellows_ogg_decoded (channels,
// frames and rate; 0 channels when the browser refused the bytes);
// brellows_take_ogg copies the decoded sound, interleaved 16-bit, into the
// program's memory and lets it go; brellows_drop_ogg lets it go unread.
mergeInto(LibraryManager.library, {
  $BrellowsOgg: {done: {}},

  brellows_decode_ogg__deps: ['$BrellowsOgg'],
  brellows_decode_ogg: function (id, ptr, len, rate) {
    var bytes = HEAPU8.slice(ptr, ptr + len);
    var reported = false;
    var report = function (buf) {
      if (reported) return;
      reported = true;
      if (buf) BrellowsOgg.done[id] = buf;
      Module['_brellows_ogg_decoded'](id, buf ? buf.numberOfChannels : 0, buf ? buf.length : 0,
                                      buf ? buf.sampleRate : 0);
    };
    var fail = function () { setTimeout(function () { report(null); }, 0); };
    try {
      var Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
      if (!Offline) { fail(); return 0; }
      // An offline context at the stream's own rate: no device, no gesture,
      // and no resampling.
      var ctx = new Offline(1, 1, rate);
      var p = ctx.decodeAudioData(bytes.buffer, report, function () { report(null); });
      if (p && p.catch) p.catch(function () { report(null); });
      return 1;
    } catch (e) {
      fail();
      return 0;
    }
  },

  brellows_take_ogg__deps: ['$BrellowsOgg'],
  brellows_take_ogg: function (id, ptr, frames, channels) {
    var buf = BrellowsOgg.done[id];
    delete BrellowsOgg.done[id];
    if (!buf || buf.numberOfChannels !== channels || buf.length < frames) return 0;
    var base = ptr >> 1;
    for (var c = 0; c < channels; ++c) {
      var d = buf.getChannelData(c);
      for (var i = 0; i < frames; ++i) {
        var s = d[i];
        s = s < -1 ? -1 : s > 1 ? 1 : s;
        HEAP16[base + i * channels + c] = s < 0 ? s * 32768 : s * 32767;
      }
    }
    return 1;
  },

  brellows_drop_ogg__deps: ['$BrellowsOgg'],
  brellows_drop_ogg: function (id) { delete BrellowsOgg.done[id]; }
});
