# S1 with Pint: a typed sum, a million steps
import pint


def main():
    u = pint.UnitRegistry()
    x = 0 * u.kilogram
    step = 1.5 * u.kilogram
    for i in range(1, 1000001):
        x = x + step
    print(x)


main()
