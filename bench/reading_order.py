#!/usr/bin/python3
"""Measures how well text comes out in reading order on pages of two and three
columns whose word order is known, for scrivlet's physical layout, its reading
layout ("textLayout reading") and `mutool draw -F txt`:

    /usr/bin/python3 bench/reading_order.py [SCRIVLET] [--docs DIR]

SCRIVLET defaults to build/scrivlet. The pages are made with python3-reportlab
by tests/data/text/make_reading_fixtures.py's column_page(): a title across
the page, made-up words flowed down the columns, a figure across the page
with a caption, and more words down the columns below it; justified and
ragged, with gutters of 12 pt (less than a line height) and 18 pt. Each
page's true order is the order in which the words were flowed.

For each tool and layout the table gives the share of the true words that
the longest common subsequence of the tool's words (split at white space)
with the true words holds, per page and over all pages. Without mutool its
column is left out. Not part of the tests; takes a few seconds.
"""

import importlib.util
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
FIXTURES = os.path.join(ROOT, 'tests', 'data', 'text', 'make_reading_fixtures.py')

# (name, columns, gutter in points, justified)
PAGES = [
    ('two-columns-justified-18', 2, 18, True),
    ('two-columns-ragged-18', 2, 18, False),
    ('two-columns-justified-12', 2, 12, True),
    ('three-columns-justified-12', 3, 12, True),
    ('three-columns-ragged-18', 3, 18, False),
]


def load_fixtures():
    found = importlib.util.spec_from_file_location('reading_fixtures', FIXTURES)
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    return mod


def made_up_words(rng, count):
    syllables = ['ka', 'lo', 'mi', 'ne', 'ru', 'ta', 'so', 'vi', 'de', 'pa', 'gu', 'ho',
                 'sen', 'tor', 'lin', 'mar', 'ves', 'dun']
    return [''.join(rng.choice(syllables) for _ in range(rng.randint(1, 4))) for _ in range(count)]


def make_page(mod, path, ncols, gutter, justify, seed):
    """One page; returns its words in reading order."""
    rng = random.Random(seed)
    paras = [' '.join(made_up_words(rng, rng.randint(30, 70))) for _ in range(40)]
    c = mod.new_canvas(path)
    drawn = []
    # The words that do not fit are left out of the page and of its order.
    mod.column_page(c, 'Title of page %d' % seed, paras, 'Figure %d. ' % seed +
                    ' '.join(made_up_words(rng, 18)), [], ncols, gutter, justify, drawn)
    c.showPage()
    c.save()
    return drawn


def lcs_length(a, b):
    """Length of the longest common subsequence of two word lists."""
    prev = [0] * (len(b) + 1)
    for x in a:
        cur = [0]
        for j, y in enumerate(b):
            cur.append(prev[j] + 1 if x == y else max(prev[j + 1], cur[j]))
        prev = cur
    return prev[-1]


def words_of(argv, env=None):
    res = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    if res.returncode != 0:
        sys.exit('%s failed with status %d' % (' '.join(argv), res.returncode))
    return res.stdout.decode('latin-1').split()


def main():
    args = sys.argv[1:]
    scrivlet = os.path.join(ROOT, 'build', 'scrivlet')
    docs = None
    while args:
        a = args.pop(0)
        if a == '--docs':
            docs = args.pop(0)
        else:
            scrivlet = a
    scrivlet = os.path.abspath(scrivlet)
    mod = load_fixtures()
    work = tempfile.mkdtemp(prefix='reading-order-')
    docs = docs or work
    os.makedirs(docs, exist_ok=True)
    homes = {}
    for layout in ('physical', 'reading'):
        homes[layout] = os.path.join(work, 'home-' + layout)
        os.makedirs(homes[layout])
        with open(os.path.join(homes[layout], '.vellixrc'), 'w') as f:
            f.write('textLayout %s\n' % layout)
    mutool = shutil.which('mutool')
    tools = ['physical', 'reading'] + (['mutool'] if mutool else [])
    totals = {t: 0 for t in tools}
    all_words = 0
    print('%-28s %6s' % ('page', 'words') + ''.join(' %9s' % t for t in tools))
    for seed, (name, ncols, gutter, justify) in enumerate(PAGES, 1):
        path = os.path.join(docs, name + '.pdf')
        truth = make_page(mod, path, ncols, gutter, justify, seed)
        row = '%-28s %6d' % (name, len(truth))
        for t in tools:
            if t == 'mutool':
                out = words_of([mutool, 'draw', '-q', '-F', 'txt', '-o', '-', path])
            else:
                env = dict(os.environ, HOME=homes[t])
                out = words_of([scrivlet, '-q', path, '-'], env)
            n = lcs_length(truth, out)
            totals[t] += n
            row += ' %8.1f%%' % (100.0 * n / len(truth))
        all_words += len(truth)
        print(row)
    print('%-28s %6d' % ('all pages', all_words) +
          ''.join(' %8.1f%%' % (100.0 * totals[t] / all_words) for t in tools))
    shutil.rmtree(work)


if __name__ == '__main__':
    main()
