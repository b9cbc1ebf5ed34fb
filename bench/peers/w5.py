# W5 in Python: set then read one of 1000 keys of a dict, the next name each step.
import time
names = [f"PARAM_{i}" for i in range(1000)] * 1000
d = {name: 0.0 for name in names[:1000]}
def run():
    t0 = time.perf_counter_ns()
    for name in names:
        d[name] = 2.5
        r = d[name]
    return (time.perf_counter_ns() - t0) / len(names)
def empty():
    t0 = time.perf_counter_ns()
    for name in names:
        r = name
    return (time.perf_counter_ns() - t0) / len(names)
best = min(run() for _ in range(5))
loop = min(empty() for _ in range(5))
print(f"W5 python {best:.1f} ns (loop alone {loop:.1f})")
