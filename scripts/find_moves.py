#!/usr/bin/env python3
# Finds a button script that plays round 1 to its clear, for the
# screenshots: it re-runs torvalune-replay on the script so far, reads the
# world dumped at its end and appends the next few ticks of input (walk to a
# block, carry it where it sets off a chain, raise the shield that stops an
# incoming ring, answer a stun).
#
# usage: find_moves.py path/to/torvalune-replay SEED OUT.txt
import json, subprocess, sys, os, collections, tempfile

REPLAY = 'torvalune-replay'
W, H = 19, 13
BTN = {1: 'A', 2: 'B', 3: 'C'}
KIND_BTN = {5: 'A', 6: 'B', 7: 'C'}
KIND_COLOR = {5: 1, 6: 2, 7: 3}
DIRS = {'Left': (-1, 0), 'Right': (1, 0), 'Up': (0, -1), 'Down': (0, 1)}


class Run:
    def __init__(self, seed, work, start=None):
        self.seed = seed
        self.work = work
        self.script = list(start or [(60, []), (5, ['Start']), (130, [])])
        os.makedirs(work, exist_ok=True)

    def length(self):
        return sum(c for c, _ in self.script)

    def write(self, path):
        with open(path, 'w') as f:
            for c, b in self.script:
                f.write(' '.join([str(c)] + b) + '\n')

    def state(self, extra=None):
        path = os.path.join(self.work, 'script.txt')
        self.write(path)
        t = self.length()
        dump = os.path.join(self.work, 'dump.jsonl')
        ticks = extra if extra else t
        subprocess.run([REPLAY, '--seed', str(self.seed), '--input', path, '--ticks', str(ticks),
                        '--dump', dump, '--dump-at', str(t) if not extra else '1-%d' % ticks],
                       check=True)
        lines = open(dump).read().splitlines()
        return [json.loads(l) for l in lines] if extra else json.loads(lines[-1])

    def add(self, count, buttons=()):
        if count <= 0:
            return
        b = list(buttons)
        if self.script and self.script[-1][1] == b:
            self.script[-1] = (self.script[-1][0] + count, b)
        else:
            self.script.append((count, b))


def value(c, x, y):
    if x < 0 or y < 0 or x >= W or y >= H:
        return 0
    v = c[x][y]
    return v if 1 <= v <= 9 else 0


def matches(c, cells):
    out = set()
    for (x, y) in cells:
        v = value(c, x, y)
        if v and v == value(c, x - 1, y) + value(c, x + 1, y) + value(c, x, y - 1) + value(c, x, y + 1):
            out.add((x, y))
    return out


def cascade(c):
    # Rough chain: vanish, strike neighbours one point, look again.
    c = [col[:] for col in c]
    total, depth = 0, 0
    m = matches(c, [(x, y) for x in range(W) for y in range(H)])
    while m and depth < 10:
        depth += 1
        total += len(m)
        hit = collections.Counter()
        for (x, y) in m:
            c[x][y] = 0
        for (x, y) in m:
            for dx, dy in DIRS.values():
                nx, ny = x + dx, y + dy
                if 0 <= nx < W and 0 <= ny < H and value(c, nx, ny):
                    hit[(nx, ny)] += 1
        for (x, y), n in hit.items():
            c[x][y] = max(0, c[x][y] - n)
        m = matches(c, [(x, y) for x in range(W) for y in range(H)])
    return total, depth


def bfs(t, start):
    prev = {start: None}
    q = collections.deque([start])
    while q:
        p = q.popleft()
        for name, (dx, dy) in DIRS.items():
            n = (p[0] + dx, p[1] + dy)
            if 0 <= n[0] < W and 0 <= n[1] < H and t[n[0]][n[1]] == 1 and n not in prev:
                prev[n] = (p, name)
                q.append(n)
    return prev


def path(prev, goal):
    out = []
    while prev.get(goal):
        p, name = prev[goal]
        out.append(name)
        goal = p
    return out[::-1]


def best_swap(st, here, want_depth=1):
    t, c, tm = st['board']['terrain'], st['board']['content'], st['board']['timer']
    floor = [(x, y) for x in range(W) for y in range(H) if t[x][y] == 1 and tm[x][y] == 0]
    blocks = [p for p in floor if 1 <= c[p[0]][p[1]] <= 9]
    movable = [p for p in floor if c[p[0]][p[1]] in (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)]
    # Let vanishing and struck blocks settle first; refills may run on.
    if any(1 <= tm[x][y] <= 199 or 300 <= tm[x][y] <= 399 for x in range(W) for y in range(H)):
        return None
    reach = bfs(t, here)
    best = None
    for a in blocks:
        if a not in reach:
            continue
        ra = bfs(t, a)
        da = len(path(reach, a))
        for b in movable:
            if b == a or b not in ra or c[a[0]][a[1]] == c[b[0]][b[1]]:
                continue
            near = {a, b}
            for p in (a, b):
                for dx, dy in DIRS.values():
                    near.add((p[0] + dx, p[1] + dy))
            c2 = [col[:] for col in c]
            c2[a[0]][a[1]], c2[b[0]][b[1]] = c2[b[0]][b[1]], c2[a[0]][a[1]]
            if not matches(c2, near):
                continue
            total, depth = cascade(c2)
            cost = da + len(path(ra, b))
            key = (min(depth, want_depth), total, -cost)
            if best is None or key > best[0]:
                best = (key, a, b)
    return best


