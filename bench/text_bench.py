#!/usr/bin/python3
"""Times scrivlet beside `mutool draw -F txt` on documents the repository makes
itself: the regression documents of tests/data/regression, made larger.

    /usr/bin/python3 bench/text_bench.py [SCRIVLET] [--runs N] [--docs DIR]

SCRIVLET defaults to build/scrivlet. The documents are made once into DIR
(default: the folder of SCRIVLET, under bench-docs/) with the regression
generators (python3-reportlab and ghostscript's ps2pdf):

  gs-manual    ghostscript from PostScript, the manual's pages repeated
               (justified lines, kerned captions, several embedded CFF fonts);
  gs-letter    ghostscript, the letter page repeated;
  rl-report    reportlab platypus, the report's season plan repeated
               (standard fonts, FlateDecode);
  rl-a85       reportlab platypus, the notice's paragraphs repeated
               (ASCII85Decode over FlateDecode).

Each document is converted N times (default 7) by each tool in pairs, the
order within a pair alternating; the table gives the medians, their ratio
(mutool / scrivlet: above 1 means scrivlet is faster) and the peak resident
memory of each tool. Output goes to /dev/null. Without mutool only scrivlet is
timed. Not part of the tests; takes well under a minute once the documents
exist.
"""

import importlib.util
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
REGRESSION = os.path.join(ROOT, 'tests', 'data', 'regression')


def load_generator(name, out_dir):
    """The regression generator module, writing into out_dir."""
    found = importlib.util.spec_from_file_location(name, os.path.join(REGRESSION, name + '.py'))
    mod = importlib.util.module_from_spec(found)
    found.loader.exec_module(mod)
    mod.HERE = out_dir
    return mod


def make_gs_manual(mod, path, pages):
    ps = [mod.PS_PROLOG.replace('%%Pages: (atend)', '%%%%Pages: %d' % pages)]
    for n in range(1, pages + 1):
        topic, text = mod.MANUAL_TOPICS[(n - 1) % len(mod.MANUAL_TOPICS)]
        ps += mod.manual_page_lines(n, topic, text)
    ps.append('%%EOF')
    run_ps(mod, path, '\n'.join(ps))


def make_gs_letter(mod, path, pages):
    captured = {}
    mod.run_ps = lambda name, text: captured.setdefault('ps', text)
    mod.gs_letter()
    text = captured['ps']
    head, rest = text.split('%%Page: 1 1', 1)
    body = rest.split('showpage', 1)[0]
    ps = [head.replace('%%Pages: (atend)', '%%%%Pages: %d' % pages)]
    for n in range(1, pages + 1):
        ps.append('%%%%Page: %d %d%sshowpage' % (n, n, body))
    ps.append('%%EOF')
    run_ps(mod, path, '\n'.join(ps))


def run_ps(mod, path, text):
    src = path[:-4] + '.ps'
    with open(src, 'w', encoding='latin-1') as f:
        f.write(text + '\n')
    subprocess.run(['ps2pdf', '-dPDFSETTINGS=/prepress', '-dCompatibilityLevel=1.3', src, path],
                   check=True)
    os.remove(src)


def make_rl_report(mod, path, repeat):
    mod.REPORT_PARAS_2 = mod.REPORT_PARAS_2 * repeat
    mod.report()
    os.replace(os.path.join(mod.HERE, 'rl-report.pdf'), path)


def make_rl_a85(mod, path, repeat):
    mod.NOTICE_PARAS = mod.NOTICE_PARAS * repeat
    mod.notice()
    os.replace(os.path.join(mod.HERE, 'rl-a85-flate.pdf'), path)


DOCUMENTS = [
    ('gs-manual-400', 'make_regression', make_gs_manual, 400),
    ('gs-letter-300', 'make_regression', make_gs_letter, 300),
    ('rl-report-x60', 'make_regression', make_rl_report, 60),
    ('rl-a85-x150', 'make_regression_a85', make_rl_a85, 150),
]


def make_documents(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    paths = []
    for name, generator, make, size in DOCUMENTS:
        path = os.path.join(out_dir, name + '.pdf')
        if not os.path.exists(path):
            print('making %s ...' % name, file=sys.stderr)
            make(load_generator(generator, out_dir), path, size)
        paths.append((name, path))
    return paths


def run_once(argv):
    """Wall time of one run in seconds."""
    start = time.perf_counter()
    status = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit('%s failed with status %d' % (' '.join(argv), status))
    return elapsed


def peak_rss(argv):
    """Peak resident memory of one run in KiB, by /usr/bin/time (the memory
    of a child forked from this script would count its copy of Python)."""
    if not os.path.exists('/usr/bin/time'):
        return 0
    res = subprocess.run(['/usr/bin/time', '-f', '%M'] + argv, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    try:
        return int(res.stderr.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return 0


def main():
    args = sys.argv[1:]
    runs = 7
    docs = None
    scrivlet = os.path.join(ROOT, 'build', 'scrivlet')
    while args:
        a = args.pop(0)
        if a == '--runs':
            runs = int(args.pop(0))
        elif a == '--docs':
            docs = args.pop(0)
        else:
            scrivlet = a
    scrivlet = os.path.abspath(scrivlet)
    if docs is None:
        docs = os.path.join(os.path.dirname(scrivlet), 'bench-docs')
    mutool = shutil.which('mutool')
    print('scrivlet: %s; mutool: %s; %d paired runs per document' %
          (scrivlet, mutool or 'not installed', runs))
    print('%-15s %10s %10s %8s %10s %10s %8s' %
          ('document', 'scrivlet', 'mutool', 'ratio', 'rss(KiB)', 'mutool', 'ratio'))
    for name, path in make_documents(docs):
        ours = [scrivlet, '-q', path, '/dev/null']
        theirs = [mutool, 'draw', '-q', '-F', 'txt', '-o', '/dev/null', path] if mutool else None
        a, b = [], []
        ra = peak_rss(ours)  # also warms the page cache
        rb = peak_rss(theirs) if theirs else 0
        for i in range(runs):
            pair = [(ours, a), (theirs, b)] if theirs else [(ours, a)]
            if i % 2:
                pair.reverse()
            for argv, times in pair:
                times.append(run_once(argv))
        ta = statistics.median(a)
        if theirs:
            tb = statistics.median(b)
            print('%-15s %8.1fms %8.1fms %7.2fx %10d %10d %7.2fx' %
                  (name, ta * 1e3, tb * 1e3, tb / ta, ra, rb, rb / ra if ra else 0))
        else:
            print('%-15s %8.1fms %10s %8s %10d' % (name, ta * 1e3, '-', '-', ra))


if __name__ == '__main__':
    main()
