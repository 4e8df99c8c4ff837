// The remote control's page: what plays, the transport, the queue and the library, all through the
// program's own routes. Texts are set with textContent only: titles come from the web.
(function () {
  'use strict';

  var T = {
    nothing: '\u041d\u0438\u0447\u0435\u0433\u043e \u043d\u0435 \u0438\u0433\u0440\u0430\u0435\u0442',
    loading: '\u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0430...',
    emptyQueue: '\u041e\u0447\u0435\u0440\u0435\u0434\u044c \u043f\u0443\u0441\u0442\u0430. \u0412\u044b\u0431\u0435\u0440\u0438\u0442\u0435 \u0430\u043b\u044c\u0431\u043e\u043c \u0432\u043e \u0432\u043a\u043b\u0430\u0434\u043a\u0435 \u00ab\u0418\u0441\u043f\u043e\u043b\u043d\u0438\u0442\u0435\u043b\u0438\u00bb.',
    noArtists: '\u0412 \u0431\u0438\u0431\u043b\u0438\u043e\u0442\u0435\u043a\u0435 \u043d\u0435\u0442 \u0438\u0441\u043f\u043e\u043b\u043d\u0438\u0442\u0435\u043b\u0435\u0439',
    noAlbums: '\u0410\u043b\u044c\u0431\u043e\u043c\u043e\u0432 \u043d\u0435\u0442',
    back: '\u2190 \u041d\u0430\u0437\u0430\u0434',
    concerts: '\u041a\u043e\u043d\u0446\u0435\u0440\u0442\u044b',
    noConcerts: '\u041a\u043e\u043d\u0446\u0435\u0440\u0442\u043e\u0432 \u043d\u0435 \u043d\u0430\u0439\u0434\u0435\u043d\u043e',
    tickets: '\u0411\u0438\u043b\u0435\u0442\u044b',
    sources: '\u0418\u0441\u0442\u043e\u0447\u043d\u0438\u043a\u0438',
    noSources: '\u0418\u0441\u0442\u043e\u0447\u043d\u0438\u043a\u043e\u0432 \u043d\u0435\u0442',
    share: '\u041f\u043e\u0434\u0435\u043b\u0438\u0442\u044c\u0441\u044f',
    nothingToShare: '\u041d\u0435\u0447\u0435\u0433\u043e \u043e\u0442\u043f\u0440\u0430\u0432\u0438\u0442\u044c: \u0442\u0440\u0435\u043a \u043d\u0435 \u0438\u0433\u0440\u0430\u0435\u0442',
    release: '\u0418\u0437\u0434\u0430\u043d\u0438\u0435',
    failed: '\u041e\u0448\u0438\u0431\u043a\u0430: ',
    video: '\u0412\u0438\u0434\u0435\u043e'
  };

  var $ = function (id) { return document.getElementById(id); };
  var state = { view: 'queue', stack: [], current: -2, volumeBusy: false, lastQueue: '' };

  // ---- Requests ----

  function api(path) {
    return fetch(path, { credentials: 'same-origin', cache: 'no-store' }).then(function (r) {
      if (/\/auth\.html$/.test(new URL(r.url).pathname)) {
        location.href = '/auth.html';
        throw new Error('auth');
      }
      return r.text();
    });
  }

  // Replies are objects, empty, or an error text.
  function apiJson(path) {
    return api(path).then(function (text) {
      if (!text) return null;
      if (text.charAt(0) !== '{') throw new Error(text);
      return JSON.parse(text);
    });
  }

  function imageUrl(path, blank) {
    if (!path) return blank;
    if (path.charAt(0) !== '/') path = '/' + path;
    return path.split('/').map(encodeURIComponent).join('/');
  }

  // ---- DOM helpers ----

  function el(tag, className, text) {
    var node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  }

  function row(line1, line2, extra) {
    var r = el('div', 'row');
    var main = el('div', 'main');
    main.appendChild(el('div', 'line1', line1));
    if (line2 !== undefined) main.appendChild(el('div', 'line2', line2));
    r.appendChild(main);
    if (extra) r.appendChild(extra);
    return r;
  }

  function message(text) {
    var view = $('view');
    view.textContent = '';
    view.appendChild(el('div', 'message', text));
  }

  function showSheet(title, nodes) {
    $('sheet-title').textContent = title;
    var body = $('sheet-body');
    body.textContent = '';
    nodes.forEach(function (n) { body.appendChild(n); });
    $('sheet').hidden = false;
  }

  function fail(e) {
    if (e && e.message !== 'auth') message(T.failed + e.message);
  }

  // ---- Playing now ----

  function refreshNow() {
    return apiJson('/get_playing_now').then(function (now) {
      if (!now) return;
      $('title').textContent = now.title || T.nothing;
      $('artist').textContent = now.artist;
      $('progress-bar').style.width = now.position_percent + '%';
      $('position').textContent = now.position_format;
      $('remain').textContent = now.time_remain_format;
      var play = $('playpause');
      play.dataset.state = now.play_button || 'play';
      play.innerHTML = now.play_button === 'pause' ? '&#10074;&#10074;' : '&#9654;';
      if (!state.volumeBusy) {
        $('volume').value = now.volume;
        $('volume-value').textContent = now.volume;
      }
      $('video').classList.toggle('on', now.video);
      document.body.dataset.status = now.status;
      $('error-dialog').hidden = !now.error;
      if (state.view === 'queue' && now.status !== undefined) refreshQueue(false);
    }).catch(function () {});
  }

  // ---- Queue ----

  function refreshQueue(force) {
    return apiJson('/get_playlist').then(function (list) {
      if (!list || state.view !== 'queue') return;
      var key = JSON.stringify(list);
      if (!force && key === state.lastQueue) return;
      state.lastQueue = key;
      var view = $('view');
      view.textContent = '';
      if (!list.tracks.length) {
        message(T.emptyQueue);
        return;
      }
      list.tracks.forEach(function (t) {
        var more = el('button', 'more', '\u2026');
        more.title = T.sources;
        more.addEventListener('click', function (e) {
          e.stopPropagation();
          showSources(t.id);
        });
        var r = row(t.title, t.artist, more);
        r.insertBefore(el('span', 'time', t.time_format), more);
        r.dataset.index = t.id;
        if (t.id === list.current_play_track) r.classList.add('current');
        r.addEventListener('click', function () {
          api('/set_play_track?trackindex=' + t.id).then(refreshNow);
        });
        view.appendChild(r);
      });
    }).catch(fail);
  }

  function showSources(index) {
    apiJson('/get_track_sources?trackindex=' + index).then(function (s) {
      var nodes = [];
      if (!s || !s.sources.length) nodes.push(el('div', 'message', T.noSources));
      else s.sources.forEach(function (source, i) {
        var b = el('button', 'flat wide' + (i === s.source_index ? ' on' : ''), source.name);
        b.addEventListener('click', function () {
          $('sheet').hidden = true;
          api('/set_play_track?trackindex=' + index + '&sourceindex=' + i).then(refreshNow);
        });
        nodes.push(b);
      });
      showSheet(T.sources, nodes);
    }).catch(fail);
  }

  // ---- Library ----

  function backButton() {
    var b = el('button', 'back', T.back);
    b.addEventListener('click', function () {
      state.stack.pop();
      var previous = state.stack.pop();
      if (previous) previous();
      else showArtists();
    });
    return b;
  }

  function enter(render) {
    state.stack.push(render);
    render();
  }

  function showArtists() {
    state.stack = [];
    message(T.loading);
    apiJson('/get_artists').then(function (data) {
      var view = $('view');
      view.textContent = '';
      if (!data || !data.artists.length) {
        message(T.noArtists);
        return;
      }
      data.artists.forEach(function (a) {
        var r = row(a.name);
        var img = el('img');
        img.loading = 'lazy';
        img.alt = '';
        img.src = imageUrl(a.image, '/img/artist_blank.png');
        r.insertBefore(img, r.firstChild);
        r.dataset.artist = a.id;
        r.addEventListener('click', function () { enter(function () { showArtist(a.id); }); });
        view.appendChild(r);
      });
    }).catch(fail);
  }

  function showArtist(id) {
    message(T.loading);
    apiJson('/get_albums?artistid=' + id).then(function (data) {
      var view = $('view');
      view.textContent = '';
      view.appendChild(backButton());
      var head = el('div', 'heading');
      head.appendChild(el('div', 'name', data.artist.name));
      view.appendChild(head);
      var actions = el('div', 'actions');
      var concerts = el('button', 'flat', T.concerts);
      concerts.addEventListener('click', function () { enter(function () { showConcerts(id, data.artist.name); }); });
      actions.appendChild(concerts);
      view.appendChild(actions);
      if (!data.albums.length) view.appendChild(el('div', 'message', T.noAlbums));
      data.albums.forEach(function (album) {
        var r = row(album.title, album.year);
        var img = el('img');
        img.alt = '';
        img.src = imageUrl(album.cover, '/img/album_blank.png');
        r.insertBefore(img, r.firstChild);
        r.dataset.album = album.id;
        r.addEventListener('click', function () { enter(function () { showAlbum(album.id); }); });
        view.appendChild(r);
      });
    }).catch(fail);
  }

  function showConcerts(id, name) {
    message(T.loading);
    apiJson('/get_concerts?artistid=' + id).then(function (data) {
      var view = $('view');
      view.textContent = '';
      view.appendChild(backButton());
      var head = el('div', 'heading');
      var text = el('div');
      text.appendChild(el('div', 'name', T.concerts + ': ' + name));
      text.appendChild(el('div', 'sub', data.mylocationname));
      head.appendChild(text);
      view.appendChild(head);
      if (!data.concerts.length) view.appendChild(el('div', 'message', T.noConcerts));
      data.concerts.forEach(function (c) {
        var extra = null;
        if (/^https?:\/\//.test(c.ticketurl)) {
          extra = el('a', '', T.tickets);
          extra.href = c.ticketurl;
          extra.target = '_blank';
          extra.rel = 'noopener';
        }
        view.appendChild(row(c.datetime, c.location + ' \u2014 ' + c.title, extra));
      });
    }).catch(fail);
  }

  function showAlbum(id) {
    message(T.loading);
    apiJson('/get_album?albumid=' + id).then(function (data) {
      var view = $('view');
      view.textContent = '';
      view.appendChild(backButton());
      var head = el('div', 'heading');
      var img = el('img');
      img.alt = '';
      img.src = imageUrl(data.realise_group.cover, '/img/album_blank.png');
      head.appendChild(img);
      var text = el('div');
      text.appendChild(el('div', 'name', data.realise_group.title));
      text.appendChild(el('div', 'sub', data.artist.name + ' \u00b7 ' + data.realise_group.date));
      head.appendChild(text);
      view.appendChild(head);
      var releases = data.realises;
      if (!releases.length) return;
      var chosen = data.realise_active_index >= 0 ? data.realise_active_index : 0;
      var list = el('div');
      if (releases.length > 1) {
        var select = el('select');
        select.title = T.release;
        releases.forEach(function (r, i) {
          var option = el('option', '', r.title + ' (' + r.date + ', ' + r.tracks.length + ')');
          option.value = i;
          select.appendChild(option);
        });
        select.value = chosen;
        select.addEventListener('change', function () {
          var r = releases[select.value];
          api('/set_realise_active?albumid=' + id + '&realiseid=' + r.id);
          renderTracks(list, r);
        });
        view.appendChild(select);
      }
      view.appendChild(list);
      renderTracks(list, releases[chosen]);
    }).catch(fail);
  }

  function renderTracks(list, release) {
    list.textContent = '';
    release.tracks.forEach(function (t, i) {
      var r = row(t.number + '. ' + t.title, t.artist, el('span', 'time', t.time));
      r.dataset.track = i;
      r.addEventListener('click', function () {
        api('/set_playlist?albumreleaseid=' + release.id + '&trackindex=' + i).then(refreshNow);
      });
      list.appendChild(r);
    });
  }

  // ---- Tabs and buttons ----

  function showView(view) {
    state.view = view;
    document.querySelectorAll('.tab').forEach(function (b) {
      b.classList.toggle('active', b.dataset.view === view);
    });
    if (view === 'queue') refreshQueue(true);
    else showArtists();
  }

  document.querySelectorAll('.tab').forEach(function (b) {
    b.addEventListener('click', function () { showView(b.dataset.view); });
  });
  $('prev').addEventListener('click', function () { api('/set_play_control?value=prev').then(refreshNow); });
  $('next').addEventListener('click', function () { api('/set_play_control?value=next').then(refreshNow); });
  $('playpause').addEventListener('click', function () { api('/set_play_control?value=play_pause').then(refreshNow); });
  $('video').addEventListener('click', function () { api('/set_video_toggle').then(refreshNow); });
  $('progress').addEventListener('click', function (e) {
    var box = this.getBoundingClientRect();
    var percent = Math.round(100 * (e.clientX - box.left) / box.width);
    api('/set_track_position?value=' + Math.max(0, Math.min(100, percent))).then(refreshNow);
  });
  var volume = $('volume');
  volume.addEventListener('input', function () {
    state.volumeBusy = true;
    $('volume-value').textContent = volume.value;
  });
  volume.addEventListener('change', function () {
    api('/set_volume?value=' + volume.value).then(function () {
      state.volumeBusy = false;
      return refreshNow();
    });
  });
  $('share').addEventListener('click', function () {
    apiJson('/get_menu_share').then(function (share) {
      if (!share) {
        showSheet(T.share, [el('div', 'message', T.nothingToShare)]);
        return;
      }
      showSheet(T.share, share.services.map(function (s) {
        var a = el('a', '', s.name);
        a.href = s.url;
        a.target = '_blank';
        a.rel = 'noopener';
        return a;
      }));
    }).catch(fail);
  });
  $('sheet-close').addEventListener('click', function () { $('sheet').hidden = true; });
  document.querySelectorAll('#error-dialog button').forEach(function (b) {
    b.addEventListener('click', function () {
      $('error-dialog').hidden = true;
      api('/set_error_handle?handle=' + b.dataset.handle).then(refreshNow);
    });
  });

  showView('queue');
  refreshNow();
  setInterval(refreshNow, 1000);
})();
