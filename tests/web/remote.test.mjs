// Drives the remote control's web page in headless Chromium against the real server of RemoteWebHost.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { chromium } from 'playwright-core';

const host = process.env.REMOTE_WEB_HOST;
const artefacts = process.env.REMOTE_WEB_ARTEFACTS || '.';
const browserPath = process.env.CHROMIUM || '/usr/lib/chromium/chromium';
const password = 'пароль-1';

function startHost() {
  return new Promise((resolve, reject) => {
    const child = spawn(host, [password], { stdio: ['pipe', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /PORT=(\d+)/.exec(out);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error(`host ended with ${code}`)));
  });
}

test('web remote: sign in, play an album, pause, change the volume', { timeout: 120000 }, async () => {
  const { child, port } = await startHost();
  const browser = await chromium.launch({ executablePath: browserPath, args: ['--no-sandbox'] });
  try {
    const page = await browser.newPage({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
    const base = `http://127.0.0.1:${port}`;
    const playingNow = () => page.evaluate(() => fetch('/get_playing_now').then((r) => r.json()));

    // Every request the page makes, to see how the password travels.
    const requests = [];
    page.on('request', (r) => requests.push({ method: r.method(), url: r.url(), body: r.postData() }));

    // Everything leads to the sign-in page until the password is given.
    await page.goto(base + '/');
    assert.match(page.url(), /\/auth\.html$/);
    await page.fill('#password', 'wrong');
    await page.click('#signin');
    await page.waitForFunction(() => document.getElementById('wrong').textContent === 'Неверный пароль');
    assert.match(page.url(), /\/auth\.html$/);
    mkdirSync(artefacts, { recursive: true });
    await page.screenshot({ path: `${artefacts}/remote-signin.png` });
    await page.fill('#password', password);
    await page.click('#signin');
    await page.waitForURL(/\/index\.html$/);
    // The password went in POST bodies, never in an address; the session cookie is out of the page's reach.
    const signIns = requests.filter((r) => r.body && r.body.startsWith('pass='));
    assert.deepEqual(signIns.map((r) => r.method), ['POST', 'POST']);
    assert.equal(signIns[1].body, 'pass=' + encodeURIComponent(password));
    assert.ok(requests.every((r) => !r.url.includes('pass=')), 'a password in an address');
    assert.equal(await page.evaluate(() => document.cookie), '');
    const cookies = await page.context().cookies();
    assert.equal(cookies.length, 1);
    assert.equal(cookies[0].httpOnly, true);
    assert.equal(cookies[0].sameSite, 'Strict');
    await page.waitForFunction(() => document.getElementById('title').textContent === 'Ничего не играет');

    // Artists, the album, its first track.
    await page.click('#tab-artists');
    await page.click('.row:has-text("Кино")');
    await page.click('.row:has-text("Группа крови")');
    await page.click('[data-track="0"]');
    await page.waitForFunction(() => document.getElementById('title').textContent.includes('Группа крови'));
    const first = await page.textContent('#position');
    await page.waitForFunction((p) => document.getElementById('position').textContent !== p, first, { timeout: 15000 });
    assert.equal(await page.getAttribute('#playpause', 'data-state'), 'pause');

    // The queue shows both tracks, the first one current.
    await page.click('#tab-queue');
    await page.waitForSelector('.row.current[data-index="0"]');
    assert.equal(await page.locator('#view .row').count(), 2);

    // Pause.
    await page.click('#playpause');
    await page.waitForFunction(() => document.body.dataset.status === '4');
    assert.equal(await page.getAttribute('#playpause', 'data-state'), 'play');
    assert.equal((await playingNow()).status, 4);

    // Volume.
    await page.$eval('#volume', (input) => {
      input.value = '35';
      input.dispatchEvent(new Event('input'));
      input.dispatchEvent(new Event('change'));
    });
    await page.waitForFunction(() => document.getElementById('volume-value').textContent === '35');
    await page.waitForFunction(() => fetch('/get_playing_now').then((r) => r.json()).then((n) => n.volume === 35));

    mkdirSync(artefacts, { recursive: true });
    await page.screenshot({ path: `${artefacts}/remote-phone.png`, fullPage: true });
  } finally {
    await browser.close();
    child.stdin.end();
    child.kill();
  }
});
