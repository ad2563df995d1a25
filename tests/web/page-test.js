// The browser build played in headless Chromium as a player plays it: the
// menu drawn where it belongs, the canvas at a whole-number scale that fits
// the page, sound only after the first click, a pack chosen with a key
// press, a level with its HUD, restart, fullscreen, the level won, the
// other pack, and QUIT ending the game; then a second visit in the same
// browser profile, whose menu shows the win and whose pack goes on at the
// next level; the page logging no error all along. (keys-test.cpp holds
// the whole key table.)
// Usage: node page-test.js URL WORK_DIR SPLASH_RGB FONT_RGB
// (puppeteer-core on NODE_PATH; the screenshots and the browser's profile go
// into WORK_DIR; SPLASH_RGB and FONT_RGB are the splash picture and the font
// sheet as raw 24-bit RGB, decoded outside the game)
const fs = require('fs');
const puppeteer = require('puppeteer-core');

const [url, work, splashFile, fontFile] = process.argv.slice(2);
const profile = work + '/profile';
const errors = [];
let log = [];
let browser;
// When the page was last asked for.
let asked;

function fail(what) {
  console.log('web-test: FAIL: ' + what);
  console.log('--- page log:\n' + log.join('\n'));
  if (errors.length)
    console.log('--- errors:\n' + errors.join('\n'));
  process.exitCode = 1;
  throw new Error(what);
}

const sleep = ms => new Promise(r => setTimeout(r, ms));

// Waits for a line of the game's log, counted from the start of the page.
async function waitForLine(line, count, seconds) {
  for (let i = 0; i < seconds * 10; i++) {
    if (log.filter(l => l === line).length >= count)
      return;
    if (errors.length)
      fail('an error before "' + line + '"');
    await sleep(100);
  }
  fail('no "' + line + '" in the log');
}

// Looks into the page without acting as the player: puppeteer's own
// evaluate counts as a user gesture, which would let sound start.
let cdp;
async function look(expression) {
  const r = await cdp.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
  if (r.exceptionDetails)
    fail('looking into the page: ' + r.exceptionDetails.text);
  return r.result.value;
}

// A rectangle of the game's 320 x 240 screen as RGBA bytes, read from the
// canvas itself through a copy that is made for reading.
const screenBytes = (x, y, w, h) => `(() => {
  const copy = document.createElement('canvas');
  copy.width = 320;
  copy.height = 240;
  const c = copy.getContext('2d', { willReadFrequently: true });
  c.drawImage(document.getElementById('screen'), 0, 0);
  return c.getImageData(${x}, ${y}, ${w}, ${h}).data;
})()`;

// Share of bright pixels (text) in a rectangle of the screen.
async function bright(x, y, w, h) {
  return look(`(() => {
    const d = ${screenBytes(x, y, w, h)};
    let n = 0;
    for (let i = 0; i < d.length; i += 4)
      if (0.2126 * d[i] + 0.7152 * d[i + 1] + 0.0722 * d[i + 2] > 0.7 * 255)
        n++;
    return n / (${w} * ${h});
  })()`);
}

async function drawn(what, x, y, w, h) {
  const v = await bright(x, y, w, h);
  if (!(v > 0.08))
    fail('no ' + what + ' (bright share ' + v.toFixed(3) + ')');
}

async function blank(what, x, y, w, h) {
  const v = await bright(x, y, w, h);
  if (!(v < 0.02))
    fail(what + ' is not empty (bright share ' + v.toFixed(3) + ')');
}

// A 5-6-5 field as the screen widens it back to 8 bits.
const expand = (v, bits) => { const f = v >> (8 - bits); return (f << (8 - bits)) | (f >> (2 * bits - 8)); };

// The font sheet's glyphs in both styles: the pixels each one paints (the
// rest is the colour key) as the canvas shows them.
const glyphs = [];
{
  const sheet = fs.readFileSync(fontFile), width = 128;
  for (let style = 0; style < 2; style++)
    for (let c = 0x21; c <= 0x5F; c++) {
      const cx = (c % 16) * 8, cy = (style * 4 + (c >> 4)) * 8 - 16, painted = [];
      for (let y = 0; y < 8; y++)
        for (let x = 0; x < 8; x++) {
          const i = 3 * ((cy + y) * width + cx + x);
          if (sheet[i] !== 255 || sheet[i + 1] !== 0 || sheet[i + 2] !== 255)
            painted.push([x, y, expand(sheet[i], 5), expand(sheet[i + 1], 6), expand(sheet[i + 2], 5)]);
        }
      glyphs.push({ ch: String.fromCharCode(c), painted });
    }
}