def danger(st):
    """Ticks until the nearest shot that the raised shield would not stop
    could touch the player, and its kind."""
    p = st['player']
    px, py = p['x'], p['y']
    best = (9999, 0)
    for s in st['shots']:
        if s['kind'] == 0 or s['state'] == 1 or KIND_COLOR[s['kind']] == p['shieldColor']:
            continue
        d = s['dir']
        if d in (1, 3):
            lateral, along = abs(s['y'] - py), (s['x'] - px) * (1 if d == 1 else -1)
        else:
            lateral, along = abs(s['x'] - px), (s['y'] - py) * (1 if d == 2 else -1)
        if lateral > 40 or along < -16:
            continue
        t = max(0, along - 16) / max(1, s['speed'])
        if s['state'] == 3:
            t += s['delay']
        elif s['state'] == 2:
            t += 20
        best = min(best, (t, s['kind']))
    return best


def vacancy_swap(st, here):
    t, c, tm = st['board']['terrain'], st['board']['content'], st['board']['timer']
    reach = bfs(t, here)
    best = None
    for x in range(W):
        for y in range(H):
            if c[x][y] != 10 or tm[x][y] or (x, y) not in reach:
                continue
            ra = bfs(t, (x, y))
            for bx in range(W):
                for by in range(H):
                    if t[bx][by] != 1 or c[bx][by] not in (0,) or tm[bx][by]:
                        continue
                    if abs(bx - x) + abs(by - y) < 2 or (bx, by) not in ra:
                        continue
                    cost = len(path(reach, (x, y))) + len(path(ra, (bx, by)))
                    if best is None or cost < best[0]:
                        best = (cost, (x, y), (bx, by))
    return best


def blocks_left(st):
    c = st['board']['content']
    return sum(1 for x in range(W) for y in range(H) if 1 <= c[x][y] <= 9)


def play(run, until, want_depth=1, log=lambda m: print(m, flush=True), max_iter=3000):
    goal = None
    carrying = False
    for it in range(max_iter):
        st = run.state()
        sc = st['scene']['scene']
        p = st['player']
        if until(st, run):
            return st
        if sc != 2:
            run.add(10)
            goal, carrying = None, False
            continue
        if p['state'] == 4:
            run.add(1, [KIND_BTN[p['stunCause']]])
            carrying = False
            goal = None
            continue
        if p['state'] == 5:
            run.add(10)
            continue
        here = (p['x'] // 32, p['y'] // 32)
        off = (p['x'] % 32 - 16, p['y'] % 32 - 16)
        held = [BTN[p['shieldColor']]] if carrying and p['shieldColor'] else (['A'] if carrying else [])
        if off != (0, 0):
            if off[0]:
                run.add(abs(off[0]) // 2, (['Left'] if off[0] > 0 else ['Right']) + held)
            else:
                run.add(abs(off[1]) // 2, (['Up'] if off[1] > 0 else ['Down']) + held)
            continue
        t_hit, kind = danger(st)
        if t_hit <= 18:
            # Let go of any carry, raise the shield that stops it, and move
            # one tick at a time until it has passed.
            if carrying:
                run.add(1)
                carrying, goal = False, None
                continue
            if p['heldCode'] == 0 and p['shieldColor'] != KIND_COLOR[kind]:
                run.add(1, [KIND_BTN[kind]])
                continue
            run.add(1)
            continue
        if goal is None:
            b = best_swap(st, here, want_depth)
            if b is None:
                v = vacancy_swap(st, here) if blocks_left(st) else None
                if v is None or it % 3:
                    run.add(20)
                    continue
                b = (('refill',), v[1], v[2])
            goal = (b[1], b[2])
            log('tick %d: swap %s -> %s score %s, %d blocks left' % (run.length(), goal[0], goal[1], b[0], blocks_left(st)))
        a, b = goal
        t = st['board']['terrain']
        if not carrying:
            if st['board']['content'][a[0]][a[1]] == 0 or st['board']['timer'][a[0]][a[1]]:
                goal = None
                continue
            if here == a:
                btn = BTN.get(p['shieldColor'], 'A')
                run.add(6, [btn])
                carrying = True
                continue
            steps = path(bfs(t, here), a)
            run.add(16, [steps[0]])
            continue
        btn = BTN.get(p['shieldColor'], 'A')
        if p['holdFrames'] < 4:
            carrying = False
            goal = None
            continue
        if here == b:
            run.add(1)
            run.add(60)
            carrying = False
            goal = None
            continue
        steps = path(bfs(t, here), b)
        run.add(16, [steps[0], btn])
    return None


def main():
    global REPLAY
    if len(sys.argv) != 4:
        sys.exit('usage: find_moves.py path/to/torvalune-replay SEED OUT.txt')
    REPLAY, seed, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with tempfile.TemporaryDirectory() as work:
        run = Run(seed, work)

        def until(st, run):
            return st['scene']['scene'] == 5 or (st['scene']['scene'] == 1 and run.length() > 300) \
                or run.length() > 25000

        st = play(run, until, want_depth=2)
        run.add(200)
        run.write(out)
    print('tick %d, scene %d, score %d, lives %d' % (run.length(), st['scene']['scene'], st['game']['score'],
                                                    st['game']['lives']))


if __name__ == '__main__':
    main()
