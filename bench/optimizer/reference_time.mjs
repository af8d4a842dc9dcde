// Times the reference optimiser on one learner of a file written by `fsrs_fit_bench shape`
// and prints one line: the items, the wall and processor seconds of computeParameters and the
// peak resident memory of the process.
//
//   node reference_time.mjs REVIEWS
import { readFileSync } from 'node:fs';
import { computeParameters, FSRSBindingItem, FSRSBindingReview } from '@open-spaced-repetition/binding';

const line = readFileSync(process.argv[2], 'utf8').split('\n')[0];
const startWall = process.hrtime.bigint();
const startCpu = process.cpuUsage();
// every review on a later day than the one before is an item, with all the reviews before it;
// as ours, the items of a history longer than 256 reviews are left out (building them all for
// 1,000 reviews a question would take the reference gigabytes)
const longestHistory = 256;
const dated = [];
for (const question of line.slice(line.indexOf(',') + 1).split(';')) {
  const reviews = question.split(' ').map((r) => r.split(':').map(Number));
  for (let k = 1; k < Math.min(reviews.length, longestHistory); ++k) {
    if (reviews[k][0] <= reviews[k - 1][0]) continue;
    const items = reviews.slice(0, k + 1).map(([day, rating], i) =>
      new FSRSBindingReview(rating, i === 0 ? 0 : day - reviews[i - 1][0]));
    dated.push({ day: reviews[k][0], item: new FSRSBindingItem(items) });
  }
}
// in the order they were reviewed, as the reference weighs the later ones more
dated.sort((a, b) => a.day - b.day);
const fitWall = process.hrtime.bigint();
const fitCpu = process.cpuUsage();
await computeParameters(dated.map((d) => d.item), { enableShortTerm: true, timeout: 1 });
const seconds = (from) => Number(process.hrtime.bigint() - from) / 1e9;
const cpu = (from) => {
  const used = process.cpuUsage(from);
  return (used.user + used.system) / 1e6;
};
const peak = process.resourceUsage().maxRSS / 1024;
process.stdout.write(`${dated.length} ${seconds(fitWall).toFixed(2)} ${cpu(fitCpu).toFixed(2)} ` +
  `${seconds(startWall).toFixed(2)} ${cpu(startCpu).toFixed(2)} ${peak.toFixed(1)}\n`);
