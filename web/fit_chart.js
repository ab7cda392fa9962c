// The --fit candidates as the command printed them, as a table and a chart:
// signal to noise for each rate, raw and ADPCM side by side, what does not
// fit greyed, the choice marked.
'use strict';

window.wavtohFitChart = (() => {
  // SNR: "-" where not measured, "inf" where the chip plays the sound exactly.
  const row = /^\s*(\d+)\s+(raw|adpcm)\s+(\d+)\s+(-?[\d.]+|-?inf|-)\s+(yes|no)(\s+<- chosen)?\s*$/;
  const title = /^(.*): the candidates for (\d+) bytes$/;

  // Every table in the command's lines: { file, size, rows: [...] }.
  function parse(stdout) {
    const tables = [];
    let current = null;
    for (const line of stdout.split(/\r\n|\n|\r/)) {
      const head = title.exec(line);
      if (head) {
        current = { file: head[1], size: Number(head[2]), rows: [] };
        tables.push(current);
        continue;
      }
      const match = current && row.exec(line);
      if (match) {
        current.rows.push({ rate: Number(match[1]), codec: match[2], bytes: Number(match[3]),
                            snr: match[4] === '-' ? null : Number(match[4].replace('inf', 'Infinity')),
                            snrText: match[4],
                            fits: match[5] === 'yes', chosen: Boolean(match[6]) });
      }
    }
    return tables;
  }

  function fillTable(node, table) {
    node.replaceChildren();
    const head = node.createTHead().insertRow();
    for (const text of ['rate (Hz)', 'codec', 'bytes', 'SNR (dB)', 'fits']) {
      const cell = document.createElement('th');
      cell.textContent = text;
      head.append(cell);
    }
    const body = node.createTBody();
    for (const r of table.rows) {
      const line = body.insertRow();
      if (r.chosen) line.className = 'chosen';
      else if (!r.fits) line.className = 'too-big';
      for (const text of [r.rate, r.codec, r.bytes, r.snrText,
                          r.fits ? (r.chosen ? 'yes, chosen' : 'yes') : 'no']) {
        line.insertCell().textContent = String(text);
      }
    }
  }

  const svgNs = 'http://www.w3.org/2000/svg';
  function add(parent, name, attributes, text) {
    const node = document.createElementNS(svgNs, name);
    for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, value);
    if (text !== undefined) node.textContent = text;
    parent.append(node);
    return node;
  }

  function draw(svg, table) {
    svg.replaceChildren();
    const rates = [...new Set(table.rows.map((r) => r.rate))];
    const width = 720;
    const height = 240;
    const left = 44;
    const bottom = 40;
    const top = 24;
    svg.setAttribute('viewBox', `0 0 ${width} ${height}`);
    // A sound the chip cannot keep (hiss above what the rate holds, or
    // silence against the dither) measures below 0 dB: its bar hangs down.
    // An exact sound's bar (inf) reaches the top.
    const known = table.rows.filter((r) => Number.isFinite(r.snr)).map((r) => r.snr);
    const most = Math.max(10, Math.ceil(Math.max(0, ...known) / 10) * 10);
    const least = Math.floor(Math.min(0, ...known) / 10) * 10;
    const onScale = (snr) => Math.max(least, Math.min(most, snr));
    const y = (snr) => top + (height - top - bottom) * ((most - onScale(snr)) / (most - least));
    for (let v = least; v <= most; v += 10) {
      add(svg, 'line', { x1: left, x2: width, y1: y(v), y2: y(v), class: 'grid' });
      add(svg, 'text', { x: left - 6, y: y(v) + 4, 'text-anchor': 'end', class: 'axis' }, String(v));
    }
    add(svg, 'text', { x: 4, y: 10, class: 'axis' }, 'SNR (dB)');
    const slot = (width - left) / rates.length;
    const barWidth = Math.min(26, slot / 2.6);
    rates.forEach((rate, i) => {
      const middle = left + slot * (i + 0.5);
      add(svg, 'text', { x: middle, y: height - bottom + 16, 'text-anchor': 'middle', class: 'axis' },
          String(rate));
      ['raw', 'adpcm'].forEach((codec, k) => {
        const r = table.rows.find((candidate) => candidate.rate === rate && candidate.codec === codec);
        if (!r) return;
        const x = middle + (k === 0 ? -barWidth - 1 : 1);
        const label = `${rate} Hz ${codec}: ${r.bytes} bytes, ` +
          (r.fits ? `${r.snrText} dB` : 'does not fit') + (r.chosen ? ', chosen' : '');
        const barTop = r.fits ? Math.min(y(0), y(r.snr)) : y(0) - 4;
        if (r.fits) {
          const bar = add(svg, 'rect', { x, y: barTop, width: barWidth,
                                         height: Math.abs(y(0) - y(r.snr)),
                                         class: `bar ${codec}${r.chosen ? ' chosen' : ''}` });
          add(bar, 'title', {}, label);
        } else {
          const stub = add(svg, 'rect', { x, y: barTop, width: barWidth, height: 4, class: 'bar too-big' });
          add(stub, 'title', {}, label);
        }
        if (r.chosen) {
          add(svg, 'text', { x: x + barWidth / 2, y: barTop - 5, 'text-anchor': 'middle',
                             class: 'chosen-mark' }, '▼');
        }
      });
    });
    add(svg, 'text', { x: width / 2, y: height - 6, 'text-anchor': 'middle', class: 'axis' },
        'rate (Hz): raw left, ADPCM right; a flat grey mark does not fit');
  }

  return { parse, fillTable, draw };
})();
