// The page's half of the browser machine: the canvas that shows the frame,
// scaled by the largest whole number that fits the page, with sharp pixels;
// the keys, the mouse and focus, passed to the game as they happen; and the
// state folder, kept in the browser's storage (IndexedDB).
mergeInto(LibraryManager.library, {
  $Page: {
    canvas: null,
    context: null,
    image: null,
    width: 0,
    height: 0,
    // Keys held now, by code, so that leaving the page lets them all go.
    held: {},

    fit: function () {
      var c = Page.canvas;
      var w = c.parentElement.clientWidth, h = c.parentElement.clientHeight;
      var scale = Math.max(1, Math.floor(Math.min(w / Page.width, h / Page.height)));
      c.style.width = Page.width * scale + 'px';
      c.style.height = Page.height * scale + 'px';
    },

    mods: function (e) {
      return (e.altKey ? 1 : 0) | (e.shiftKey ? 2 : 0) | (e.ctrlKey ? 4 : 0);
    },

    key: function (e, down) {
      // The browser's own shortcuts stay the browser's.
      if (e.ctrlKey || e.metaKey || e.code === 'F5' || e.code === 'F11' || e.code === 'F12')
        return;
      if (down && e.repeat) {
        e.preventDefault();
        return;
      }
      if (down)
        Page.held[e.code] = e.key;
      else
        delete Page.held[e.code];
      if (ccall('WebKey', 'number', ['string', 'string', 'number', 'number'],
                [e.code, e.key, down ? 1 : 0, Page.mods(e)]))
        e.preventDefault();
    },

    releaseAll: function () {
      for (var code in Page.held)
        ccall('WebKey', 'number', ['string', 'string', 'number', 'number'],
              [code, Page.held[code], 0, 0]);
      Page.held = {};
    },

    // The pointer in the game's pixels, held inside the screen.
    mouse: function (e, type, button) {
      var r = Page.canvas.getBoundingClientRect();
      var x = Math.floor((e.clientX - r.left) * Page.width / r.width);
      var y = Math.floor((e.clientY - r.top) * Page.height / r.height);
      x = Math.min(Page.width - 1, Math.max(0, x));
      y = Math.min(Page.height - 1, Math.max(0, y));
      _WebMouse(type, x, y, button);
    },
  },

  PageInit__deps: ['$Page'],
  PageInit: function (width, height) {
    var c = document.getElementById('screen');
    Page.canvas = c;
    Page.width = c.width = width;
    Page.height = c.height = height;
    Page.context = c.getContext('2d');
    Page.image = Page.context.createImageData(width, height);
    Page.fit();
    window.addEventListener('resize', Page.fit);
    document.addEventListener('fullscreenchange', Page.fit);
    window.addEventListener('keydown', function (e) { Page.key(e, true); });
    window.addEventListener('keyup', function (e) { Page.key(e, false); });
    window.addEventListener('blur', Page.releaseAll);
    c.addEventListener('mousemove', function (e) { Page.mouse(e, 0, 0); });
    // DOM buttons 0, 1, 2 are SDL's 1 (left), 2 (middle), 3 (right). A
    // button let go outside the canvas is let go all the same, as a desktop
    // window sees it.
    c.addEventListener('mousedown', function (e) { Page.mouse(e, 1, e.button + 1); });
    window.addEventListener('mouseup', function (e) { Page.mouse(e, 2, e.button + 1); });
    c.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    // SDL 1.2 gives each notch of the wheel as a press and release of
    // button 4 (up) or 5 (down).
    c.addEventListener('wheel', function (e) {
      if (e.deltaY === 0)
        return;
      var b = e.deltaY < 0 ? 4 : 5;
      Page.mouse(e, 1, b);
      Page.mouse(e, 2, b);
      e.preventDefault();
    }, { passive: false });
  },

  PagePresent__deps: ['$Page'],
  PagePresent: function (rgba) {
    Page.image.data.set(HEAPU8.subarray(rgba, rgba + Page.image.data.length));
    Page.context.putImageData(Page.image, 0, 0);
  },

  PageToggleFullscreen__deps: ['$Page'],
  PageToggleFullscreen: function () {
    if (document.fullscreenElement)
      document.exitFullscreen();
    else
      Page.canvas.parentElement.requestFullscreen().catch(function () {});
  },

  PageEnded: function () {
    document.body.classList.add('ended');
  },

  // The state folder's copy in IndexedDB is read in once, as the page
  // starts; each write is then copied out. One copy runs at a time: a write
  // during one is copied by the next, which takes whatever the folder holds
  // then. Storage that refuses (blocked by the player, or full) leaves the
  // progress in the page's memory for this visit, and says so once.
  $State: {
    ready: false,
    kept: true,
    busy: false,
    again: false,

    refused: function (e) {
      if (State.kept)
        out('Progress is kept only while the page stays open: the browser\'s storage refused it (' +
            (e && e.message || e) + ')');
      State.kept = false;
    },

    copyOut: function () {
      if (!State.kept)
        return;
      if (State.busy) {
        State.again = true;
        return;
      }
      State.busy = true;
      FS.syncfs(false, function (e) {
        State.busy = false;
        if (e)
          State.refused(e);
        else if (State.again) {
          State.again = false;
          State.copyOut();
        }
      });
    },
  },

  PageStateOpen__deps: ['$State', '$FS', '$IDBFS'],
  PageStateOpen: function (path) {
    path = UTF8ToString(path);
    try {
      FS.mkdir(path);
      FS.mount(IDBFS, {}, path);
    } catch (e) {
      State.refused(e);
      State.ready = true;
      return;
    }
    FS.syncfs(true, function (e) {
      if (e)
        State.refused(e);
      State.ready = true;
    });
  },

  PageStateReady__deps: ['$State'],
  PageStateReady: function () {
    return State.ready;
  },

  PageStateWritten__deps: ['$State'],
  PageStateWritten: function () {
    State.copyOut();
  },
});
