#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/:
# small function libraries made with sqlite3 (valid ones with NULLs, BLOBs
# and odd modified values, and a few that the loader must refuse), ".stm"
# files, modified values and path composition inputs. Run it again after a
# change of the formats; inputs that once made a target fail (regression-*)
# are left alone.
set -euo pipefail

corpus="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/corpus"
command -v sqlite3 >/dev/null 2>&1 || { echo "make_seeds.sh: sqlite3 is missing" >&2; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "make_seeds.sh: python3 is missing" >&2; exit 1; }

# --- fuzz_library_loader: SQLite files --------------------------------------
dir="$corpus/fuzz_library_loader"
mkdir -p "$dir"
rm -f "$dir"/seed-*

# The smallest page size keeps each file at a few pages.
library() {
  local file="$dir/seed-$1.qfl"
  rm -f "$file"
  { echo "PRAGMA page_size = 512;"; cat; echo "VACUUM;"; } | sqlite3 "$file"
}

schema="CREATE TABLE functions (
  position INTEGER PRIMARY KEY, name TEXT, group_path TEXT, modified TEXT, source TEXT);"

library valid <<SQL
PRAGMA application_id = 1363561521;
PRAGMA user_version = 1;
$schema
INSERT INTO functions VALUES
  (1, 'Calc', 'Math', '2021-03-04 09:15:51.700', 'func Calc(a, b)' || char(10) || '  return a + b' || char(10) || 'end'),
  (2, 'Sine', 'Math;Trig', '2021-03-04T10:00:00', 'func Sine(x) return Math.Sin(x) end' || char(13, 10)),
  (3, NULL, NULL, NULL, NULL),
  (4, 'ReadLine', 'I/O;..;a\\b', '', ''),
  (5, X'4E616D6500FF', X'47E4B8AD3B3B', '1899-12-29 06:00:00.123456789', X'736F75726365006869646465'),
  (7, 'Old', 'Ancient', '0001-01-01 00:00:00', 'x'),
  (6, 'Late', 'Future', '9999-12-31 23:59:59.9', 'y');
SQL

# application_id 0 and user_version 0 are accepted; further columns and
# tables are ignored; columns without a type keep numbers as numbers.
library plain <<SQL
CREATE TABLE functions (
  extra BLOB, source, modified, group_path, name, position INTEGER PRIMARY KEY, more);
CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT);
CREATE INDEX functions_name ON functions (name);
INSERT INTO notes VALUES (1, 'ignored');
INSERT INTO functions (position, name, group_path, modified, source, extra, more) VALUES
  (-5, 42, 3.5, X'323032302D30322D32392032333A35393A35392E39393939', 12, X'00', NULL),
  (9223372036854775807, 'Max', '', NULL, 'end', NULL, 1);
SQL

# A view passes for the table as long as it has the five columns.
library view <<SQL
PRAGMA application_id = 1363561521;
CREATE TABLE raw (p INTEGER, n TEXT, g TEXT, m TEXT, s TEXT);
INSERT INTO raw VALUES (2, 'b', 'G', '2000-01-01 00:00:00', 'two'), (1, 'a', NULL, NULL, 'one');
CREATE VIEW functions (position, name, group_path, modified, source) AS SELECT p, n, g, m, s FROM raw;
SQL

library malformed-modified <<SQL
PRAGMA application_id = 1363561521;
CREATE TABLE functions (position INTEGER PRIMARY KEY, name TEXT, group_path TEXT, modified, source TEXT);
INSERT INTO functions VALUES (1, 'Bad', '', 45000.5, 'x'), (2, 'Worse', '', '2021-02-29 00:00:00', 'y');
SQL

library newer <<SQL
PRAGMA application_id = 1363561521;
PRAGMA user_version = 2;
$schema
SQL

