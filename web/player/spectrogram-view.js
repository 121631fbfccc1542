// Draws one spectrogram panel: columns of levels over time, the frequency
// axis in kHz, the base rate's Nyquist frequency as a dashed line, and the
// play position.
const stops = [[0, 0, 4], [59, 15, 112], [140, 41, 129], [222, 73, 104], [254, 159, 109], [252, 253, 191]];
const floorDb = -120;
const margin = { left: 48, right: 10, top: 10, bottom: 24 };

function colour(db) {
  const x = Math.max(0, Math.min(1, (db - floorDb) / -floorDb)) * (stops.length - 1);
  const i = Math.min(stops.length - 2, Math.floor(x));
  const f = x - i;
  return stops[i].map((v, k) => Math.round(v + (stops[i + 1][k] - v) * f));
}

function kHz(hz) {
  return `${Number((hz / 1000).toFixed(2))}`;
}

function tickStep(span, wanted) {
  const raw = span / wanted;
  const power = 10 ** Math.floor(Math.log10(raw));
  return [1, 2, 5, 10].map((m) => m * power).find((s) => s >= raw);
}

export class SpectrogramView {
  constructor(canvas) {
    this.canvas = canvas;
    this.image = null;
    this.layout = null;
  }

  // columns x rows levels over `seconds`, rows spanning 0 .. topHz; a panel
  // with `emptyText` shows that instead of levels.
  reset({ columns, rows, topHz, baseNyquistHz, seconds, emptyText = '' }) {
    this.layout = { columns, rows, topHz, baseNyquistHz, seconds, emptyText };
    this.image = new ImageData(columns, rows);
    this.pending = new OffscreenCanvas(columns, rows);
    this.filled = 0;
    this.draw(0);
  }

  // Column values in dB, bottom row first; null for a stretch that did not decode.
  putColumns(first, columns) {
    const { rows } = this.layout;
    const data = this.image.data;
    columns.forEach((column, i) => {
      const x = first + i;
      for (let r = 0; r < rows; ++r) {
        const y = rows - 1 - r;
        const [red, green, blue] = column ? colour(column[r]) : (x + y) % 8 < 4 ? [40, 22, 26] : [22, 14, 17];
        const at = 4 * (y * this.layout.columns + x);
        data[at] = red;
        data[at + 1] = green;
        data[at + 2] = blue;
        data[at + 3] = 255;
      }
    });
    this.filled = Math.max(this.filled, first + columns.length);
    this.pending.getContext('2d').putImageData(this.image, 0, 0);
  }

  draw(playheadSeconds) {
    const canvas = this.canvas;
    const scale = window.devicePixelRatio || 1;
    const width = Math.round(canvas.clientWidth * scale);
    const height = Math.round(canvas.clientHeight * scale);
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    const g = canvas.getContext('2d');
    g.setTransform(scale, 0, 0, scale, 0, 0);
    const w = canvas.clientWidth;
    const h = canvas.clientHeight;
    g.clearRect(0, 0, w, h);
    if (!this.layout) return;
    const plot = { x: margin.left, y: margin.top, w: w - margin.left - margin.right, h: h - margin.top - margin.bottom };
    g.imageSmoothingEnabled = true;
    g.fillStyle = '#000004';
    g.fillRect(plot.x, plot.y, plot.w, plot.h);
    if (this.filled > 0) g.drawImage(this.pending, plot.x, plot.y, plot.w, plot.h);
    this.drawAxes(g, plot);
    if (this.layout.emptyText) {
      g.fillStyle = '#9aa1b0';
      g.font = '14px system-ui, sans-serif';
      g.textAlign = 'center';
      g.textBaseline = 'middle';
      g.fillText(this.layout.emptyText, plot.x + plot.w / 2, plot.y + plot.h / 2);
      return;
    }
    this.drawNyquist(g, plot);
    this.drawPlayhead(g, plot, playheadSeconds);
  }

  drawAxes(g, plot) {
    const { topHz, seconds } = this.layout;
    g.font = '11px system-ui, sans-serif';
    g.fillStyle = '#9aa1b0';
    g.strokeStyle = '#ffffff18';
    g.textAlign = 'right';
    g.textBaseline = 'middle';
    const step = tickStep(topHz, 6);
    for (let f = 0; f <= topHz; f += step) {
      const y = plot.y + plot.h - (f / topHz) * plot.h;
      g.fillText(kHz(f), plot.x - 6, y);
      g.beginPath();
      g.moveTo(plot.x, y);
      g.lineTo(plot.x + plot.w, y);
      g.stroke();
    }
    g.save();
    g.translate(11, plot.y + plot.h / 2);
    g.rotate(-Math.PI / 2);
    g.textAlign = 'center';
    g.fillText('kHz', 0, 0);
    g.restore();
    g.textAlign = 'center';
    g.textBaseline = 'top';
    const timeStep = tickStep(seconds, 6);
    for (let t = 0; t <= seconds; t += timeStep) {
      const x = plot.x + (t / seconds) * plot.w;
      g.fillText(`${Number(t.toFixed(2))} s`, Math.min(x, plot.x + plot.w - 14), plot.y + plot.h + 6);
    }
  }

  drawNyquist(g, plot) {
    const { topHz, baseNyquistHz } = this.layout;
    if (baseNyquistHz >= topHz) return;
    const y = plot.y + plot.h - (baseNyquistHz / topHz) * plot.h;
    g.save();
    g.setLineDash([6, 4]);
    g.strokeStyle = '#5cc8ff';
    g.lineWidth = 1.5;
    g.beginPath();
    g.moveTo(plot.x, y);
    g.lineTo(plot.x + plot.w, y);
    g.stroke();
    g.restore();
    g.fillStyle = '#5cc8ff';
    g.textAlign = 'right';
    g.textBaseline = 'bottom';
    g.fillText(`base Nyquist ${kHz(baseNyquistHz)} kHz`, plot.x + plot.w - 6, y - 3);
  }

  drawPlayhead(g, plot, playheadSeconds) {
    const { seconds } = this.layout;
    if (!(seconds > 0)) return;
    const x = plot.x + Math.min(1, playheadSeconds / seconds) * plot.w;
    g.strokeStyle = '#f2a93bcc';
    g.lineWidth = 1.5;
    g.beginPath();
    g.moveTo(x, plot.y);
    g.lineTo(x, plot.y + plot.h);
    g.stroke();
  }
}