// The text of the screen's row of glyphs at y, read back from the canvas: in
// each 8-pixel cell, the glyph all of whose pixels are there (the fullest one
// when several are), a space where none is. Centred text starts on a
// multiple of 8 or halfway between; the reading that finds more is the row.
async function readRow(y) {
  const d = await look(`Array.from(${screenBytes(0, y, 320, 8)})`);
  let best = { text: '', found: -1 };
  for (const shift of [0, 4]) {
    let text = '', found = 0;
    for (let x0 = shift; x0 + 8 <= 320; x0 += 8) {
      let ch = ' ', most = 0;
      for (const g of glyphs) {
        if (g.painted.length <= most)
          continue;
        if (g.painted.every(([x, gy, r, gg, b]) => {
          const i = 4 * (gy * 320 + x0 + x);
          return d[i] === r && d[i + 1] === gg && d[i + 2] === b;
        })) {
          ch = g.ch;
          most = g.painted.length;
        }
      }
      text += ch;
      found += most;
    }
    if (found > best.found)
      best = { text: text.trim(), found };
  }
  return best.text;
}

async function rowReads(what, y, expected, seconds) {
  let text;
  for (let i = 0; i <= seconds * 10; i++) {
    text = await readRow(y);
    if (text === expected)
      return;
    await sleep(100);
  }
  fail(what + ' reads "' + text + '", not "' + expected + '"');
}

// The menu's first row, the cursor's, with the levels won and where
// choosing the pack starts.
const MENU_TOP = 24;
// The level's name while its dots come out, and the victory's first line.
const MESSAGE_ROW = 100;

