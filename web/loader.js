// Starts the game in the page: speaks the parents' language (the words the build took from the
// game's catalogues), checks the browser, downloads the first asset pack and the start language's
// script font with a progress bar (the second pack and the other fonts stream in once the game
// runs), puts their files into the game's file system,
// decodes the pictures, fonts and sounds the web backend draws and plays, keeps the canvas the
// largest 16:10 box in the window, shows the "turn your phone" picture in portrait, and registers
// the service worker that lets the game be installed and played offline. docs/web.md describes
// what the page and the game expect of each other.
'use strict';

(function () {
  const kFirstPackUrl = 'assets.first.pack.gz';
  const kRestPackUrl = 'assets.rest.pack.gz';
  const kScriptUrl = 'gloopworks.js';
  const kWasmUrl = 'gloopworks.wasm';
  const kPackMagic = 'GLOOPPACK1\n';
  const kAspect = 16 / 10;
  // The canvas's backing store is at most the game's native 1280 x 800 times this, while every
  // pixel more costs fill time on a phone's GPU. Measured at DPR 3 (844 x 390, the canvas 1872 x
  // 1170 device pixels; tools/web/sharpness.mjs): drawn at 1280 x 800 and scaled up by the
  // browser, the picture keeps 97.6 % of the edge energy of the full 1872 x 1170 store (1600 x
  // 1000: 99.0 %), a mean difference of 0.6 of 255; at 1600 x 1000 SwiftShader on two cores drew
  // the menu at 30 frames a second, at 1280 x 800 at 60.
  const kNativeWidth = 1280;
  const kBackingScale = 1;

  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const loadingFill = document.getElementById('loading-fill');
  const turn = document.getElementById('turn');
  const problem = document.getElementById('problem');

  // What the browser test and a curious developer can read: the game's log lines and the module.
  // marks: performance.now() when the pack had arrived, the pictures were decoded, preRun ran.
  // rest: the second pack's state ('waiting', 'loading', 'done' or the message of its failure).
  const page = (window.gloopPage = { log: [], module: null, ready: false, problem: null, marks: {}, rest: 'waiting', worker: null, updateReady: false });

  // The game's last log lines, for the test and a look in the console; a long session logs many.
  const kLogLines = 500;
  function keepLine(text) {
    page.log.push(text);
    if (page.log.length > kLogLines * 2) {
      page.log.splice(0, page.log.length - kLogLines);
    }
  }

  // ---- The page's words, in the parents' language ------------------------------------------------
  // index.html holds the catalogues' "web." words of every language (tools/web/words.mjs). The
  // language is picked as the game picks its own: the kept "Language" preference first, then the
  // browser's languages ("pt-BR" takes a "pt-br" catalogue, else "pt"), then English. It is
  // picked again for every message, so that one shown after the parents chose another language
  // in their corner is in that one.
  const kPrefsKey = 'gloopworks.prefs';
  const words = (() => {
    try {
      return JSON.parse(document.getElementById('words').textContent);
    } catch (e) {
      return { fallback: 'en', languages: {} };
    }
  })();

  function keptLanguage() {
    try {
      const prefs = JSON.parse(window.localStorage.getItem(kPrefsKey));
      return prefs && typeof prefs.Language === 'string' ? prefs.Language : null;
    } catch (e) {
      return null; // nothing kept, storage switched off or not ours
    }
  }

  function chooseLanguage(preferred) {
    for (const tag of preferred) {
      if (typeof tag !== 'string') {
        continue;
      }
      const code = tag.split(/[.@]/)[0].toLowerCase().replace(/_/g, '-');
      const language = code.split('-')[0];
      if (words.languages[code]) {
        return code;
      }
      if (words.languages[language]) {
        return language;
      }
    }
    return words.fallback;
  }

  function pageLanguage() {
    const browser = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
    return chooseLanguage([keptLanguage(), ...browser]);
  }

  // The message `key` ("web." left out) in the page's language, {name} filled from `args`; the
  // English words where the catalogue lacks it.
  function say(key, args = {}) {
    const own = words.languages[page.language];
    const english = words.languages[words.fallback];
    const text = (own && own.words[key]) || (english && english.words[key]) || key;
    return text.replace(/\{([a-z_]+)\}/g, (mark, name) => (name in args ? String(args[name]) : mark));
  }

  // The page's language on the page itself: its lang and direction, and the words of its elements.
  function speak() {
    page.language = pageLanguage();
    const language = words.languages[page.language];
    document.documentElement.lang = page.language;
    document.documentElement.dir = language && language.dir === 'rtl' ? 'rtl' : 'ltr';
    loading.setAttribute('aria-label', say('loading'));
    turn.querySelector('svg').setAttribute('aria-label', say('turn'));
    document.getElementById('problem-retry').textContent = say('retry');
    document.getElementById('update-text').textContent = say('update_ready');
    document.getElementById('update-go').textContent = say('update_go');
  }

  // A message the page shows: `key` and its arguments, said in the page's language.
  class PageError extends Error {
    constructor(key, args) {
      super(key);
      this.key = key;
      this.args = args;
    }
  }

  function showProblem(text, retry) {
    if (text instanceof PageError) {
      speak();
      text = say(text.key, text.args);
    } else if (typeof text !== 'string') {
      text = String((text && text.message) || text);
    }
    page.problem = text;
    console.error(text);
    document.getElementById('problem-text').textContent = text;
    const button = document.getElementById('problem-retry');
    button.hidden = !retry;
    button.onclick = () => location.reload();
    loading.hidden = true;
    problem.hidden = false;
  }
  page.showProblem = showProblem;
  // For the game's own messages to the page (the WebGL context that never came back).
  page.say = (key, args) => {
    speak();
    return say(key, args);
  };
  speak();

  // ---- What the browser must have -------------------------------------------------------------
  function missingFeature() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      return new PageError('no_wasm');
    }
    const probe = document.createElement('canvas');
    if (!probe.getContext('webgl2') && !probe.getContext('webgl')) {
      return new PageError('no_webgl');
    }
    if (typeof DecompressionStream !== 'function') {
      return new PageError('too_old');
    }
    return null;
  }

  // ---- The command line from the address: a fixed few parameters, nothing else -----------------
  function gameArguments(search) {
    const query = new URLSearchParams(search);
    const args = [];
    const seed = query.get('seed');
    if (seed !== null && /^\d{1,9}$/.test(seed)) {
      args.push('--seed', seed);
    }
    const scene = query.get('scene');
    if (scene !== null && /^[A-Za-z0-9_]{1,64}$/.test(scene)) {
      args.push('--scene', scene);
    }
    const autoplay = query.get('autoplay');
    if (autoplay !== null && autoplay !== '0' && autoplay !== 'false') {
      args.push('--autoplay');
    }
    return args;
  }

  // ---- The canvas: the largest 16:10 box inside the window, centred, at the device's pixels ------
  let portrait = false;
  function layout() {
    const width = window.innerWidth;
    const height = window.innerHeight;
    let cssWidth = width;
    let cssHeight = width / kAspect;
    if (cssHeight > height) {
      cssHeight = height;
      cssWidth = height * kAspect;
    }
    cssWidth = Math.floor(cssWidth);
    cssHeight = Math.floor(cssHeight);
    canvas.style.width = `${cssWidth}px`;
    canvas.style.height = `${cssHeight}px`;
    canvas.style.left = `${Math.floor((width - cssWidth) / 2)}px`;
    canvas.style.top = `${Math.floor((height - cssHeight) / 2)}px`;
    // Never fewer backing pixels than CSS pixels: capped only where the device has more.
    const ratio = Math.min(window.devicePixelRatio || 1, Math.max(1, (kNativeWidth * kBackingScale) / cssWidth));
    const backingWidth = Math.max(1, Math.round(cssWidth * ratio));
    const backingHeight = Math.max(1, Math.round(cssHeight * ratio));
    if (canvas.width !== backingWidth || canvas.height !== backingHeight) {
      canvas.width = backingWidth;
      canvas.height = backingHeight;
    }
    portrait = height > width;
    turn.hidden = !portrait;
    if (page.module) {
      page.module.gloopPortrait = portrait;
    }
  }
  window.addEventListener('resize', layout);
  window.addEventListener('orientationchange', layout);
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', layout);
  }

  // No page gestures: the game owns every touch (no scrolling, zooming, text selection or menus).
  for (const type of ['contextmenu', 'gesturestart', 'selectstart', 'dragstart']) {
    document.addEventListener(type, (e) => e.preventDefault());
  }
  document.addEventListener('touchmove', (e) => e.preventDefault(), { passive: false });
  document.addEventListener('dblclick', (e) => e.preventDefault());

  // ---- Sound: the page's AudioContext, started by the first touch as browsers require -----------
  // The master stage every voice goes through, as on the desktop: a fixed headroom, then a
  // compressor set as a limiter (hard knee, its highest ratio, the quickest attack; the browser
  // looks a few ms ahead), then a gain that takes back the compressor's own make-up gain, so the
  // peaks of a pile of sounds stay under -1 dBFS while a sound alone passes at the headroom's
  // level. Music voices go in through `music`, the gain the game ducks under a burst of effects.
  // The browser test renders the same chain offline (gloopPage.masterChain).
  function masterChain(context) {
    const headroom = context.createGain();
    headroom.gain.value = 10 ** (-3 / 20);
    const limiter = context.createDynamicsCompressor();
    limiter.threshold.value = -6;
    limiter.knee.value = 0;
    limiter.ratio.value = 20;
    limiter.attack.value = 0;
    limiter.release.value = 0.08;
    // The compressor raises its output by (1 / its gain at full scale) ^ 0.6 (Web Audio's
    // make-up gain): at threshold -6 dB and ratio 20 that is 0.6 * 5.7 dB.
    const makeUp = context.createGain();
    makeUp.gain.value = 10 ** ((-0.6 * (6 - 6 / 20)) / 20);
    const music = context.createGain();
    music.connect(headroom);
    headroom.connect(limiter);
    limiter.connect(makeUp);
    makeUp.connect(context.destination);
    return { input: headroom, music, limiter };
  }
  page.masterChain = masterChain;

  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  const audio = { context: null, buffers: new Map(), master: null };
  if (AudioContextClass) {
    try {
      audio.context = new AudioContextClass();
      audio.master = masterChain(audio.context);
    } catch (e) {
      console.warn(`No sound: ${e.message}`);
    }
  }
  function unlockAudio() {
    if (audio.context && audio.context.state !== 'running') {
      audio.context.resume().catch(() => {});
    }
    // Lying down on a phone, where the browser allows it (full screen only, on most).
    if (screen.orientation && screen.orientation.lock) {
      screen.orientation.lock('landscape').catch(() => {});
    }
  }
  for (const type of ['touchstart', 'touchend', 'pointerdown', 'keydown']) {
    window.addEventListener(type, unlockAudio, { capture: true, passive: true });
  }

  // ---- The browser's back ------------------------------------------------------------------------
  // On a phone the back gesture would leave the page (and the game) at once. Once the player has
  // touched the page, one history entry of our own stands in front of it: going back lands on it,
  // and the game gets its back key (the pause panel in a scene, the exit question on the menu),
  // as on the desktop. The entry is set again at the next touch (browsers skip entries pushed
  // without one), so a second back in a row still leaves the page, as a grown-up expects.
  let backArmed = false;
  window.addEventListener('pointerdown', () => {
    if (!backArmed) {
      history.pushState({ gloopworksBack: true }, '');
      backArmed = true;
    }
  }, { capture: true, passive: true });
  window.addEventListener('popstate', () => {
    if (!backArmed) {
      return;
    }
    backArmed = false;
    window.dispatchEvent(new KeyboardEvent('keyup', { key: 'Escape' }));
  });

  // ---- The asset pack ----------------------------------------------------------------------------
  function setProgress(fraction) {
    const percent = Math.max(0, Math.min(100, Math.round(fraction * 100)));
    loadingFill.style.width = `${percent}%`;
    loading.setAttribute('aria-valuenow', String(percent));
  }

  // Downloads a pack, moving the bar (when `progress`) by its compressed bytes against
  // Content-Length.
  async function download(url, progress) {
    let response;
    try {
      // As the preload in index.html asked for it, so that its download is the one used (the
      // server's "Cache-Control: no-cache" keeps a stale copy out).
      response = await fetch(url);
    } catch (e) {
      throw new PageError('download_failed', { why: e.message });
    }
    if (!response.ok) {
      throw new PageError('download_http', { status: response.status });
    }
    const total = Number(response.headers.get('Content-Length')) || 0;
    const chunks = [];
    let received = 0;
    try {
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) {
          break;
        }
        chunks.push(value);
        received += value.length;
        if (total > 0 && progress) {
          setProgress(received / total);
        }
      }
    } catch (e) {
      throw new PageError('download_broke', { why: e.message });
    }
    if (total > 0 && received !== total) {
      throw new PageError('download_broke', { why: `${received} / ${total} bytes` });
    }
    if (progress) {
      setProgress(1);
      page.marks.downloaded = performance.now();
    }
    return new Blob(chunks);
  }

  async function inflate(blob) {
    try {
      const stream = blob.stream().pipeThrough(new DecompressionStream('gzip'));
      return new Uint8Array(await new Response(stream).arrayBuffer());
    } catch (e) {
      throw new PageError('damaged', { why: e.message });
    }
  }

  // The pack's files as [path, bytes] in their order; a pack that is cut short or names a path
  // that could leave the assets folder is refused whole.
  function unpack(bytes) {
    const damaged = (why) => new PageError('damaged', { why });
    const magic = new TextEncoder().encode(kPackMagic);
    if (bytes.length < magic.length || magic.some((b, i) => bytes[i] !== b)) {
      throw damaged('not a Gloopworks pack');
    }
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const decoder = new TextDecoder('utf-8', { fatal: true });
    const files = [];
    let at = magic.length;
    const take = (what) => {
      if (at + 4 > bytes.length) {
        throw damaged(`cut short in ${what}`);
      }
      const length = view.getUint32(at, true);
      at += 4;
      if (length > bytes.length - at) {
        throw damaged(`cut short in ${what}`);
      }
      const slice = bytes.subarray(at, at + length);
      at += length;
      return slice;
    };
    while (at < bytes.length) {
      let path;
      try {
        path = decoder.decode(take('a file name'));
      } catch (e) {
        throw e instanceof PageError ? e : damaged('a file name is not UTF-8');
      }
      const parts = path.split('/');
      if (!path || path.startsWith('/') || parts.some((p) => p === '' || p === '.' || p === '..')) {
        throw damaged(`bad file name "${path}"`);
      }
      files.push([path, take(path)]);
    }
    return files;
  }

  async function decodePicture(name, bytes) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'image/svg+xml' }));
    const image = new Image();
    image.src = url;
    try {
      await image.decode();
    } catch (e) {
      // A picture that cannot be decoded is left out: the backend logs it once and draws nothing,
      // as the desktop build does with a damaged file.
      console.error(`Picture ${name} could not be decoded`);
      return null;
    } finally {
      URL.revokeObjectURL(url);
    }
    return image;
  }

  // The fonts in the page, as "FAMILY WEIGHT" ("NotoSansArabic 700"), and a count that goes up
  // with each: the backend draws a text whose font has not arrived in a fallback, and draws it
  // again in its own font once the count says one came (Module.gloopFonts).
  const fonts = { loaded: new Set(), generation: 0 };
  async function loadFont(bytes, family, weight) {
    const face = new FontFace(family, bytes, { weight });
    await face.load();
    document.fonts.add(face);
    fonts.loaded.add(`${family} ${weight}`);
    fonts.generation++;
  }

  // A script font's two weights, files of their own (tools/web/pack.mjs: font-FAMILY-WEIGHT.woff2).
  function fetchFont(family) {
    return Promise.all(['Regular', 'Bold'].map(async (weight) => {
      let response;
      try {
        response = await fetch(`font-${family}-${weight}.woff2`);
      } catch (e) {
        throw new PageError('download_failed', { why: e.message });
      }
      if (!response.ok) {
        throw new PageError('download_http', { status: response.status });
      }
      let bytes;
      try {
        bytes = await response.arrayBuffer();
      } catch (e) {
        throw new PageError('download_broke', { why: e.message });
      }
      try {
        await loadFont(bytes, family, weight === 'Bold' ? '700' : '400');
      } catch (e) {
        throw new PageError('damaged', { why: `font ${family}: ${e.message}` });
      }
    }));
  }

  // The script font of each language but Comfortaa's and `except`, one family after the other.
  async function fetchOtherFonts(except) {
    const families = [...new Set(Object.values(words.languages).map((l) => l.font))]
      .filter((f) => f !== 'Comfortaa' && f !== except)
      .sort();
    for (const family of families) {
      try {
        await fetchFont(family);
      } catch (e) {
        // Its texts stay in the fallback font: the parents' corner still reads in the others.
        console.warn(`The font ${family} could not be had: ${say(e.key || 'damaged', e.args || { why: e.message })}`);
      }
    }
    page.marks.fonts = performance.now();
  }

  function decodeSound(name, bytes) {
    if (!audio.context) {
      return;
    }
    // decodeAudioData takes (and detaches) its buffer: give it a copy.
    const copy = bytes.slice().buffer;
    audio.context.decodeAudioData(copy).then(
      (buffer) => audio.buffers.set(name, buffer),
      () => console.error(`Sound ${name} could not be decoded`),
    );
  }

  // Every picture the game's catalog names (asset-list.txt: "picture NAME W H").
  function pictureNames(files) {
    const list = files.find(([path]) => path === 'asset-list.txt');
    if (!list) {
      return [];
    }
    return new TextDecoder()
      .decode(list[1])
      .split('\n')
      .map((line) => line.trim().split(/\s+/))
      .filter((words) => words[0] === 'picture' && words.length === 4)
      .map((words) => words[1]);
  }

  // The pictures and sounds of a pack: `waits` gets what must be ready before the game starts
  // (the first pack's pictures and fonts); pictures of `later` (names) are decoded one at a time
  // afterwards, so that the game's first frames are not held up by them. `pending` names the
  // pictures not decoded yet: the backend draws each from the first frame after it is done.
  function decodePack(files, pictures, pending, waits, later) {
    for (const [path, bytes] of files) {
      let match;
      if ((match = /^art\/(.+)\.svg$/.exec(path))) {
        const name = match[1];
        const decode = () =>
          decodePicture(name, bytes).then((image) => {
            if (image) {
              pictures.set(name, image);
            }
            pending.delete(name);
          });
        if (later) {
          later.push(decode);
        } else {
          waits.push(decode());
        }
      } else if ((match = /^fonts\/([A-Za-z]+)-(Bold|Regular)\.(ttf|otf|woff2)$/.exec(path))) {
        // fonts/FAMILY-WEIGHT: Comfortaa (WOFF2) and the fonts of the catalogues' scripts.
        waits.push(loadFont(bytes, match[1], match[2] === 'Bold' ? '700' : '400'));
      } else if ((match = /^sounds\/(.+)\.ogg$/.exec(path))) {
        decodeSound(match[1], bytes);
      }
    }
  }

  // The fonts and the pictures of the first screens (consent, menu, loading, the parents' check,
  // the ads) decoded before the game starts; every other picture the catalog names is pending
  // until the second pack brings it.
  async function decodeFirst(module, files) {
    const pictures = new Map();
    const pending = new Set(pictureNames(files));
    for (const [path] of files) {
      const match = /^art\/(.+)\.svg$/.exec(path);
      if (match) {
        pending.delete(match[1]);
      }
    }
    const waits = [];
    decodePack(files, pictures, pending, waits, null);
    await Promise.all(waits);
    module.gloopPictures = pictures;
    module.gloopPicturesPending = pending;
    page.marks.decoded = performance.now();
  }

  // The second pack, once the game runs: its files into the game's file system, its pictures
  // decoded one at a time, its sounds as they come.
  function takeRest(module, files) {
    writeFiles(module.FS, files);
    const later = [];
    decodePack(files, module.gloopPictures, module.gloopPicturesPending, [], later);
    const next = () => {
      const decode = later.shift();
      if (decode) {
        decode().then(next);
      } else {
        page.rest = 'done';
        page.marks.rest = performance.now();
      }
    };
    next();
  }

  function writeFiles(fs, files) {
    for (const [path, bytes] of files) {
      const full = `/assets/${path}`;
      fs.mkdirTree(full.slice(0, full.lastIndexOf('/')));
      fs.writeFile(full, bytes);
    }
  }

  // The game's code compiles while the pack downloads.
  async function compileWasm(url) {
    const failed = (why) => new PageError('code_failed', { why });
    const response = await fetch(url).catch((e) => {
      throw failed(e.message);
    });
    if (!response.ok) {
      throw failed(`HTTP ${response.status}`);
    }
    if (WebAssembly.compileStreaming && response.headers.get('Content-Type') === 'application/wasm') {
      return WebAssembly.compileStreaming(response);
    }
    return WebAssembly.compile(await response.arrayBuffer());
  }

  function loadScript(url) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = url;
      script.async = true;
      script.onload = resolve;
      script.onerror = () => reject(new PageError('code_failed', { why: url }));
      document.head.appendChild(script);
    });
  }

  async function start() {
    layout();
    const missing = missingFeature();
    if (missing) {
      showProblem(missing, false);
      return;
    }
    // The pack downloads and the game's code compiles at the same time; the game is instantiated
    // (its runtime's own wait) only once the files and pictures are ready, so that its preRun can
    // write the files and its main finds everything in place.
    const compiled = compileWasm(kWasmUrl);
    const files = download(kFirstPackUrl, true).then(inflate).then(unpack);
    // The script font of the language the game starts in, if it has one (the others come after
    // the second pack): the consent screen speaks it from its first frame. One that cannot be
    // had does not hold the game up: its texts are drawn in a fallback, it is asked for again
    // with the others, and they are drawn again when it comes.
    const startLanguage = words.languages[page.language];
    const startFamily = startLanguage && startLanguage.font !== 'Comfortaa' ? startLanguage.font : null;
    const startFonts = !startFamily ? Promise.resolve(null) : fetchFont(startFamily).then(() => startFamily, (e) => {
      console.warn(`The font ${startFamily} could not be had: ${say(e.key || 'damaged', e.args || { why: e.message })}`);
      return null;
    });
    compiled.catch(() => {}); // both are reported where they are awaited
    files.catch(() => {});
    // The second pack only once the first and the code are in, so that it takes none of their
    // bandwidth on a slow network.
    const rest = Promise.all([compiled, files, startFonts]).then(() => {
      page.rest = 'loading';
      return download(kRestPackUrl, false).then(inflate).then(unpack);
    });
    rest.catch(() => {});
    await loadScript(kScriptUrl);
    page.marks.script = performance.now();
    if (typeof window.createGloopworks !== 'function') {
      throw new PageError('not_started');
    }
    let unpacked = null;
    const module = {
      canvas,
      arguments: gameArguments(location.search),
      gloopAudio: audio,
      gloopFonts: fonts,
      gloopPortrait: portrait,
      print: (text) => {
        keepLine(text);
        console.log(text);
      },
      printErr: (text) => {
        keepLine(text);
        console.error(text);
      },
      onAbort: (what) => showProblem(new PageError('stopped', { why: what }), true),
      instantiateWasm: (imports, receiveInstance) => {
        Promise.all([compiled, startFonts, files.then(async (list) => {
          await decodeFirst(module, list);
          unpacked = list;
        })])
          .then(async ([wasm]) => receiveInstance(await WebAssembly.instantiate(wasm, imports), wasm))
          .catch((e) => showProblem(e, true));
        return {}; // the exports arrive through receiveInstance
      },
      preRun: [
        (m) => {
          page.marks.preRun = performance.now();
          writeFiles(m.FS, unpacked);
          unpacked = null;
          loading.hidden = true;
        },
      ],
    };
    page.module = module;
    await window.createGloopworks(module);
    page.ready = true;
    try {
      takeRest(module, await rest);
    } catch (e) {
      showProblem(e, true);
      page.rest = page.problem;
      return;
    }
    const icon = document.createElement('link');
    icon.rel = 'icon';
    icon.type = 'image/png';
    icon.sizes = '192x192';
    icon.href = 'icon-192.png';
    document.head.appendChild(icon);
    await fetchOtherFonts(await startFonts);
    // Only now: the worker's first install fetches the whole site, which must not slow the
    // first download on a slow network.
    watchForUpdates();
  }

  // ---- Installed and offline: the service worker, and its note when an update is ready ---------
  // A new build's worker waits until a grown-up taps the note: the game is never swapped under a
  // playing child. Tapped, the worker takes over and the page starts again on the new build.
  function watchForUpdates() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) {
      return;
    }
    const note = document.getElementById('update');
    let taking = false;
    const offer = (worker) => {
      speak(); // in the language chosen by now
      page.updateReady = true;
      note.hidden = false;
      document.getElementById('update-go').onclick = () => {
        taking = true;
        worker.postMessage('take-over');
      };
    };
    navigator.serviceWorker.addEventListener('controllerchange', () => {
      if (taking) {
        location.reload();
      }
    });
    navigator.serviceWorker
      .register('sw.js')
      .then((registration) => {
        page.worker = registration;
        if (registration.waiting && navigator.serviceWorker.controller) {
          offer(registration.waiting);
        }
        registration.addEventListener('updatefound', () => {
          const worker = registration.installing;
          worker.addEventListener('statechange', () => {
            // With no controller this is the first install: nothing older to replace.
            if (worker.state === 'installed' && navigator.serviceWorker.controller) {
              offer(worker);
            }
          });
        });
      })
      .catch((e) => console.warn(`The game cannot be kept for offline play: ${e.message}`));
  }

  start().catch((e) => showProblem(e, true));
})();
