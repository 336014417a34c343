# Builds a program of 60 lines for the shrinking figure of bench/check.sh from the statements
# of generated programs (the cases saved by --save-cases, the generated ones from FIRST on)
# that share one header: statements without reads, joined in a random order, until pelunk
# runs the program to its end and it prints a real with six decimals.
#   python3 bench/check_long.py CASES FIRST PELUNK OUT.pas
import random, re, subprocess, sys, os
cases, first, pelunk, out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
def run(src):
    open(out, 'w').write(src)
    r = subprocess.run([pelunk, out], input=b'', capture_output=True, timeout=10)
    return r.returncode, r.stdout.decode('latin-1')
names = sorted(f for f in os.listdir(cases) if f.endswith('.pas'))[first:]
progs = []
for f in names:
    lines = open(os.path.join(cases, f), encoding='latin-1').read().split('\n')
    b = lines.index('begin') if 'begin' in lines else -1
    if b < 0 or lines[-2:] != ['end.', '']: continue
    progs.append((lines[:b + 2], [l.rstrip(';') for l in lines[b + 2:-2] if l.strip(';')]))
by = {}
for head, body in progs: by.setdefault(tuple(head[:-1]), []).append((head, body))
rng = random.Random(1)
for key, group in sorted(by.items(), key=lambda kv: -len(kv[1])):
    pool = [s for _, body in group for s in body if 'read' not in s and len(s) < 40]
    for tries in range(200):
        head, _ = group[0]
        body = rng.sample(pool, min(len(pool), 60 - len(head) - 1))
        if len(body) + len(head) + 1 < 60: break
        src = '\n'.join(head).rstrip(';') + ';\n' + ';\n'.join(body) + '\nend.\n'
        status, text = run(src)
        if status == 0 and re.search(r'\d\.\d{6}', text):
            print(src.count('\n')); sys.exit(0)
sys.exit(1)
