# S2: gauge pressures shown in PSI
def main():
    amb, psi = 101325.0, 6894.757293168
    for i in range(1, 200001):
        p = i * 1e5 + amb
        q = p / psi
    print(q)
main()
