"""zinvalue beside Pint in one run: the same three workloads, timed alike.

    a + b       two typed quantities, 2.5 kg + 500 g
    convert     2.5 kg shown in pounds
    parse       the text '2.5 {KG}' (Pint: '2.5 kg')

Each workload runs in rounds of N calls; the figure is the fastest round (the one least
disturbed on a shared machine) divided by N. The ratio is Pint's time over zinvalue's; the
goal is 20 or more on each. Run from a build tree:

    PYTHONPATH=build/release/python /usr/bin/python3 bench/pint_bench.py
"""

import sys
import timeit

import pint

import zinvalue
from zinvalue import Q

GOAL = 20.0
ROUNDS = 7


def best(statement, names, number):
    times = timeit.repeat(statement, globals=names, number=number, repeat=ROUNDS)
    return min(times) / number


def main():
    ureg = pint.UnitRegistry()
    zin = {"Q": Q, "a": Q("2.5 {KG}"), "b": Q("500 {G}")}
    pnt = {"ureg": ureg, "a": ureg.Quantity(2.5, "kg"), "b": ureg.Quantity(500, "g")}

    # The same answers first: a benchmark of different work would mean nothing.
    assert str(zin["a"] + zin["b"]) == "3 {KG}"
    assert abs((pnt["a"] + pnt["b"]).to("kg").magnitude - 3.0) < 1e-12
    assert abs(zin["a"].to("LB").magnitude - pnt["a"].to("lb").magnitude) < 1e-5
    assert Q("2.5 {KG}").si == ureg("2.5 kg").to("kg").magnitude

    workloads = [
        ("a + b", "a + b", "a + b", 200_000, 20_000),
        ("convert", "a.to('LB')", "a.to('lb')", 200_000, 20_000),
        ("parse", "Q('2.5 {KG}')", "ureg('2.5 kg')", 200_000, 5_000),
    ]
    print(f"zinvalue {zinvalue.version} beside Pint {pint.__version__}, Python {sys.version.split()[0]}")
    print(f"{'workload':<10} {'zinvalue ns':>12} {'Pint ns':>10} {'ratio':>8} {'goal':>6}")
    short = []
    for name, ours, theirs, n_ours, n_theirs in workloads:
        t_ours = best(ours, zin, n_ours)
        t_theirs = best(theirs, pnt, n_theirs)
        ratio = t_theirs / t_ours
        print(f"{name:<10} {t_ours * 1e9:12.0f} {t_theirs * 1e9:10.0f} {ratio:8.1f} {GOAL:6.0f}")
        if ratio < GOAL:
            short.append(name)
    if short:
        print("below the goal: " + ", ".join(short))


if __name__ == "__main__":
    main()