// Chromium on the test's own profile, kept between its visits as a
// player's browser keeps it; each visit starts a new log.
async function visit(before, ...beforeArgs) {
  // Not muted: Chromium lets a muted page play sound from the start.
  const args = [];
  // Chromium's sandbox refuses to run as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, userDataDir: profile });
  const page = await browser.newPage();
  cdp = await page.createCDPSession();
  await page.setViewport({ width: 1280, height: 800 });
  log = [];
  page.on('console', m => {
    if (m.type() === 'error')
      errors.push('console: ' + m.text());
    else
      log.push(m.text());
  });
  page.on('pageerror', e => errors.push('page: ' + e.message));
  page.on('requestfailed', r => errors.push('request failed: ' + r.url()));
  page.on('response', r => { if (r.status() >= 400) errors.push(r.status() + ': ' + r.url()); });
  if (before)
    await page.evaluateOnNewDocument(before, ...beforeArgs);
  asked = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// What the browser's storage holds of the progress file, or null.
const storedProgress = `new Promise(done => {
  const open = indexedDB.open('/state');
  open.onerror = () => done(null);
  open.onsuccess = () => {
    const db = open.result;
    if (!db.objectStoreNames.contains('FILE_DATA')) {
      db.close();
      return done(null);
    }
    const get = db.transaction('FILE_DATA').objectStore('FILE_DATA').get('/state/progress.txt');
    get.onerror = () => done(null);
    get.onsuccess = () => done(get.result ? new TextDecoder().decode(get.result.contents) : null);
    db.close();
  };
})`;

// The browser's storage answering late, as a busy or slow one does: the
// first opening of the database succeeds only after ms.
function holdStorage(ms) {
  const open = IDBFactory.prototype.open;
  IDBFactory.prototype.open = function (...args) {
    const request = open.apply(this, args);
    let handler = null;
    Object.defineProperty(request, 'onsuccess', { get: () => handler, set: f => { handler = f; } });
    request.addEventListener('success', e => setTimeout(() => handler && handler.call(request, e), ms));
    IDBFactory.prototype.open = open;
    return request;
  };
}

async function main() {
  let page = await visit();
  await page.goto(url, { waitUntil: 'load' });
  // The first frame is the splash picture.
  for (let shown = false; !shown; await sleep(20)) {
    shown = await look(`${screenBytes(0, 0, 320, 240)}.some((v, i) => i % 4 !== 3 && v !== 0)`);
    if (Date.now() - asked > 20000)
      fail('nothing drawn on the canvas');
  }
  const firstFrame = Date.now() - asked;

  // The splash picture stands first, exactly as decoded elsewhere once it
  // went through the screen's RGB565: the PNG decoder, the conversion and
  // the flip to the canvas lose nothing more.
  const frame = await look(`Array.from(${screenBytes(0, 0, 320, 240)})`);
  const splash = fs.readFileSync(splashFile);
  let wrong = 0;
  for (let i = 0; i < 320 * 240; i++)
    if (frame[4 * i] !== expand(splash[3 * i], 5) || frame[4 * i + 1] !== expand(splash[3 * i + 1], 6) ||
        frame[4 * i + 2] !== expand(splash[3 * i + 2], 5))
      wrong++;
  if (wrong)
    fail(wrong + ' pixels of the splash differ from the picture');

  await waitForLine('Running menu loop...', 1, 20);
  await sleep(1500);
  const fit = await look(`(() => {
    const c = document.getElementById('screen');
    return { w: c.clientWidth, h: c.clientHeight, render: getComputedStyle(c).imageRendering };
  })()`);
  if (fit.w !== 960 || fit.h !== 720)
    fail('a 1280x800 page should show the canvas at 960x720 (scale 3), got ' + fit.w + 'x' + fit.h);
  if (fit.render !== 'pixelated')
    fail('the canvas is drawn with ' + fit.render + ' scaling, not sharp pixels');
  await drawn('title on the menu\'s top row', 100, 0, 120, 8);
  await drawn('QUIT on the menu\'s last row', 144, 204, 32, 8);
  await blank('the empty row above QUIT', 100, 192, 120, 8);
  await rowReads('the first pack\'s row, nothing won yet,', MENU_TOP, 'LESSONS   0/20', 0);
  if (await look(`SDL.audioContext.state === 'running'`))
    fail('sound started before the player pressed anything');
  // Every buffer the mixer hands to Web Audio, by its loudest sample.
  await look(`(() => {
    window.heard = [];
    const push = SDL.audio.pushAudio;
    SDL.audio.pushAudio = (ptr, size) => {
      let loudest = 0;
      for (const s of new Int16Array(HEAPU8.buffer, ptr, size / 2))
        loudest = Math.max(loudest, Math.abs(s));
      heard.push(loudest);
      return push(ptr, size);
    };
  })()`);
  await page.screenshot({ path: work + '/web-menu.png' });

  // A first click, here beside the canvas, starts the sound.
  await page.mouse.click(40, 400);
  await sleep(500);
  const sound = await look(`({
    state: SDL.audioContext.state,
    ahead: SDL.audio ? SDL.audio.nextPlayTime - SDL.audioContext.currentTime : 0,
  })`);
  if (sound.state !== 'running' || !(sound.ahead > 0))
    fail('no sound after the first click (audio ' + sound.state + ', ' + sound.ahead + ' s queued)');

  await page.keyboard.press('Enter');
  await waitForLine('Running main loop...', 1, 10);
  await sleep(1000);
  await drawn('HUD on the level\'s top row', 120, 0, 80, 8);
  // The level's first crashes are heard.
  for (let t = 0; !(await look('heard.some(v => v > 0)')); t++) {
    if (t > 100)
      fail('no sound from the level\'s crashes');
    await sleep(100);
  }
  await page.screenshot({ path: work + '/web-level.png' });
  // Figures, not checks: how busy the page's main thread is while a level
  // runs (the game, the canvas and the sound), and its frames a second.
  const m0 = await page.metrics(), t0 = Date.now(), l0 = log.length;
  await sleep(3000);
  const m1 = await page.metrics(), secs = (Date.now() - t0) / 1000;
  const fps = log.slice(l0).filter(l => l.startsWith('FPS: ')).map(l => l.slice(5)).join(', ');
  const busy = (m1.TaskDuration - m0.TaskDuration) / secs * 100;
  const script = (m1.ScriptDuration - m0.ScriptDuration) / secs * 100;
  // Backspace restarts the level and stays with the game.
  await page.keyboard.press('Backspace');
  await waitForLine('Running main loop...', 2, 10);
  if (await look('location.pathname') !== '/')
    fail('Backspace left the page');

  // Alt+Return fills the screen with the game, and again gives it back; the
  // canvas keeps the largest whole-number scale that fits.
  const altReturn = async () => {
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await sleep(500);
    return look(`(() => {
      const f = document.fullscreenElement, c = document.getElementById('screen');
      const s = Math.max(1, Math.floor(Math.min(c.parentElement.clientWidth / 320,
                                                c.parentElement.clientHeight / 240)));
      return { full: !!f && f.contains(c), fits: c.clientWidth === 320 * s && c.clientHeight === 240 * s };
    })()`);
  };
  let view = await altReturn();
  if (!view.full || !view.fits)
    fail('Alt+Return: fullscreen ' + view.full + ', canvas fitting ' + view.fits);
  view = await altReturn();
  if (view.full || !view.fits)
    fail('Alt+Return again: fullscreen ' + view.full + ', canvas fitting ' + view.fits);

  // The first level wins by itself; leaving it with Escape once the victory
  // shows keeps the win, and the menu shows it with the next level to play.
  await rowReads('the level\'s victory', MESSAGE_ROW, 'GREAT JOB', 30);
  await page.keyboard.press('Escape');
  await waitForLine('Running menu loop...', 2, 10);
  await rowReads('the first pack\'s row after the win', MENU_TOP, 'LESSONS   1/20   < LEVEL 2', 2);

  // S moves down to the second pack, by a letter as the desktop takes it,
  // and Space chooses it; the menu comes back on the first pack, and up
  // from there wraps to QUIT.
  await page.keyboard.press('KeyS');
  await page.keyboard.press('Space');
  await waitForLine('Running main loop...', 3, 10);
  await page.keyboard.press('Escape');
  await waitForLine('Running menu loop...', 3, 10);
  // Once the level's last sounds have played, the menu is silent: the
  // mixer starts each buffer from silence.
  await sleep(1000);
  await look('heard = []');
  await sleep(1000);
  const echo = await look('[heard.length, Math.max(0, ...heard)]');
  if (echo[0] === 0 || echo[1] !== 0)
    fail('the silent menu played ' + echo[0] + ' buffers as loud as ' + echo[1]);
  await page.keyboard.press('ArrowUp');
  await sleep(200);
  await page.keyboard.press('Enter');
  await page.waitForSelector('body.ended', { timeout: 10000 }).catch(() => fail('QUIT did not end the game'));
  await sleep(500);
  if (errors.length)
    fail('the page logged errors');
  const stored = await look(storedProgress);
  if (!/^pack lessons\.zip\nwon 1 [0-9a-f]{8}$/m.test(stored || ''))
    fail('the browser\'s storage holds no win of the first level: ' + JSON.stringify(stored));
  await browser.close();

  // The next visit, its storage slow to answer: the game waits for it
  // before it reads the progress, and the pack goes on at level 2.
  page = await visit(holdStorage, 2000);
  await waitForLine('Running menu loop...', 1, 20);
  await rowReads('the first pack\'s row on the next visit', MENU_TOP, 'LESSONS   1/20   < LEVEL 2', 2);
  await page.keyboard.press('Enter');
  await waitForLine('Running main loop...', 1, 10);
  await rowReads('the level chosen on the next visit', MESSAGE_ROW, 'A GENTLE PULL', 2);
  if (errors.length)
    fail('the page logged errors on the next visit');
  console.log('web-test: first frame ' + firstFrame + ' ms after the page was asked for; a level at ' +
              fps + ' frames a second, the main thread busy ' +
              busy.toFixed(1) + '% of a core (script ' + script.toFixed(1) + '%)');
  console.log('web-test: menu, levels, sound, restart, fullscreen, QUIT and the progress kept ' +
              'for the next visit all fine in headless Chromium');
}

main().catch(e => {
  if (!process.exitCode) {
    console.log('web-test: FAIL: ' + e.message);
    process.exitCode = 1;
  }
}).finally(() => browser && browser.close());
