// Waveforms: the input as the browser decodes it and the preview as the chip
// plays it, drawn on one time scale so the two line up.
'use strict';

window.wavtohWaveform = (() => {
  const readU32 = (bytes, at) =>
    bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | ((bytes[at + 3] << 24) >>> 0);
  const readU16 = (bytes, at) => bytes[at] | (bytes[at + 1] << 8);
  const tag = (bytes, at) => String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]);

  // The preview: 8-bit unsigned mono PCM in RIFF; null for anything else.
  function readPreview(bytes) {
    if (bytes.length < 12 || tag(bytes, 0) !== 'RIFF' || tag(bytes, 8) !== 'WAVE') return null;
    let rate = 0;
    for (let at = 12; at + 8 <= bytes.length;) {
      const id = tag(bytes, at);
      const size = readU32(bytes, at + 4);
      const body = at + 8;
      if (id === 'fmt ' && size >= 16) {
        if (readU16(bytes, body) !== 1 || readU16(bytes, body + 2) !== 1 ||
            readU16(bytes, body + 14) !== 8) return null;
        rate = readU32(bytes, body + 4);
      } else if (id === 'data' && rate) {
        const end = Math.min(bytes.length, body + size);
        const samples = new Float32Array(end - body);
        for (let i = 0; i < samples.length; i += 1) samples[i] = (bytes[body + i] - 128) / 128;
        return { samples, rate };
      }
      at = body + size + (size & 1);  // chunks are padded to even lengths
    }
    return null;
  }

  // Mixed to one channel; null when the browser cannot decode it.
  async function decodeInput(buffer) {
    try {
      const context = new OfflineAudioContext(1, 1, 44100);
      const audio = await context.decodeAudioData(buffer.slice(0));
      const samples = new Float32Array(audio.length);
      for (let c = 0; c < audio.numberOfChannels; c += 1) {
        const channel = audio.getChannelData(c);
        for (let i = 0; i < samples.length; i += 1) samples[i] += channel[i] / audio.numberOfChannels;
      }
      return { samples, rate: audio.sampleRate };
    } catch (error) {
      return null;
    }
  }

  // A canvas of the lowest and highest sample in each pixel's span of time.
  function figure(wave, seconds, kind, caption) {
    const box = document.createElement('figure');
    box.className = `wave ${kind}`;
    const canvas = document.createElement('canvas');
    const width = 720;
    const height = 96;
    const scale = window.devicePixelRatio || 1;
    canvas.width = width * scale;
    canvas.height = height * scale;
    canvas.setAttribute('role', 'img');
    canvas.setAttribute('aria-label', caption);
    const g = canvas.getContext('2d');
    g.scale(scale, scale);
    g.fillStyle = '#f6f7f9';
    g.fillRect(0, 0, width, height);
    g.strokeStyle = '#c9ced6';
    g.beginPath();
    g.moveTo(0, height / 2);
    g.lineTo(width, height / 2);
    g.stroke();
    g.fillStyle = kind === 'preview' ? '#1f6feb' : '#57606a';
    const perPixel = (seconds * wave.rate) / width;
    for (let x = 0; x < width; x += 1) {
      const from = Math.floor(x * perPixel);
      const to = Math.min(wave.samples.length, Math.max(from + 1, Math.floor((x + 1) * perPixel)));
      if (from >= wave.samples.length) break;
      let low = 1;
      let high = -1;
      for (let i = from; i < to; i += 1) {
        const v = wave.samples[i];
        if (v < low) low = v;
        if (v > high) high = v;
      }
      const top = (1 - Math.min(1, high)) * (height / 2);
      const bottom = (1 - Math.max(-1, low)) * (height / 2);
      g.fillRect(x, top, 1, Math.max(1, bottom - top));
    }
    const label = document.createElement('figcaption');
    label.textContent = `${caption} (${seconds.toFixed(2)} s across)`;
    box.append(canvas, label);
    return box;
  }

  return { readPreview, decodeInput, figure };
})();
