// Fits each learner of a file written by `fsrs_fit_bench learners` with the reference
// optimiser and prints one line "ID,W0,...,W20" a learner; the time of each fit goes to stderr.
//
//   node reference_fit.mjs LEARNERS > REFERENCE
import { readFileSync } from 'node:fs';
import { computeParameters, FSRSBindingItem, FSRSBindingReview } from '@open-spaced-repetition/binding';

const lines = readFileSync(process.argv[2], 'utf8').split('\n').filter((l) => l.length > 0);
for (const line of lines) {
  const comma = line.indexOf(',');
  const id = line.slice(0, comma);
  // every review on a later day than the one before is an item, with all the reviews before it
  const dated = [];
  for (const question of line.slice(comma + 1).split(';')) {
    const reviews = question.split(' ').map((r) => r.split(':').map(Number));
    for (let k = 1; k < reviews.length; ++k) {
      if (reviews[k][0] <= reviews[k - 1][0]) continue;
      const items = reviews.slice(0, k + 1).map(([day, rating], i) =>
        new FSRSBindingReview(rating, i === 0 ? 0 : day - reviews[i - 1][0]));
      dated.push({ day: reviews[k][0], item: new FSRSBindingItem(items) });
    }
  }
  // in the order they were reviewed, as the reference weighs the later ones more
  dated.sort((a, b) => a.day - b.day);
  const start = process.hrtime.bigint();
  const w = await computeParameters(dated.map((d) => d.item), { enableShortTerm: true });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  process.stderr.write(`learner ${id}: ${dated.length} items, ${seconds.toFixed(2)} s\n`);
  process.stdout.write([id, ...w].join(',') + '\n');
}
