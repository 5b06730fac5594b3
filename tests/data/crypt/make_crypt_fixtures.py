#!/usr/bin/python3
"""Makes the fixtures of this folder: encrypted copies of two documents that
open with the empty user password, in every revision and method of the
standard security handler, and one that needs a user password.

    /usr/bin/python3 tests/data/crypt/make_crypt_fixtures.py

Needs qpdf. From ../regression/rl-report.pdf (text) and ../images/images.pdf
(images), with the owner password "owner" and the empty user password:

  NAME-rc4-40.pdf          revision 2, RC4 with a 40-bit key;
  NAME-rc4-128.pdf         revision 3, RC4 with a 128-bit key;
  NAME-rc4-128-clear-metadata.pdf  revision 4, RC4 through the crypt filter
                           V2, metadata in the clear (/EncryptMetadata false);
  NAME-aes-128.pdf         revision 4, AES-128 (crypt filter AESV2);
  NAME-aes-128-objstm.pdf  the same with object streams and a
                           cross-reference stream;
  NAME-aes-256-r5.pdf      revision 5, AES-256 (AESV3), SHA-256 password hash;
  NAME-aes-256.pdf         revision 6, AES-256, the SHA-2 hash of revision 6;
  NAME-aes-256-objstm.pdf  the same with object streams.

  rl-report-user-password.pdf  AES-128 with the user password "secret".

The file identifier is fixed (--static-id) and so is the AES initialization
vector (--static-aes-iv), so that the files come out the same on every run.
"""

import os
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, '..')

SOURCES = [
    ('rl-report', os.path.join(DATA, 'regression', 'rl-report.pdf')),
    ('images', os.path.join(DATA, 'images', 'images.pdf')),
]

VARIANTS = [
    ('rc4-40', ['40'], []),
    ('rc4-128', ['128', '--use-aes=n'], []),
    ('rc4-128-clear-metadata', ['128', '--use-aes=n', '--cleartext-metadata'], []),
    ('aes-128', ['128', '--use-aes=y'], []),
    ('aes-128-objstm', ['128', '--use-aes=y'], ['--object-streams=generate']),
    ('aes-256-r5', ['256', '--force-R5'], []),
    ('aes-256', ['256'], []),
    ('aes-256-objstm', ['256'], ['--object-streams=generate']),
]


def qpdf(user, key_args, extra, src, dst):
    subprocess.run(['qpdf', '--static-id', '--static-aes-iv', '--allow-weak-crypto'] + extra +
                   ['--encrypt', user, 'owner'] + key_args + ['--', src, os.path.join(HERE, dst)],
                   check=True)


def main():
    for name, src in SOURCES:
        for variant, key_args, extra in VARIANTS:
            qpdf('', key_args, extra, src, '%s-%s.pdf' % (name, variant))
    qpdf('secret', ['128', '--use-aes=y'], [], SOURCES[0][1], 'rl-report-user-password.pdf')


if __name__ == '__main__':
    main()
