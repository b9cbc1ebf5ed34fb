# S2 with Pint: gauge pressures shown in PSI
import pint


def main():
    u = pint.UnitRegistry()
    u.define("barg = 1e5 * pascal; offset: 101325")  # gauge: counted from the ambient pressure
    for i in range(1, 200001):
        p = u.Quantity(i, u.barg)
        q = p.to(u.psi)
    print(q)


main()
