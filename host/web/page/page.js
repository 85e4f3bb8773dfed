// The page's half of the browser front end: it builds and changes the elements
// the wasm side asks for, and turns the player's input into its calls. It decides
// nothing about the game: which control a pointer reaches, the focus order, what
// a key does, when a timer ticks and whether any input counts at all (while a box
// is open, after the end, for a window that has gone) are all the wasm side's.
//
// Every message from the module comes through receive(), one JSON object whose
// "op" names the function below that handles it; kinds and window states come by
// name. The numbers the page sends back for pointer events, keys and window
// states it learns from the module's first message, "protocol".
'use strict';

const botoronPage = (() => {
  const root = document.documentElement;
  const desk = document.getElementById('desk');
  const hint = document.getElementById('sound-hint');
  const SVG = 'http://www.w3.org/2000/svg';
  let protocol = null; // {kinds, states, keys, pointer}: name -> number, from the module

  const scenes = new Map(); // serial -> {serial, name, el, bar, client, controls, pos, size, chrome, state}
  const formScenes = new WeakMap(); // a window's element -> its scene
  const faces = new Map(); // face the scenes name -> its stand-in families, best first
  const fontFiles = new Map(); // stand-in family -> {buffer, ascent, descent}
  let pictures = {}; // picture file -> URL of its PNG
  let started = false;
  let inside = false; // a call into the module is running: it cannot be called again
  let boxOpen = false; // the module is suspended while a box waits for OK
  let over = false;
  let timer = 0;
  let zTop = 1;
  let audio = null;
  let titleMarked = false;
  let typedLater = null; // {serial, index}: an edit that came while the module was busy
  let touchPress = false; // inside a finger's press: the focus moves when it lifts
  let focusLater = null; // {serial, index}: the focus a finger's press gave, until it lifts

  // ---- Calls into the module ----------------------------------------------

  // The module can be called only while it runs (from its start to its end or
  // abort), never from inside a call of its own, and not while it waits inside a
  // box's call; the rest is its own to decide.
  function call(name, ...args) {
    if (!started || over || inside || boxOpen) {
      return;
    }
    inside = true;
    try {
      Module['_web_' + name](...args);
    } finally {
      inside = false;
    }
    if (typedLater && name !== 'typed') {
      sendTypedLater();
    }
  }

  function callWithText(name, serial, index, text) {
    if (!started || over || inside || boxOpen) {
      return;
    }
    const size = Module.lengthBytesUTF8(text) + 1;
    const ptr = Module._malloc(size);
    Module.stringToUTF8(text, ptr, size);
    call(name, serial, index, ptr);
    Module._free(ptr);
  }

  // What a text box holds now. A phone's keyboard commits its composition when the
  // box loses the focus, which happens inside the call that moved the focus (or
  // while a box waits): such an edit is sent as soon as the module can take it, and
  // the module keeps it or puts the box's text back.
  function typed(serial, index) {
    if (inside || boxOpen) {
      typedLater = {serial, index};
      return;
    }
    typedLater = null;
    const el = controlEl(serial, index);
    if (el) {
      callWithText('typed', serial, index, el.value);
    }
  }

  function sendTypedLater() {
    if (typedLater && !inside && !boxOpen) {
      typed(typedLater.serial, typedLater.index);
    }
  }

  // ---- Looks ----------------------------------------------------------------

  function families(face, caption) {
    const list = faces.get(face) || faces.get(root.dataset.defaultFace) || [];
    const out = [];
    for (const f of list) {
      if (fontFiles.has(f)) {
        out.push(`"botoron ${f}${caption ? ' caption' : ''}"`);
      }
      out.push(`"${f}"`);
    }
    out.push('sans-serif');
    return out.join(', ');
  }

  // ---- Scenes and controls ------------------------------------------------

  function sceneOf(serial) {
    return scenes.get(serial);
  }

  function controlEl(serial, index) {
    const s = scenes.get(serial);
    return s && s.controls[index];
  }

  function place(s) {
    if (s.state === 'minimized') {
      const shelf = [...scenes.values()].filter((o) => o.state === 'minimized' && !o.el.hidden);
      s.el.style.left = 4 + shelf.indexOf(s) * 168 + 'px';
      s.el.style.top = '';
      return;
    }
    if (s.state === 'maximized') {
      s.el.style.left = '';
      s.el.style.top = '';
      return;
    }
    s.el.style.left = s.pos.left + 'px';
    s.el.style.top = s.pos.top + 'px';
  }

  // ---- The desk's scale ------------------------------------------------------
  // A window opens at its design position, moved in just enough to lie on the
  // page. Where the window just shown does not fit the page at one CSS pixel a
  // picture pixel (a phone), the whole desk is drawn smaller: at the largest scale
  // at which it fits, among those that keep the game's 9-point text at least 8 px
  // high and, where the screen has them, whole device pixels for every picture
  // pixel. At a desktop size the scale is 1 and nothing moves.

  const READABLE = 2 / 3; // 12 px text drawn 8 px high
  let scale = 1;
  let fittedTo = 0; // the serial of the scene the scale was chosen for: the one shown last

  function viewSize() {
    return {w: root.clientWidth, h: root.clientHeight};
  }

  // Its frame at scale 1, whatever its state: a maximized window is fitted by the
  // frame it would have at its design size.
  function frameSize(s) {
    return {w: s.size.width + s.chrome.w, h: s.size.height + s.chrome.h};
  }

  function scaleFor(frame) {
    const view = viewSize();
    const fit = Math.min(1, view.w / frame.w, view.h / frame.h);
    if (fit >= 1) {
      return 1;
    }
    const dpr = window.devicePixelRatio || 1;
    const whole = Math.floor(fit * dpr + 1e-6) / dpr;
    if (whole >= READABLE - 1e-6) {
      return whole;
    }
    if (fit >= READABLE) {
      return fit; // no whole number of device pixels fits: the nearest the screen allows
    }
    // Nothing readable fits: the smallest readable scale, and the page scrolls.
    const least = Math.ceil(READABLE * dpr - 1e-6) / dpr;
    return least < 1 ? least : READABLE;
  }

  function applyScale(k) {
    scale = k;
    if (k === 1) {
      delete root.dataset.scaled;
      desk.style.transform = '';
      desk.style.width = '';
      desk.style.height = '';
      return;
    }
    // The desk covers the page at its scale; a window beyond it makes the page scroll.
    const view = viewSize();
    root.dataset.scaled = '';
    desk.style.transform = `scale(${k})`;
    desk.style.width = view.w / k + 'px';
    desk.style.height = view.h / k + 'px';
  }

  // Moves a window in just enough for its frame to lie on the page, where it fits.
  function moveIn(s) {
    const view = viewSize();
    const f = frameSize(s);
    s.pos.left = Math.max(0, Math.min(s.pos.left, Math.floor(view.w / scale - f.w)));
    s.pos.top = Math.max(0, Math.min(s.pos.top, Math.floor(view.h / scale - f.h)));
  }

  // The scale for the scene just shown; if it changes, every window is moved in again.
  function fitTo(s) {
    fittedTo = s.serial;
    relayout(scaleFor(frameSize(s)));
  }

  function relayout(k) {
    const changed = k !== scale;
    applyScale(k);
    if (!changed) {
      return;
    }
    for (const o of scenes.values()) {
      if (o.placed && o.state === 'normal') {
        moveIn(o);
      }
      place(o);
    }
  }

  // A turned phone or a resized window: the scale is chosen again for the same scene.
  window.addEventListener('resize', () => {
    const s = sceneOf(fittedTo);
    relayout(s ? scaleFor(frameSize(s)) : scale);
  });

  function toFront(s) {
    s.el.style.zIndex = ++zTop;
    for (const o of scenes.values()) {
      o.el.classList.toggle('active', o === s);
    }
  }

  function frontScene() {
    let best = null;
    for (const s of scenes.values()) {
      if (!s.el.hidden && (best === null || Number(s.el.style.zIndex) > Number(best.el.style.zIndex))) {
        best = s;
      }
    }
    return best;
  }

  // The pointer in the scene's own pixels, whatever the desk's scale. A maximized
  // window's client area scrolls where its controls reach past it: the point is
  // then measured over all it scrolls, and so is its size.
  function pointerAt(s, what, e) {
    const c = s.client;
    const r = c.getBoundingClientRect();
    const k = r.width / c.offsetWidth || 1;
    let x = (e.clientX - r.left) / k;
    let y = (e.clientY - r.top) / k;
    let width = c.offsetWidth;
    let height = c.offsetHeight;
    if (s.state === 'maximized') {
      if (x >= c.clientWidth || y >= c.clientHeight) {
        x = y = -1; // on a scroll bar, over no control
      } else {
        x += c.scrollLeft;
        y += c.scrollTop;
      }
      width = Math.max(width, c.scrollWidth);
      height = Math.max(height, c.scrollHeight);
    }
    call('pointer', s.serial, protocol.pointer[what], x, y, width, height);
  }

  // A window follows a pointer or a finger pressed on its caption bar.
  function drag(s, e) {
    const bar = s.bar;
    const id = e.pointerId;
    const start = {x: e.clientX, y: e.clientY, left: s.pos.left, top: s.pos.top, scale};
    let moved = false;
    dragging.add(id);
    bar.setPointerCapture(id);
    const move = (m) => {
      if (m.pointerId !== id || s.state !== 'normal') {
        return;
      }
      moved = moved || Math.abs(m.clientX - start.x) + Math.abs(m.clientY - start.y) > 2;
      // In the desk's pixels, whole ones, so that the pictures stay sharp.
      s.pos.left = start.left + Math.round((m.clientX - start.x) / start.scale);
      s.pos.top = Math.max(0, start.top + Math.round((m.clientY - start.y) / start.scale));
      place(s);
    };
    const up = (u) => {
      if (u.pointerId !== id) {
        return;
      }
      dragging.delete(id);
      for (const [type, f] of handlers) {
        bar.removeEventListener(type, f);
      }
      if (u.type === 'pointerup' && !moved && s.state === 'minimized') {
        // A click on the bar of a minimized window restores it.
        setState(s, 'normal');
        call('window', s.serial, protocol.states.normal);
      }
    };
    const handlers = [['pointermove', move], ['pointerup', up], ['pointercancel', up], ['lostpointercapture', up]];
    for (const [type, f] of handlers) {
      bar.addEventListener(type, f);
    }
  }

  // ---- The pointer over the windows -----------------------------------------
  // A press goes where its point lies. A finger's event may be aimed at a control
  // near it that the browser picked for the finger's size (a picture box beside
  // the caption bar, a wall beside the maze's corridor): the point decides, and the
  // game's own hit test finds the control under it. A finger's moves, its lift and
  // its cancel go to the window it came down on, as a mouse's would, held.

  const pressedIn = new Map(); // pointerId of a finger or a pen -> the scene it came down on
  const dragging = new Set(); // pointerIds that drag a window by its caption

  function sceneOfForm(el) {
    const form = el && el.closest ? el.closest('.form') : null;
    return form ? formScenes.get(form) : undefined;
  }

  // The scene whose client area holds an element, for a mouse, whose target is exact.
  function clientScene(el) {
    const client = el && el.closest ? el.closest('.client') : null;
    return client ? sceneOfForm(client) : undefined;
  }

  desk.addEventListener('pointerdown', (e) => {
    const at = document.elementFromPoint(e.clientX, e.clientY);
    const s = sceneOfForm(at);
    if (!s) {
      return;
    }
    toFront(s);
    if (e.button !== 0) {
      return;
    }
    if (s.client.contains(at)) {
      press(s, e);
    } else if (s.bar.contains(at) && !at.closest('.close')) {
      drag(s, e);
    }
  });

  function press(s, e) {
    if (e.pointerType === 'mouse') {
      pointerAt(s, 'press', e);
      return;
    }
    // A finger or a pen comes down where it is: the pointer arrives there first.
    // The browser's own mouse events after it would move the focus again.
    e.preventDefault();
    pressedIn.set(e.pointerId, s);
    pointerAt(s, 'move', e);
    touchPress = true;
    try {
      pointerAt(s, 'press', e);
    } finally {
      touchPress = false;
    }
  }

  desk.addEventListener('pointermove', (e) => {
    if (dragging.has(e.pointerId)) {
      return;
    }
    const s = pressedIn.get(e.pointerId) || clientScene(e.target);
    if (!s) {
      return;
    }
    for (const c of e.getCoalescedEvents ? e.getCoalescedEvents() : [e]) {
      pointerAt(s, 'move', c.clientX === undefined ? e : c);
    }
  });

  desk.addEventListener('pointerup', (e) => {
    if (e.button !== 0 || dragging.has(e.pointerId)) {
      return;
    }
    const held = pressedIn.get(e.pointerId);
    pressedIn.delete(e.pointerId);
    if (held) {
      focusNow();
    }
    const s = held || clientScene(e.target);
    if (s) {
      pointerAt(s, 'release', e);
    }
  });

  // The browser took the finger for a scroll: the press ends without a click.
  desk.addEventListener('pointercancel', (e) => {
    const s = pressedIn.get(e.pointerId) || clientScene(e.target);
    pressedIn.delete(e.pointerId);
    focusNow();
    if (s) {
      pointerAt(s, 'cancel', e);
    }
  });

  function focusNow() {
    if (focusLater) {
      page.focus(focusLater);
    }
  }

  // A window that opens beyond the part of the page in view is scrolled into it.
  function reveal(s) {
    const r = s.el.getBoundingClientRect();
    if (r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight) {
      s.el.scrollIntoView({block: 'nearest', inline: 'nearest'});
    }
  }

  function setState(s, state) {
    s.state = state;
    s.el.dataset.state = state;
    place(s);
    for (const o of scenes.values()) {
      if (o !== s && o.state === 'minimized') {
        place(o);
      }
    }
  }

  function surface(s, container) {
    const parent = container < 0 ? s.client : s.controls[container].inner;
    if (!parent.surface) {
      parent.surface = document.createElementNS(SVG, 'svg');
      parent.surface.setAttribute('class', 'surface');
      parent.surface.setAttribute('aria-hidden', 'true');
      parent.prepend(parent.surface);
    }
    return parent.surface;
  }

  const page = {
    get beeps() {
      return page.beepCount;
    },
    beepCount: 0,

    // One message from the module: {op, ...}.
    receive(m) {
      page[m.op](m);
    },

    protocol(m) {
      protocol = m;
    },

    role({name, css}) {
      root.style.setProperty('--role-' + name, css);
    },

    face({face, families: list, isDefault}) {
      faces.set(face, list.split(','));
      if (isDefault) {
        root.dataset.defaultFace = face;
        root.style.setProperty('--face-default', families(face, false));
      }
    },

    captionMetrics({pitchEm, baselineEm}) {
      // A label's lines are pitchEm apart with the baseline baselineEm below each
      // line's top at the most: faces of their own for labels, whose ascent and
      // descent make exactly that line at a line height of pitchEm.
      root.style.setProperty('--caption-pitch', String(pitchEm));
      for (const [family, f] of fontFiles) {
        const ascent = Math.min(f.ascent, baselineEm);
        const face = new FontFace(`botoron ${family} caption`, f.buffer, {
          ascentOverride: ascent * 100 + '%',
          descentOverride: Math.max(0, pitchEm - ascent) * 100 + '%',
          lineGapOverride: '0%',
        });
        document.fonts.add(face);
        face.load();
      }
    },

    scene({serial, name, caption, left, top, width, height, state, back, picture}) {
      const el = document.createElement('div');
      el.className = 'form';
      el.dataset.scene = name;
      el.dataset.state = state;
      el.hidden = true;
      el.setAttribute('role', 'dialog');
      el.setAttribute('aria-label', caption || name);
      const bar = document.createElement('div');
      bar.className = 'titlebar';
      const cap = document.createElement('div');
      cap.className = 'caption';
      cap.textContent = caption;
      const close = document.createElement('button');
      close.type = 'button';
      close.className = 'close';
      close.tabIndex = -1;
      close.setAttribute('aria-label', '閉じる');
      close.textContent = '×';
      bar.append(cap, close);
      const client = document.createElement('div');
      client.className = 'client';
      client.style.width = width + 'px';
      client.style.height = height + 'px';
      client.style.background = back;
      if (picture) {
        client.style.backgroundImage = `url(${pictures[picture]})`;
      }
      el.append(bar, client);
      desk.append(el);
      const s = {serial, name, el, bar, client, controls: [], pos: {left, top}, size: {width, height},
                 state: el.dataset.state, shown: false, placed: false};
      scenes.set(serial, s);
      formScenes.set(el, s);
      close.addEventListener('click', () => call('close', serial));
      // The design position is the client area's: the frame and the bar lie outside
      // it. Measured in the normal state, which a maximized window is fitted by.
      el.dataset.state = 'normal';
      el.hidden = false;
      el.style.visibility = 'hidden';
      const x = client.offsetLeft + el.clientLeft;
      const y = client.offsetTop + el.clientTop;
      s.chrome = {w: el.offsetWidth - client.offsetWidth, h: el.offsetHeight - client.offsetHeight};
      s.pos.left = left - x;
      s.pos.top = Math.max(0, top - y);
      el.style.visibility = '';
      el.hidden = true;
      el.dataset.state = state;
      place(s);
    },

    control({serial, index, kind, name, container, z}) {
      const s = sceneOf(serial);
      const parent = container < 0 ? s.client : s.controls[container].inner;
      let el;
      switch (kind) {
        case 'PictureBox':
          el = document.createElement('div');
          el.className = 'picture';
          el.tabIndex = -1;
          el.inner = document.createElement('div');
          el.inner.className = 'inner';
          el.rings = 0;
          el.append(el.inner);
          break;
        case 'Label':
          el = document.createElement('div');
          el.className = 'label';
          break;
        case 'TextBox':
          el = document.createElement('input');
          el.type = 'text';
          el.className = 'textbox';
          el.spellcheck = false;
          el.autocomplete = 'off';
          // An input method's text (a phone's keyboard composes whole words) counts
          // once it is committed.
          el.addEventListener('input', (e) => {
            if (!e.isComposing) {
              typed(serial, index);
            }
          });
          el.addEventListener('compositionend', () => typed(serial, index));
          break;
        case 'CommandButton':
          el = document.createElement('button');
          el.type = 'button';
          el.className = 'button';
          el.tabIndex = -1;
          break;
        case 'Line':
          el = document.createElementNS(SVG, 'line');
          el.dataset.control = name;
          surface(s, container).append(el);
          s.controls[index] = el;
          return;
        default:
          el = document.createElement('div');
          el.className = 'timer';
          break;
      }
      el.dataset.control = name;
      el.style.zIndex = z;
      parent.append(el);
      s.controls[index] = el;
    },

    ring({serial, index, topLeft, bottomRight}) {
      const el = controlEl(serial, index);
      const ring = document.createElement('div');
      ring.className = 'ring';
      ring.style.inset = el.rings + 'px';
      // The top-left colour takes the top row and the left column whole, corners included.
      ring.style.boxShadow = `inset 1px 1px 0 0 ${topLeft}, inset -1px -1px 0 0 ${bottomRight}`;
      el.insertBefore(ring, el.inner);
      el.rings += 1;
      el.inner.style.inset = el.rings + 'px';
    },

    line({serial, index, x1, y1, x2, y2, colour, width}) {
      const el = controlEl(serial, index);
      // Pixel centres, with square ends, so that both end pixels are drawn as on the desktop.
      el.setAttribute('x1', x1 + 0.5);
      el.setAttribute('y1', y1 + 0.5);
      el.setAttribute('x2', x2 + 0.5);
      el.setAttribute('y2', y2 + 0.5);
      el.setAttribute('stroke', colour);
      el.setAttribute('stroke-width', width);
    },

    geometry({serial, index, left, top, width, height}) {
      const el = controlEl(serial, index);
      el.style.left = left + 'px';
      el.style.top = top + 'px';
      el.style.width = width + 'px';
      el.style.height = height + 'px';
    },

    colours({serial, index, back, fore}) {
      const el = controlEl(serial, index);
      (el.inner || el).style.backgroundColor = back;
      if (el.classList.contains('label')) {
        el.style.color = fore;
      }
    },

    font({serial, index, face, pixels, bold, italic, underline, strike}) {
      const el = controlEl(serial, index);
      el.style.fontFamily = families(face, el.classList.contains('label'));
      el.style.fontSize = pixels + 'px';
      el.style.fontWeight = bold ? '700' : '400';
      el.style.fontStyle = italic ? 'italic' : 'normal';
      const lines = [underline ? 'underline' : '', strike ? 'line-through' : ''].filter(Boolean);
      el.style.textDecoration = lines.length ? lines.join(' ') : 'none';
    },

    text({serial, index, text}) {
      const el = controlEl(serial, index);
      if (el instanceof HTMLInputElement) {
        if (el.value !== text) {
          el.value = text;
        }
      } else {
        el.textContent = text.replace(/\r\n?/g, '\n');
      }
    },

    picture({serial, index, file}) {
      const el = controlEl(serial, index);
      el.inner.style.backgroundImage = file ? `url(${pictures[file]})` : 'none';
    },

    visible({serial, index, visible}) {
      const el = controlEl(serial, index);
      if (el instanceof SVGElement) {
        el.style.display = visible ? '' : 'none';
      } else {
        el.hidden = !visible;
      }
    },

    // In the state the runtime holds: a later show brings a minimized window back.
    // The desk takes the scale this window needs, and the window opens on the page.
    shown({serial, state}) {
      const s = sceneOf(serial);
      s.shown = true;
      s.el.hidden = false;
      setState(s, state);
      if (state !== 'minimized') {
        fitTo(s);
      }
      if (!s.placed) {
        s.placed = true;
        moveIn(s);
        place(s);
      }
      toFront(s);
      reveal(s);
      performance.mark('botoron:shown:' + s.name);
      if (s.name === 'Form1' && !titleMarked) {
        titleMarked = true;
        // Its first complete draw: its faces loaded, then the frame after it is painted.
        document.fonts.ready.then(() =>
          requestAnimationFrame(() => setTimeout(() => performance.mark('botoron:title'), 0)));
      }
    },

    destroyed({serial}) {
      const s = sceneOf(serial);
      if (!s) {
        return;
      }
      scenes.delete(serial);
      s.el.remove();
      for (const o of scenes.values()) {
        if (o.state === 'minimized') {
          place(o);
        }
      }
    },

    // A finger's press gives the focus when the finger lifts: a focus inside that
    // gesture is what opens a phone's keyboard for a text box.
    focus({serial, index}) {
      if (touchPress) {
        focusLater = {serial, index};
        return;
      }
      focusLater = null;
      const el = controlEl(serial, index);
      if (el && el.focus) {
        el.focus({preventScroll: true});
      }
    },

    beep() {
      page.beepCount += 1;
      if (!audio || audio.state !== 'running') {
        return; // before the first gesture: silent
      }
      const t = audio.currentTime;
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      tone.type = 'square';
      tone.frequency.value = 880;
      gain.gain.setValueAtTime(0.08, t);
      gain.gain.setValueAtTime(0, t + 0.04);
      tone.connect(gain).connect(audio.destination);
      tone.start(t);
      tone.stop(t + 0.05);
    },

    schedule({ms}) {
      clearTimeout(timer);
      timer = 0;
      if (ms >= 0) {
        timer = setTimeout(() => {
          timer = 0;
          call('service');
        }, Math.ceil(ms));
      }
    },

    ended() {
      over = true;
      clearTimeout(timer);
      root.dataset.game = 'ended';
      const end = document.getElementById('over');
      end.hidden = false;
      document.getElementById('again').focus({preventScroll: true});
    },

    // Opens the box and settles when the player has closed it. Until then the page
    // calls nothing in the module, and the scenes take no input.
    box(title, prompt) {
      boxOpen = true;
      const before = document.activeElement;
      const modal = document.createElement('div');
      modal.className = 'modal';
      const box = document.createElement('div');
      box.className = 'msgbox';
      box.setAttribute('role', 'alertdialog');
      box.setAttribute('aria-modal', 'true');
      const cap = document.createElement('div');
      cap.className = 'caption';
      cap.id = 'msgbox-caption';
      cap.textContent = title;
      const text = document.createElement('div');
      text.className = 'prompt';
      text.id = 'msgbox-prompt';
      text.textContent = prompt;
      const row = document.createElement('div');
      row.className = 'buttons';
      const ok = document.createElement('button');
      ok.type = 'button';
      ok.textContent = 'OK';
      row.append(ok);
      box.append(cap, text, row);
      box.setAttribute('aria-labelledby', cap.id);
      box.setAttribute('aria-describedby', text.id);
      modal.append(box);
      desk.inert = true;
      document.body.append(modal);
      ok.focus({preventScroll: true});
      // OK answers a press that began on the box: the click that follows a finger's
      // tap is aimed where the finger was, and the tap may be what opened the box.
      let pressedHere = false;
      modal.addEventListener('pointerdown', () => {
        pressedHere = true;
      });
      return new Promise((resolve) => {
        const close = () => {
          document.removeEventListener('keydown', keys, true);
          modal.remove();
          desk.inert = false;
          boxOpen = false;
          if (before && before.isConnected && before.focus) {
            before.focus({preventScroll: true});
          }
          resolve();
          // After the handler has gone on (the box's promise settles first).
          setTimeout(sendTypedLater, 0);
        };
        const keys = (e) => {
          if (e.key === 'Enter' || e.key === 'Escape') {
            e.preventDefault();
            e.stopImmediatePropagation();
            if (!e.repeat) {
              close();
            }
          } else if (e.key === 'Tab') {
            e.preventDefault();
            e.stopImmediatePropagation();
            ok.focus({preventScroll: true});
          }
        };
        document.addEventListener('keydown', keys, true);
        ok.addEventListener('click', (e) => {
          if (pressedHere || e.detail === 0) {
            close();
          }
        });
      });
    },
  };

  // ---- Keys ---------------------------------------------------------------
  // Tab, Shift+Tab, and Enter or Space on a focused button go to the module, which
  // knows the focus order; typing goes to the focused text box as the browser types.

  function focusedControl() {
    const active = document.activeElement;
    const form = active && active.closest ? active.closest('.form') : null;
    const s = form ? [...scenes.values()].find((o) => o.el === form) : frontScene();
    if (!s) {
      return null;
    }
    const index = s.controls.indexOf(active);
    return {s, index, el: index >= 0 ? active : null};
  }

  // The box takes its own keys first (see box()); once the game is over no scene
  // is left, and the page's own button takes them.
  document.addEventListener('keydown', (e) => {
    const at = focusedControl();
    if (!at) {
      return;
    }
    if (e.key === 'Tab') {
      e.preventDefault();
      call('key', at.s.serial, at.index, e.shiftKey ? protocol.keys.BackTab : protocol.keys.Tab);
    } else if (e.key === 'Enter' && at.el && at.el.classList.contains('button')) {
      e.preventDefault();
      if (!e.repeat) {
        call('key', at.s.serial, at.index, protocol.keys.Enter);
      }
    } else if (e.key === ' ' && at.el && at.el.classList.contains('button')) {
      e.preventDefault(); // pressed on the key's release, as a push button is
    }
  });

  document.addEventListener('keyup', (e) => {
    const at = e.key === ' ' ? focusedControl() : null;
    if (at && at.el && at.el.classList.contains('button')) {
      e.preventDefault();
      call('key', at.s.serial, at.index, protocol.keys.Space);
    }
  });

  // ---- Sound --------------------------------------------------------------
  // Browsers let a page make sound only after a gesture: until then the beeps are
  // silent and the page says so.

  function gesture() {
    if (audio) {
      return;
    }
    try {
      audio = new AudioContext();
      audio.resume();
    } catch (err) {
      audio = null;
      return;
    }
    hint.hidden = true;
  }
  window.addEventListener('pointerdown', gesture, true);
  window.addEventListener('keydown', gesture, true);

  // ---- Start --------------------------------------------------------------

  document.getElementById('again').addEventListener('click', () => location.reload());

  function failed(what) {
    over = true;
    clearTimeout(timer);
    root.dataset.game = 'ended';
    const report = document.getElementById('over-report');
    report.textContent = String(what);
    report.hidden = false;
    document.getElementById('over').hidden = false;
  }

  // ---- The page's files ------------------------------------------------------
  // Fetched from the server; for a page opened as a file, which a browser lets
  // fetch nothing, read from local.js, which the build writes beside the page
  // (the pictures a file's page draws as it is).

  let local = null; // path -> the file's JSON, or its bytes in base64

  function script(src) {
    return new Promise((resolve, reject) => {
      const el = document.createElement('script');
      el.src = src;
      el.onload = resolve;
      el.onerror = () => reject(new Error(`${src} did not load`));
      document.body.append(el);
    });
  }

  async function fetchJson(path) {
    return local ? local[path] : (await fetch(path)).json();
  }

  async function fetchBytes(path) {
    if (!local) {
      return (await fetch(path)).arrayBuffer();
    }
    const text = atob(local[path]);
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) {
      bytes[i] = text.charCodeAt(i);
    }
    return bytes.buffer;
  }

  async function boot() {
    if (location.protocol === 'file:') {
      await script('local.js');
      local = window.botoronLocal;
    }
    const runtimeReady = new Promise((resolve) => {
      window.Module = {
        onRuntimeInitialized: resolve,
        onAbort: failed,
        locateFile: (path) => path,
      };
      if (local) {
        Module.instantiateWasm = (imports, receive) => {
          fetchBytes('botoron.wasm')
            .then((bytes) => WebAssembly.instantiate(bytes, imports))
            .then((r) => receive(r.instance, r.module), failed);
          return {};
        };
      }
    });
    script('botoron.js').catch(failed);
    const [fonts, pics] = await Promise.all([fetchJson('fonts.json'), fetchJson('pictures.json')]);
    pictures = pics;
    await Promise.all(Object.entries(fonts).map(async ([family, f]) => {
      const buffer = await fetchBytes(f.file);
      fontFiles.set(family, {buffer, ascent: f.ascent, descent: f.descent});
      const face = new FontFace(`botoron ${family}`, buffer);
      document.fonts.add(face);
      await face.load();
    }));
    await runtimeReady;
    started = true;
    call('start');
    // Fetched now, so that a picture is drawn the moment its scene shows.
    const loaded = [...new Set(Object.values(pictures))].map((url) => {
      const img = new Image();
      img.src = url;
      return img.decode().catch(() => {});
    });
    if (!over) {
      root.dataset.game = 'running';
    }
    // Once the page has fetched all it needs, so that the worker's own copy costs
    // the server little more than its "not modified".
    Promise.all(loaded).then(keepOffline);
  }

  // After one visit the game opens and plays with the network off: a worker keeps
  // the page's files (sw.js, which the build writes). Where there is no worker (a
  // page opened as a file, a server that refuses it, a browser without them) the
  // page plays as it is.
  function keepOffline() {
    if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
      navigator.serviceWorker.register('sw.js').catch(() => {});
    }
  }

  boot().catch(failed);
  return page;
})();
