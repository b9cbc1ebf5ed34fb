# W2 in Python: a string that holds "2.5", read as a float, plus 3.
import timeit
g = {"s": "2.5"}
best = min(timeit.repeat("float(s) + 3", globals=g, number=1000000, repeat=5)) * 1000
loop = min(timeit.repeat("s", globals=g, number=1000000, repeat=5)) * 1000
print(f"W2 python {best:.1f} ns (loop alone {loop:.1f})")
