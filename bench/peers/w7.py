# W7 in Python: the last "the " of a 64-byte text, then 8 bytes from there.
import timeit
g = {"s": "the quick brown fox jumps over the lazy dog, and then it runs on", "w": "the "}
best = min(timeit.repeat("i = s.rfind(w, 0) + 1; p = s[i - 1:i + 7]", globals=g, number=1000000, repeat=5)) * 1000
print(f"W7 python {best:.1f} ns")
