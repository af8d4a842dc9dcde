#!/bin/sh
# Reads what `export --format gift` writes with an independent GIFT parser (the npm package
# gift-pegjs, installed into a scratch folder; needs node and npm): alternatives that start like
# a weight or a format marker must come back as the text they are, the key marked right.
# Reports and never fails CI (it is not part of the tests).
#
#   bench/gift_independent_check.sh [build-folder]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$(dirname "$here")/build-bench}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm install --silent --no-audit --no-fund gift-pegjs@1 >/dev/null)
mkdir "$work/c"
printf 'Question,Answer,Reference,Shuffle,A,B,C\nWhich share?,A,,,%%50%% of them,%%25%% is,[html] is not it\n' \
    >"$work/bank.csv"
"$build/scholarkeep" import "$work/bank.csv" --drive C="$work/c" '/C:\' >/dev/null
"$build/scholarkeep" export A --format gift --drive C="$work/c" '/C:\' >"$work/bank.gift"
cat >"$work/read.js" <<'JS'
const questions = require('gift-pegjs').parse(require('fs').readFileSync(process.argv[2], 'utf8'));
const q = questions.find(x => x.type === 'MC');
const got = q.choices.map(c => [c.isCorrect, c.text.text]);
const want = [[true, '%50% of them'], [false, '%25% is'], [false, '[html] is not it']];
const same = JSON.stringify(got) === JSON.stringify(want);
console.log(same ? 'gift-pegjs reads the export as written: ' + JSON.stringify(got)
                 : 'gift-pegjs reads it otherwise: ' + JSON.stringify(got));
JS
(cd "$work" && node read.js bank.gift)
