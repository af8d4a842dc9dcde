// Makes fsrs_vectors.csv: random rating sequences with random gaps, scheduled by the reference
// TypeScript implementation with fuzz off, no learning or relearning steps and same-day reviews
// on the short-term stability. Run with `npm ci && node make_vectors.mjs > fsrs_vectors.csv`.
//
// Each sequence starts with a line
//   sequence,ID,DESIRED_RETENTION,MAXIMUM_INTERVAL,W0,...,W20
// and each of its reviews follows as a line
//   review,ELAPSED_DAYS,RATING,STABILITY,DIFFICULTY,SCHEDULED_DAYS
import { fsrs, createEmptyCard, default_w, CLAMP_PARAMETERS, W17_W18_Ceiling } from 'ts-fsrs';

let seed = 20260521;
function random() {  // mulberry32, so that the file is the same on every run
  seed = (seed + 0x6d2b79f5) | 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (items) => items[Math.floor(random() * items.length)];

function randomWeights() {
  const bounds = CLAMP_PARAMETERS(W17_W18_Ceiling, true);
  return bounds.map(([low, high], i) => {
    // half the weights near the defaults, half anywhere in their bounds
    const value = random() < 0.5 ? default_w[i] * (0.5 + random()) : low + (high - low) * random();
    return Math.min(Math.max(value, low), high);
  });
}

const dayMs = 24 * 60 * 60 * 1000;
const start = Date.UTC(2025, 0, 6, 8, 0, 0);
const lines = [];
for (let id = 1; id <= 1200; ++id) {
  const w = id <= 400 ? [...default_w] : randomWeights();
  const retention = id % 3 === 0 ? 0.9 : +(0.7 + 0.29 * random()).toFixed(3);
  const maximum = id % 5 === 0 ? 1 + Math.floor(random() * 60) : 36500;
  const scheduler = fsrs({
    w, request_retention: retention, maximum_interval: maximum, enable_fuzz: false,
    enable_short_term: true, learning_steps: [], relearning_steps: [],
  });
  lines.push(['sequence', id, retention, maximum, ...scheduler.parameters.w].join(','));
  let card = createEmptyCard(new Date(start));
  let now = start;
  let minuteOfDay = 0;
  const length = 1 + Math.floor(random() * 24);
  for (let n = 0; n < length; ++n) {
    let elapsed = 0;
    if (n > 0) {
      const kind = random();
      if (kind < 0.25) elapsed = 0;
      else if (kind < 0.6) elapsed = card.scheduled_days;
      else if (kind < 0.85) elapsed = Math.max(1, Math.round(card.scheduled_days * (0.3 + 2 * random())));
      else elapsed = 1 + Math.floor(random() * 400);
    }
    if (elapsed === 0) minuteOfDay += 1 + Math.floor(random() * 30);
    else minuteOfDay = Math.floor(random() * 600);
    now += elapsed * dayMs;
    const when = new Date(now + minuteOfDay * 60 * 1000);
    const rating = pick([1, 1, 2, 3, 3, 3, 3, 4]);
    card = scheduler.next(card, when, rating).card;
    lines.push(['review', elapsed, rating, card.stability, card.difficulty, card.scheduled_days].join(','));
  }
}
process.stdout.write(lines.join('\n') + '\n');