library foreign <<SQL
PRAGMA application_id = 1234;
CREATE TABLE functions (position INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE other (x);
SQL

# Rows stored before columns were added with defaults: every one of them
# reads the default, which the loader counts against the file's size.
library defaults <<SQL
PRAGMA application_id = 1363561521;
CREATE TABLE functions (position INTEGER PRIMARY KEY, name TEXT, modified TEXT);
INSERT INTO functions VALUES (1, 'a', NULL), (2, 'b', ''), (3, 'c', '2021-03-04 09:15:50');
ALTER TABLE functions ADD COLUMN group_path TEXT DEFAULT 'Tools;Math';
ALTER TABLE functions ADD COLUMN source TEXT DEFAULT 'return 0';
INSERT INTO functions (position, name, source) VALUES (4, 'd', 'own');
SQL

# Side files, in the trailer of fuzz_library_loader.cpp: a live
# write-ahead log with rows not yet copied back, and a FIFO and a directory
# at the names of the log and the journal.
python3 - "$dir" <<'PY'
import os, shutil, sqlite3, struct, sys, tempfile

out = sys.argv[1]
def trailer(kind, split=0):
    return b'\0QSIDE' + bytes([kind]) + struct.pack('<I', split)

work = tempfile.mkdtemp()
lib = os.path.join(work, 'lib.qfl')
db = sqlite3.connect(lib)
db.executescript("""
PRAGMA page_size = 512; PRAGMA application_id = 1363561521;
CREATE TABLE functions (position INTEGER PRIMARY KEY, name TEXT, group_path TEXT, modified TEXT, source TEXT);
INSERT INTO functions VALUES (1, 'InDatabase', '', '', 'd');
PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;
INSERT INTO functions VALUES (2, 'InLog', 'G', '2021-03-04 09:15:50', 'l');
""")
main = open(lib, 'rb').read()
log = open(lib + '-wal', 'rb').read()
db.close()
shutil.rmtree(work)
open(f'{out}/seed-live-log.qfl', 'wb').write(main + log + trailer(0, len(main)))
valid = open(f'{out}/seed-valid.qfl', 'rb').read()
for kind, name in ((2, 'fifo-log'), (3, 'fifo-journal'), (4, 'directory-log'), (5, 'directory-journal')):
    open(f'{out}/seed-{name}.qfl', 'wb').write(valid + trailer(kind))
PY

# --- fuzz_stm: ".stm" files as the export writes them -----------------------
dir="$corpus/fuzz_stm"
mkdir -p "$dir"
rm -f "$dir"/seed-*
python3 - "$dir" <<'PY'
import struct, sys, zlib

def stm(fields, fmt=2):
    out = b'QSTM' + struct.pack('<HBBI', 1, fmt, 0, len(fields))
    for key, value in fields:
        out += struct.pack('<I', len(key)) + key + struct.pack('<I', len(value)) + value
    return out + struct.pack('<I', zlib.crc32(out))

seeds = {
    'empty': stm([]),
    'function': stm([(b'name', b'Calc'), (b'group', b'Math;Trig'), (b'modified', b'2021-03-04 09:15:51.700'),
                     (b'source', b'func Calc(a, b)\r\n  return a + b\nend\n')]),
    'binary': stm([(b'', b''), (b'\x00\xff', b'\x00' * 5 + b'QSTM'), (b'k' * 40, bytes(range(256)))]),
    'truncated': stm([(b'name', b'Calc')])[:-6],
    'bad-crc': stm([(b'name', b'x')])[:-1] + b'\x00',
}
for name, data in seeds.items():
    open(f'{sys.argv[1]}/seed-{name}.stm', 'wb').write(data)
PY

# --- fuzz_modified_value: texts ----------------------------------------------
dir="$corpus/fuzz_modified_value"
mkdir -p "$dir"
rm -f "$dir"/seed-*
n=0
for value in '2021-03-04 09:15:51.700' '2021-03-04T10:00:00' '2024-02-29 23:59:59.123456789' \
             '0001-01-01 00:00:00' '9999-12-31 23:59:59.999' '1899-12-30 00:00:00.0004' \
             '1899-12-29 12:00:00.5' '2023-02-29 00:00:00' '2021-03-04 24:00:00' ' 2021-03-04 09:15:51'; do
  n=$((n + 1))
  printf '%s' "$value" >"$dir/seed-$n"
done

# --- fuzz_target_path: flag byte, PathName, group path, name, cwd ------------
dir="$corpus/fuzz_target_path"
mkdir -p "$dir"
rm -f "$dir"/seed-*
# The second argument is a printf format: its octal escapes give the bytes.
# shellcheck disable=SC2059
seed() { printf "$2" >"$dir/seed-$1"; }
seed plain '\001out\000Tools;Math\000Calc\000work'
seed escape '\001out/\000Tools;..;..\000Calc\000work/cwd'
seed empty-path '\000\000\000../Calc\000'
seed reserved '\001/\000I/O;x:y;a|b<c>*?"=,+\000a\\b\000.'
seed utf8 '\001out\000\344\270\255\346\226\207;\377\376\000name\303\000home/u'
seed gbk '\003out\\sub\000\271\244\276\337;A|B;\201\000\201\\x\000home'
seed gbk-trail '\002\201\\\000\000\244\174\\..\\x\000'
